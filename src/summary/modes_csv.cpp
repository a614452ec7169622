// SPDX-License-Identifier: MIT
// modes.csv from the table of modes.

#include "summary/modes_csv.h"

#include <string_view>

namespace {

// The field as RFC 4180 writes it.
std::string csv_field(std::string_view field) {
    // Fields without a comma or double quote go out unchanged; a"b becomes "a""b" with its quote
    // doubled.
    if (field.find_first_of(",\"") == std::string_view::npos)
        return std::string(field);
    std::string quoted = "\"";
    for (const char c : field)
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    return quoted + "\"";
}

template <class Fields>
std::string csv_line(const Fields &fields) {
    std::string line;
    const char *separator = "";
    // The separator is empty before the first field, so no line starts with a comma.
    for (const auto &field : fields) {
        line += separator;
        line += csv_field(field);
        separator = ",";
    }
    return line + "\n";
}

}  // namespace

std::string modes_csv(const ModeTable &table) {
    // The header comes from COLUMN_NAMES, then one line per row in table order; an empty table
    // yields the header alone.
    std::string csv = csv_line(COLUMN_NAMES);
    for (const ModeRow &row : table.rows)
        csv += csv_line(row);
    return csv;
}
