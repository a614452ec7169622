// SPDX-License-Identifier: MIT
// The table of modes: its columns, the verdicts and the summary lines.

#include "summary/mode_table.h"

#include <algorithm>
#include <charconv>

#include "scan/report_scan.h"

// Listed in the Column enum's order, so COLUMN_NAMES[c] names column c: 7 single columns, then
// three groups of 6 (meff at 7, fraction at 13, sum at 19), 25 in all, as COLUMN_COUNT = SUM_T1 +
// 6.
const std::array<const char *, COLUMN_COUNT> COLUMN_NAMES = {
    "mode",
    "extraction_order",
    "eigenvalue",
    "radians",
    "cycles_hz",
    "generalized_mass",
    "generalized_stiffness",
    "meff_t1",
    "meff_t2",
    "meff_t3",
    "meff_r1",
    "meff_r2",
    "meff_r3",
    "fraction_t1",
    "fraction_t2",
    "fraction_t3",
    "fraction_r1",
    "fraction_r2",
    "fraction_r3",
    "sum_t1",
    "sum_t2",
    "sum_t3",
    "sum_r1",
    "sum_r2",
    "sum_r3",
};

namespace {

// The mode words of the rows, one blank apart, or "none".
std::string mode_list(const ModeTable &table, const std::vector<std::size_t> &rows) {
    if (rows.empty())
        return "none";
    std::string list;
    for (const std::size_t row : rows)
        list += (list.empty() ? "" : " ") + table.rows[row][MODE];
    return list;
}

std::string verdict_line(const ModeTable &table, const MassVerdict &verdict) {
    const std::string direction = DIRECTION_NAMES[static_cast<std::size_t>(verdict.direction)];
    // The mode count is that of every row, whether or not its sum column is filled; the percent is
    // the last sum the column holds.
    const std::string in_modes = fixed(100 * verdict.last_sum, 2) + " % in " +
                                 std::to_string(table.rows.size()) +
                                 " modes; 5 % or more: " + mode_list(table, verdict.large) + " \n";
    if (!verdict.reached_at)
        return " " + direction + "  90 % not reached, " + in_modes;
    // reached_at is an index into table.rows, set by mass_verdict only for a row that exists.
    const ModeRow &reached = table.rows[*verdict.reached_at];
    return " " + direction + "  90 % at mode " + reached[MODE] + " (" +
           fixed(field_value(reached[CYCLES_HZ]), 2) + " Hz), " + in_modes;
}

}  // namespace

namespace {

std::string to_text(double value, std::chars_format format, int decimals) {
    // The widest: a sign, DBL_MAX's 309 digits, the point and the decimals.
    std::string text(static_cast<std::size_t>(312 + std::max(decimals, 0)), '\0');
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value, format, decimals);
    // Keeps only what to_chars wrote: fixed(3.14159, 2) leaves "3.14".
    text.resize(static_cast<std::size_t>(written.ptr - text.data()));
    return text;
}

}  // namespace

std::string fixed(double value, int decimals) {
    return to_text(value, std::chars_format::fixed, decimals);
}

std::string scientific(double value, int decimals) {
    std::string text = to_text(value, std::chars_format::scientific, decimals);
    // to_chars writes a lowercase exponent; printf's "%E" writes it in capitals, so 1234.5 with 2
    // decimals becomes "1.23E+03".
    std::replace(text.begin(), text.end(), 'e', 'E');
    return text;
}

double field_value(const std::string &field) {
    return leading_number(field).value_or(0.0);
}

std::optional<MassVerdict> mass_verdict(const ModeTable &table, int direction) {
    // For direction 2 (T3): fraction column 13 + 2 = 15, sum column 19 + 2 = 21.
    const int fraction = FRACTION_T1 + direction;
    const int sum = SUM_T1 + direction;
    // An empty table also gives nothing, as all_of holds over no rows.
    if (std::all_of(table.rows.begin(), table.rows.end(),
                    [sum](const ModeRow &mode) { return mode[sum].empty(); }))
        return std::nullopt;
    MassVerdict verdict{.direction = direction};
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
        const ModeRow &mode = table.rows[row];
        // Large fractions are gathered even on rows whose sum is empty.
        if (!mode[fraction].empty() && field_value(mode[fraction]) >= LARGE_FRACTION)
            verdict.large.push_back(row);
        if (mode[sum].empty())
            continue;
        // last_sum follows every filled sum, while reached_at keeps the first at 0.9: sums 0.6,
        // 0.92, 0.95 give reached_at 1 and last_sum 0.95.
        verdict.last_sum = field_value(mode[sum]);
        if (!verdict.reached_at && verdict.last_sum >= ENOUGH_MASS)
            verdict.reached_at = row;
    }
    return verdict;
}

std::vector<std::string> summary_lines(const ModeTable &table) {
    if (table.rows.empty())
        return {" no eigenvalue table in the report \n"};
    const std::string modes = std::to_string(table.rows.size());
    std::vector<std::string> lines = {" " + modes + " modes, " +
                                      fixed(field_value(table.rows.front()[CYCLES_HZ]), 2) + " to " +
                                      fixed(field_value(table.rows.back()[CYCLES_HZ]), 2) + " Hz \n"};
    for (int direction = 0; direction < DIRECTION_COUNT; ++direction)
        if (const std::optional<MassVerdict> verdict = mass_verdict(table, direction))
            lines.push_back(verdict_line(table, *verdict));
    // Only the frequency line is there when no direction gave a verdict.
    if (lines.size() == 1)
        lines.emplace_back(
            " no effective mass fractions in the report: MEFFMASS(ALL) = YES in the case control prints them "
            "\n");
    return lines;
}
