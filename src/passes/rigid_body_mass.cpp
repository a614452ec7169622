// SPDX-License-Identifier: MIT
// The rigid-body mass pass. Reads the report through the scanner and writes
// only mass.out (slot SLOT_MASS) and the console; of the word fields it fills
// fields 1 to 5 and reads field 2.

#include "passes/rigid_body_mass.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>

#include "run/file_slots.h"
#include "scan/report_scan.h"

namespace {

constexpr int SEARCH_LINE_LIMIT = 2'000'000;
constexpr const char *HEADING = "X-C.G.";
// The weight generator's and the weight check's letter-spaced title.
constexpr const char *WEIGHT_TITLE = "W E I G H T";
constexpr const char *WTMASS = "WTMASS";
constexpr const char *SET = "DEGREES OF FREEDOM SET =";
constexpr std::array<const char *, 3> WATCHED = {WTMASS, WEIGHT_TITLE, SET};
constexpr int PARSED_WORDS = 5;
constexpr int MASS_WORD = 1;  // word field 2
// From lbf s^2/in to pounds mass: g in in/s^2. Deliberately not the 386.0 of
// the effective mass table.
constexpr double MASS_SCALE = 386.04;
constexpr std::string_view WHITE_SPACE = " \t\n\v\f\r";

// Echoes report_line on the console and writes it to mass.out.
void copy_line() {
    std::printf(" %s ", report_line.data());
    std::fprintf(file_slots[SLOT_MASS].stream, "%s \n", report_line.data());
}

// The marker line in report_line and the two after it; the mass is the
// second word of the third ("MASS X-C.G. ..." then the X and Y lines), in
// pounds mass once multiplied by scale.
void write_mass(double scale) {
    copy_line();
    read_report_line();
    copy_line();
    read_report_line();
    copy_line();
    parse_report_words(PARSED_WORDS);
    const double mass = word_to_number(report_words[MASS_WORD]) * scale;
    std::printf("\n\n mass = %12.3lf lbm\n", mass);
    std::fprintf(file_slots[SLOT_MASS].stream, "\n\n mass = %12.3lf lbm\n", mass);
}

// The first words of report_line, commas read as blanks, each whole; empty
// where the line has fewer.
std::array<std::string_view, 4> first_words() {
    constexpr std::string_view separators = " \t\n\v\f\r,";
    std::string_view rest = report_line.data();
    std::array<std::string_view, 4> words{};
    for (std::string_view &word : words) {
        rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(separators)));
        word = rest.substr(0, rest.find_first_of(separators));
        rest.remove_prefix(word.size());
    }
    return words;
}

// Whether report_line sets PARAM,WTMASS to a number, and whether that number
// makes the masses weights (it is not 1.0): in the sorted bulk data echo,
// whose entry number ("36-") comes first, or as typed, in any field format.
std::optional<bool> sets_weight_input() {
    const std::array<std::string_view, 4> words = first_words();
    std::span<const std::string_view> entry(words);
    if (words[0].ends_with('-'))
        entry = entry.subspan(1);
    if ((entry[0] != "PARAM" && entry[0] != "PARAM*") || entry[1] != WTMASS)
        return std::nullopt;
    const std::optional<double> value = leading_number(entry[2]);
    if (!value)
        return std::nullopt;
    return *value != 1.0;
}

// Whether report_line names a degrees-of-freedom set other than G, the whole
// model's: the first word after the first "DEGREES OF FREEDOM SET =".
bool names_set_other_than_g() {
    std::string_view after_marker = report_line.data();
    after_marker.remove_prefix(after_marker.find(SET) + std::string_view(SET).size());
    after_marker.remove_prefix(std::min(after_marker.size(), after_marker.find_first_not_of(WHITE_SPACE)));
    return after_marker.substr(0, after_marker.find_first_of(WHITE_SPACE)) != "G";
}

}  // namespace

// The "X-C.G." block taken is the whole model's: a weight check of another
// set than G (its title, then "DEGREES OF FREEDOM SET = J") is passed over up
// to its own block, or up to the next title where it prints none. With
// PARAM,WTMASS (other than 1.0) the masses printed are weights, already in
// pounds.
void pass_rigid_body_mass() {
    clear_report_words();
    int searched = 0;
    bool weight_input = false;
    bool passing = false;  // a weight check of another set than G is printing
    for (;;) {
        const Found found = search_report(HEADING, searched, SEARCH_LINE_LIMIT, WATCHED);
        if (found == Found::nothing)
            break;
        if (found == Found::watched) {
            if (line_has(WTMASS))
                weight_input = sets_weight_input().value_or(weight_input);
            if (line_has(WEIGHT_TITLE))
                passing = false;
            if (line_has(SET))
                passing = names_set_other_than_g();
            continue;
        }
        if (passing) {
            passing = false;
            ++searched;
            continue;
        }
        write_mass(weight_input ? 1.0 : MASS_SCALE);
        break;
    }
    std::printf("\n\n");
}
