// The one reference model of report lines that the scanner's tests and the
// scan fuzz target check the scanner against: a read position over the
// report's bytes, lines split after a newline or after 199 bytes, the marker
// test, the heading search and a table's reading over its pages, each read
// one line at a time, as the passes describe them. Plain C++, no test framework, so that the fuzz target can
// use it too.
#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scan/report_scan.h"

class ReportModel {
public:
    explicit ReportModel(std::string_view bytes) : bytes_(bytes) {}

    // Reads the next report line: the bytes up to and including the next
    // newline, or the next 199 bytes, or the rest. False at the end, with
    // the line left as it was.
    bool read() {
        if (position_ == bytes_.size())
            return false;
        const std::string_view rest = bytes_.substr(position_, LINE_READ_MAX);
        const std::size_t newline = rest.find('\n');
        line_ = rest.substr(0, newline == std::string_view::npos ? rest.size() : newline + 1);
        position_ += line_.size();
        return true;
    }

    // The line last read, zero bytes included, and what the marker tests
    // see of it: the bytes before the first zero.
    const std::string &line() const { return line_; }
    std::string_view visible() const { return std::string_view(line_).substr(0, line_.find('\0')); }

    bool has(std::string_view marker) const { return visible().find(marker) != std::string_view::npos; }

    // A page header: "NX" or "SIMCENTER" in it, or "1" first and "PAGE" in it.
    bool page_header() const {
        return has("NX") || has("SIMCENTER") || (visible().starts_with('1') && has("PAGE"));
    }

    // The heading search, one line read and tested at a time: a line holding
    // the heading stops it uncounted; failing that, a line holding a watched
    // marker stops it counted.
    Found search(std::string_view heading, int &searched, int limit,
                 std::span<const char *const> watched = {}) {
        for (;; ++searched) {
            if (searched >= limit || !read())
                return Found::nothing;
            if (has(heading))
                return Found::heading;
            if (std::any_of(watched.begin(), watched.end(), [this](const char *m) { return has(m); })) {
                ++searched;
                return Found::watched;
            }
        }
    }

    // A table read over its pages, as read_table_line keeps it.
    struct Table {
        bool totals_go_on = false;
        std::optional<int> last_mode{};
        bool more_pages = false;
    };

    // The next line of a table. At a page header the next PAGE_LOOK_LINES
    // lines are read: after the first whose first word is MODE, the first
    // mode row (or, where totals go on, a line whose first word is TOTAL)
    // decides; a mode row goes on when its number is one above the last mode
    // row taken. Going on with all_pages, that row is read, the lines before
    // it passed over; otherwise the header stays the line read, and the
    // position goes back to the line after it.
    bool table_line(Table &table, bool all_pages) {
        if (!read())
            return false;
        if (!page_header()) {
            take(table);
            return true;
        }
        const std::size_t after_header = position_;
        const std::string header = line_;
        const std::optional<std::size_t> row = next_page_row(table);
        position_ = after_header;
        line_ = header;
        if (row && all_pages) {
            position_ = *row;
            read();
            take(table);
        } else {
            table.more_pages = row.has_value();
        }
        return true;
    }

    void rewind() { position_ = 0; }
    // The offset of the line the next read delivers, and a move back to one.
    std::size_t position() const { return position_; }
    void move_to(std::size_t position) { position_ = position; }
    bool at_end() const { return position_ == bytes_.size(); }
    void set_line(std::string line) { line_ = std::move(line); }

private:
    static bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    std::string_view first_word() const {
        std::string_view text = visible();
        std::size_t start = 0;
        while (start < text.size() && blank(text[start]))
            ++start;
        std::size_t end = start;
        while (end < text.size() && !blank(text[end]))
            ++end;
        return text.substr(start, end - start);
    }

    // A line whose first word is 1 to 9 digits and which holds "E+" or "E-",
    // not a page header: its first word read as a number.
    std::optional<int> mode_number() const {
        const std::string_view word = first_word();
        const bool digits =
            !word.empty() && word.size() <= 9 &&
            std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || !(has("E+") || has("E-")) || page_header())
            return std::nullopt;
        return std::stoi(std::string(word));
    }

    void take(Table &table) const {
        if (const std::optional<int> mode = mode_number())
            table.last_mode = mode;
    }

    // Reads past the page header: where the row it goes on with begins.
    std::optional<std::size_t> next_page_row(const Table &table) {
        if (!table.last_mode)
            return std::nullopt;
        bool past_headings = false;
        for (int looked = 0; looked < PAGE_LOOK_LINES; ++looked) {
            const std::size_t at = position_;
            if (!read())
                return std::nullopt;
            if (!past_headings) {
                past_headings = first_word() == "MODE";
            } else if (table.totals_go_on && first_word() == "TOTAL") {
                return at;
            } else if (const std::optional<int> mode = mode_number()) {
                if (*mode == *table.last_mode + 1)
                    return at;
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    std::string_view bytes_;
    std::size_t position_ = 0;
    std::string line_;
};

// Every report line of the bytes, in order.
inline std::vector<std::string> report_lines(std::string_view bytes) {
    ReportModel model(bytes);
    std::vector<std::string> lines;
    while (model.read())
        lines.push_back(model.line());
    return lines;
}
