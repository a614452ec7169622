// SPDX-License-Identifier: MIT
// The table of modes that --summary fills from the report, and what it says
// of the modes: one row per row of the eigenvalue table, its columns those of
// modes.csv, each field the text that modes.csv holds. The CSV, the verdict
// lines and the picture are drawn from this table alone.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The columns of modes.csv, in order. Each of the last three groups has one
// column per direction, T1 T2 T3 R1 R2 R3: its column for direction d is the
// group's first plus d.
enum Column : int {
    MODE,
    EXTRACTION_ORDER,
    EIGENVALUE,
    RADIANS,
    CYCLES_HZ,
    GENERALIZED_MASS,
    GENERALIZED_STIFFNESS,
    MEFF_T1,
    FRACTION_T1 = MEFF_T1 + 6,
    SUM_T1 = FRACTION_T1 + 6,
    COLUMN_COUNT = SUM_T1 + 6
};

inline constexpr int DIRECTION_COUNT = 6;
inline constexpr std::array<const char *, DIRECTION_COUNT> DIRECTION_NAMES = {"T1", "T2", "T3",
                                                                              "R1", "R2", "R3"};

// A direction has enough modes when their fractions sum to at least
// ENOUGH_MASS; a mode's fraction of LARGE_FRACTION or more is worth naming.
inline constexpr double ENOUGH_MASS = 0.9;
inline constexpr double LARGE_FRACTION = 0.05;

// The header line's names of the columns.
extern const std::array<const char *, COLUMN_COUNT> COLUMN_NAMES;

// A row's fields; an empty field is one the report does not give.
using ModeRow = std::array<std::string, COLUMN_COUNT>;

// No row: the report has no eigenvalue table.
struct ModeTable {
    std::vector<ModeRow> rows;
};

// A number as printf's "%.*f" writes it with these decimals, and as its
// "%.*E" does; the same whatever the locale.
std::string fixed(double value, int decimals);
std::string scientific(double value, int decimals);

// The number a field holds, read as the program reads a word: 0 when it
// begins with none.
double field_value(const std::string &field);

// What the effective mass fractions of one direction say.
struct MassVerdict {
    int direction;
    std::optional<std::size_t> reached_at{};  // the first row whose sum is at least 0.9
    double last_sum = 0;                      // the last sum the column holds
    std::vector<std::size_t> large{};         // the rows whose fraction is at least 0.05
};

// The verdict of a direction, nothing when its sum column holds no value.
std::optional<MassVerdict> mass_verdict(const ModeTable &table, int direction);

// The console lines of the summary, each " ... \n": the modes and their
// frequencies, then the verdict of each direction; or why there is none.
std::vector<std::string> summary_lines(const ModeTable &table);
