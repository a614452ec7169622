// SPDX-License-Identifier: MIT
// The natural frequency pass. Reads the report through the scanner, writes
// only fn.out (slot SLOT_FN) and the console, and closes fn.out itself.

#include "passes/natural_frequencies.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "run/file_slots.h"
#include "scan/report_scan.h"

namespace {

constexpr int SEARCH_LINE_LIMIT = 10'000'000;
constexpr const char *HEADING = "R E A L   E I G E N V A L U E S";
constexpr const char *SUPERELEMENT = "SUPERELEMENT";
constexpr std::array<const char *, 1> WATCHED = {SUPERELEMENT};
constexpr int FREQUENCY_WORD = 4;  // word field 5

// Whether the line ends the table: a page header, or the "MAX" of a summary
// line.
bool line_ends_table() {
    return line_has_page_header() || line_has("MAX");
}

// Writes one mode row: the mode number as printed and the frequency in
// cycles per second.
void write_mode_row() {
    parse_report_words(WORD_COUNT);
    const double frequency = word_to_number(report_words[FREQUENCY_WORD]);
    std::fprintf(file_slots[SLOT_FN].stream, "%s \t %8.2lf \n", report_words[0].data(), frequency);
    std::printf("%s  %8.2lf \n", report_words[0].data(), frequency);
}

// Whether the column headings follow the heading line in report_line. With
// residual vectors on, a note stands between the two. The table printed after
// augmentation also holds the residual vectors: its note is no column heading.
bool column_headings_follow() {
    read_report_line();
    if (line_has("BEFORE AUGMENTATION OF RESIDUAL VECTORS"))
        read_report_line();
    return line_has("CYCLES");
}

// The superelement that report_line names, as whether it is a component (not
// 0): the digits after the last "SUPERELEMENT" that one or more blanks and a
// digit follow. Nothing when the line names none.
std::optional<bool> names_component() {
    constexpr std::string_view name = SUPERELEMENT;
    constexpr std::string_view digits = "0123456789";
    const std::string_view line = report_line.data();
    std::optional<bool> component;
    for (std::size_t at = line.find(name); at != std::string_view::npos; at = line.find(name, at + 1)) {
        const std::size_t blanks = at + name.size();
        const std::size_t number = line.find_first_not_of(' ', blanks);
        if (number == blanks || number == std::string_view::npos ||
            digits.find(line[number]) == std::string_view::npos)
            continue;
        const std::string_view number_digits =
            line.substr(number, line.find_first_not_of(digits, number) - number);
        component = number_digits.find_first_not_of('0') != std::string_view::npos;
    }
    return component;
}

// Searches from the read position for the real eigenvalue table, echoing
// each heading line met; returns whether it found one, the report standing at
// its first line. A superelement run prints the modes of each component
// before those of the residual structure (superelement 0), the model's own.
// A table found while a component is named is passed over; the first of them
// is taken only when the residual structure prints none, from the place right
// after its "CYCLES" line. The line after that one, the second line of column
// headings, is passed over too.
bool search_eigenvalue_table() {
    int searched = 0;
    bool in_component = false;
    std::optional<std::int64_t> component_table;
    for (;;) {
        const Found found = search_report(HEADING, searched, SEARCH_LINE_LIMIT, WATCHED);
        if (found == Found::nothing)
            break;
        if (found == Found::watched) {
            in_component = names_component().value_or(in_component);
            continue;
        }
        std::printf("\n %s \n", report_line.data());
        const bool table = column_headings_follow();
        if (table && !in_component) {
            read_report_line();
            return true;
        }
        if (table && !component_table)
            component_table = next_line_offset();
        ++searched;  // the heading line; the lines read after it are not counted
    }
    if (!component_table)
        return false;
    return_to_offset(*component_table);
    read_report_line();
    return true;
}

// Where the pass's search from the first byte left the report, and whether
// at a table: the same search always ends there. No table before the pass
// has run.
struct SearchEnd {
    std::int64_t offset = 0;
    bool found = false;
};
SearchEnd pass_search_end;

}  // namespace

bool read_eigenvalue_row(TablePages &pages) {
    while (read_table_line(pages) && !line_ends_table())
        if (line_has("E+") || line_has("E-"))
            return true;
    return false;
}

bool return_to_eigenvalue_table() {
    return_to_offset(pass_search_end.offset);
    return pass_search_end.found;
}

// fn.out is complete when the table ends.
void pass_natural_frequencies() {
    clear_report_words();
    const bool found = search_eigenvalue_table();
    pass_search_end = SearchEnd{next_line_offset(), found};
    if (!found)
        return;
    TablePages pages{.left_out = "fn.out holds only the first page of the eigenvalue table"};
    while (read_eigenvalue_row(pages))
        write_mode_row();
    note_pages_left_out(pages);
    close_slot(SLOT_FN);
}
