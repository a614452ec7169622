// SPDX-License-Identifier: MIT
// The summary pass. Reads the report through the scanner, fills a table of
// modes, and writes only modes.csv (slot SLOT_MODES_CSV), modes.svg (slot
// SLOT_MODES_SVG) and the console; it touches no word field.

#include "passes/mode_summary.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "passes/natural_frequencies.h"
#include "run/file_names.h"
#include "run/file_slots.h"
#include "scan/report_scan.h"
#include "summary/mode_table.h"
#include "summary/modes_csv.h"
#include "summary/modes_svg.h"

namespace {

constexpr const char *EFFECTIVE_MASS = "MODAL EFFECTIVE MASS";
constexpr const char *FRACTION = "MODAL EFFECTIVE MASS FRACTION";
constexpr const char *RIGID_BODY_MASS = "A-SET RIGID BODY MASS MATRIX";
constexpr std::array<const char *, 1> WATCHED = {RIGID_BODY_MASS};
// The effective mass pass's heading lines after its heading: two kept, two dropped.
constexpr int HEADING_LINES = 4;

// The tables after the eigenvalue table that give a mode's effective mass.
enum Kind : int { MASSES, TRANSLATIONAL, ROTATIONAL, KIND_COUNT };

// A mode row of one of them, split into its words: mode, frequency, then
// six values.
using TableRow = std::vector<std::string>;

// A table found: for each mode word of the eigenvalue table, the first of
// its rows with that word.
using FoundTable = std::vector<std::optional<TableRow>>;

// The first line whose first word is MODE after a fraction table's heading,
// which tells translational from rotational: where it starts, and what it
// tells. Kept, as the next fraction heading may stand before it.
struct ColumnHeadings {
    std::int64_t start;
    std::optional<Kind> kind;
};

// What the pass has read so far.
struct Readings {
    ModeTable table;
    std::unordered_map<std::string, std::size_t> mode_slots;  // a mode word of the table, and its place
    std::array<std::optional<FoundTable>, KIND_COUNT> tables;
    std::optional<std::array<std::string, 6>> rigid_body_diagonal;
    std::optional<ColumnHeadings> column_headings;
};

/* ------------------------------------------------- eigenvalue table ---- */

// The rows of the eigenvalue table, over all its pages: a row's words are
// its first seven fields.
void read_eigenvalue_rows(Readings &readings) {
    if (!return_to_eigenvalue_table())
        return;
    TablePages pages{.left_out = "", .every_page = true};
    while (read_eigenvalue_row(pages)) {
        const std::vector<std::string> words = line_words();
        ModeRow &row = readings.table.rows.emplace_back();
        std::copy_n(words.begin(), std::min<std::size_t>(words.size(), MEFF_T1), row.begin());
        readings.mode_slots.try_emplace(row[MODE], readings.mode_slots.size());
    }
}

/* ------------------------------------------- the tables after it ---- */

bool found_all(const Readings &readings) {
    return std::all_of(readings.tables.begin(), readings.tables.end(),
                       [](const std::optional<FoundTable> &table) { return table.has_value(); }) &&
           readings.rigid_body_diagonal.has_value();
}

// What the column headings in report_line tell of a fraction table.
std::optional<Kind> kind_of_columns() {
    if (line_has("T1"))
        return TRANSLATIONAL;
    if (line_has("R1"))
        return ROTATIONAL;
    return std::nullopt;
}

// Which fraction table the heading in report_line opens, from its column
// headings; the next read still delivers the line after the heading.
std::optional<Kind> fraction_kind(Readings &readings) {
    const std::int64_t after_heading = next_line_offset();
    if (!readings.column_headings || readings.column_headings->start < after_heading) {
        ColumnHeadings found{INT64_MAX, std::nullopt};
        for (std::int64_t start = after_heading; read_report_line(); start = next_line_offset()) {
            if (line_first_word() == "MODE") {
                found = {start, kind_of_columns()};
                break;
            }
        }
        readings.column_headings = found;
        return_to_offset(after_heading);
    }
    return readings.column_headings->kind;
}

// The table whose heading is in report_line, read as the effective mass pass
// reads its table over all its pages: its heading lines, then the lines up
// to the page header where it ends. Keeps the first mode row of each mode
// word of the eigenvalue table.
void read_table(Readings &readings, Kind kind) {
    for (int line = 0; line < HEADING_LINES; ++line)
        read_report_line();
    readings.tables[kind].emplace(readings.mode_slots.size());
    FoundTable &table = *readings.tables[kind];
    TablePages pages{.left_out = "", .totals_go_on = true, .every_page = true};
    while (read_table_line(pages) && !line_has_page_header()) {
        if (!line_is_mode_row())
            continue;
        TableRow words = line_words();
        const auto slot = readings.mode_slots.find(words.front());
        if (slot != readings.mode_slots.end() && !table[slot->second])
            table[slot->second] = std::move(words);
    }
}

// The diagonal of the rigid-body mass matrix whose heading is in report_line:
// term d (1 to 6) is word d + 1 of the d-th line after it whose first word
// is "*". The next read still delivers the line after the heading.
void read_rigid_body_mass(Readings &readings) {
    const std::int64_t after_heading = next_line_offset();
    std::array<std::string, 6> diagonal{};
    for (std::size_t term = 0; term < diagonal.size() && read_report_line();) {
        if (line_first_word() != "*")
            continue;
        const std::vector<std::string> words = line_words();
        if (words.size() > term + 1)
            diagonal[term] = words[term + 1];
        ++term;
    }
    readings.rigid_body_diagonal = diagonal;
    return_to_offset(after_heading);
}

// What the effective mass heading in report_line opens, read when it is the
// first of its kind.
void read_effective_mass_heading(Readings &readings) {
    const bool fractions_found = readings.tables[TRANSLATIONAL] && readings.tables[ROTATIONAL];
    std::optional<Kind> kind;
    if (line_has(FRACTION) && !fractions_found)
        kind = fraction_kind(readings);
    else if (!line_has("FRACTION") && !line_has("WEIGHT"))
        kind = MASSES;
    if (kind && !readings.tables[*kind])
        read_table(readings, *kind);
}

// From the read position to the end of the report, the first table of each
// kind and the first rigid-body mass matrix, until all are found. A later
// eigenvalue table does not stop the search: a residual-vector run prints the
// augmented set's between the modes and these tables.
void read_mass_tables(Readings &readings) {
    while (!found_all(readings)) {
        int searched = 0;
        const Found found = search_report(EFFECTIVE_MASS, searched, INT_MAX, WATCHED);
        if (found == Found::heading)
            read_effective_mass_heading(readings);
        else if (found == Found::watched && !readings.rigid_body_diagonal)
            read_rigid_body_mass(readings);
        else if (found == Found::nothing && searched < INT_MAX)
            return;  // the report has ended
    }
}

/* ------------------------------------------------- filling the rows ---- */

// Whether a table's row is of the eigenvalue row's mode: its frequency within
// 0.01 % or 0.01 Hz, whichever is larger, of the row's cycles. Another
// subcase's tables have other frequencies; a residual-vector run prints some
// modes a unit of the last digit apart.
bool same_mode(const TableRow &found, const ModeRow &mode) {
    const std::optional<double> hz = found.size() > 1 ? leading_number(found[1]) : std::nullopt;
    const std::optional<double> cycles = leading_number(mode[CYCLES_HZ]);
    if (!hz || !cycles)
        return false;
    const double tolerance = std::max(1e-4 * std::abs(*cycles), 0.01);
    return std::abs(*hz - *cycles) <= tolerance * (1 + 1e-9);  // the bound itself despite rounding
}

// The row's words from the third on into the columns, as printed: a word
// the row lacks leaves its column empty.
void fill_columns(ModeRow &mode, const TableRow &found, const std::array<int, 6> &columns) {
    for (std::size_t word = 2; word < std::min<std::size_t>(found.size(), 8); ++word)
        mode[columns[word - 2]] = found[word];
}

// Each row gets the values of its mode from the tables found.
void fill_from_tables(Readings &readings) {
    const std::array<std::array<int, 6>, KIND_COUNT> columns = {{
        {MEFF_T1, MEFF_T1 + 1, MEFF_T1 + 2, MEFF_T1 + 3, MEFF_T1 + 4, MEFF_T1 + 5},
        {FRACTION_T1, SUM_T1, FRACTION_T1 + 1, SUM_T1 + 1, FRACTION_T1 + 2, SUM_T1 + 2},
        {FRACTION_T1 + 3, SUM_T1 + 3, FRACTION_T1 + 4, SUM_T1 + 4, FRACTION_T1 + 5, SUM_T1 + 5},
    }};
    for (ModeRow &mode : readings.table.rows) {
        const std::size_t slot = readings.mode_slots.at(mode[MODE]);
        for (int kind = 0; kind < KIND_COUNT; ++kind) {
            const std::optional<FoundTable> &table = readings.tables[kind];
            if (table && (*table)[slot] && same_mode(*(*table)[slot], mode))
                fill_columns(mode, *(*table)[slot], columns[kind]);
        }
    }
}

// Where a fraction table is missing but the masses and the rigid-body mass
// are there: for each of its directions whose diagonal term is a number above
// zero, fraction = mass / diagonal term, and the running sum of the
// fractions, unrounded, down the rows that have a mass.
void compute_fractions(Readings &readings, Kind kind) {
    if (readings.tables[kind] || !readings.tables[MASSES] || !readings.rigid_body_diagonal)
        return;
    const int first = kind == TRANSLATIONAL ? 0 : 3;
    for (int direction = first; direction < first + 3; ++direction) {
        const std::optional<double> diagonal = leading_number((*readings.rigid_body_diagonal)[direction]);
        if (!diagonal || *diagonal <= 0)
            continue;
        double sum = 0;
        for (ModeRow &mode : readings.table.rows) {
            if (mode[MEFF_T1 + direction].empty())
                continue;
            const double fraction = field_value(mode[MEFF_T1 + direction]) / *diagonal;
            sum += fraction;
            mode[FRACTION_T1 + direction] = scientific(fraction, 6);
            mode[SUM_T1 + direction] = scientific(sum, 6);
        }
    }
}

}  // namespace

void pass_mode_summary() {
    Readings readings;
    read_eigenvalue_rows(readings);
    if (!readings.table.rows.empty()) {
        read_mass_tables(readings);
        fill_from_tables(readings);
        compute_fractions(readings, TRANSLATIONAL);
        compute_fractions(readings, ROTATIONAL);
    }
    std::fputs(modes_csv(readings.table).c_str(), file_slots[SLOT_MODES_CSV].stream);
    const std::string report_file = held_name_of(native_path(file_slots[SLOT_REPORT].name).filename());
    std::fputs(modes_svg(readings.table, report_file).c_str(), file_slots[SLOT_MODES_SVG].stream);
    for (const std::string &line : summary_lines(readings.table))
        std::fputs(line.c_str(), stdout);
}
