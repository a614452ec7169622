// SPDX-License-Identifier: MIT
// The table of modes: its columns, the verdicts and the summary lines.

#include "summary/mode_table.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "scan/report_scan.h"

const std::array<const char *, COLUMN_COUNT> COLUMN_NAMES = {
    "mode",        "extraction_order", "eigenvalue",  "radians",     "cycles_hz",   "generalized_mass",
    "generalized_stiffness", "meff_t1", "meff_t2",    "meff_t3",     "meff_r1",     "meff_r2",
    "meff_r3",     "fraction_t1",      "fraction_t2", "fraction_t3", "fraction_r1", "fraction_r2",
    "fraction_r3", "sum_t1",           "sum_t2",      "sum_t3",      "sum_r1",      "sum_r2",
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
    const char *direction = DIRECTION_NAMES[static_cast<std::size_t>(verdict.direction)];
    const int modes = static_cast<int>(table.rows.size());
    const std::string large = mode_list(table, verdict.large);
    if (!verdict.reached_at)
        return printed(" %s  90 %% not reached, %.2f %% in %d modes; 5 %% or more: %s \n", direction,
                       100 * verdict.last_sum, modes, large.c_str());
    const ModeRow &reached = table.rows[*verdict.reached_at];
    return printed(" %s  90 %% at mode %s (%.2f Hz), %.2f %% in %d modes; 5 %% or more: %s \n", direction,
                   reached[MODE].c_str(), field_value(reached[CYCLES_HZ]), 100 * verdict.last_sum, modes,
                   large.c_str());
}

}  // namespace

std::string printed(const char *format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    va_copy(again, arguments);
    std::string text(static_cast<std::size_t>(std::vsnprintf(nullptr, 0, format, arguments)), '\0');
    va_end(arguments);
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

double field_value(const std::string &field) {
    return leading_number(field).value_or(0.0);
}

std::optional<MassVerdict> mass_verdict(const ModeTable &table, int direction) {
    const int fraction = FRACTION_T1 + direction;
    const int sum = SUM_T1 + direction;
    if (std::all_of(table.rows.begin(), table.rows.end(), [sum](const ModeRow &mode) { return mode[sum].empty(); }))
        return std::nullopt;
    MassVerdict verdict{.direction = direction};
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
        const ModeRow &mode = table.rows[row];
        if (!mode[fraction].empty() && field_value(mode[fraction]) >= LARGE_FRACTION)
            verdict.large.push_back(row);
        if (mode[sum].empty())
            continue;
        verdict.last_sum = field_value(mode[sum]);
        if (!verdict.reached_at && verdict.last_sum >= ENOUGH_MASS)
            verdict.reached_at = row;
    }
    return verdict;
}

std::vector<std::string> summary_lines(const ModeTable &table) {
    if (table.rows.empty())
        return {" no eigenvalue table in the report \n"};
    std::vector<std::string> lines = {printed(" %d modes, %.2f to %.2f Hz \n", static_cast<int>(table.rows.size()),
                                              field_value(table.rows.front()[CYCLES_HZ]),
                                              field_value(table.rows.back()[CYCLES_HZ]))};
    for (int direction = 0; direction < DIRECTION_COUNT; ++direction)
        if (const std::optional<MassVerdict> verdict = mass_verdict(table, direction))
            lines.push_back(verdict_line(table, *verdict));
    if (lines.size() == 1)
        lines.emplace_back(
            " no effective mass fractions in the report: MEFFMASS(ALL) = YES in the case control prints them \n");
    return lines;
}
