// The one reference model of report lines that the scanner's tests and the
// scan fuzz target check the scanner against: a read position over the
// report's bytes, lines split after a newline or after 199 bytes, the marker
// test, and the heading search read one line at a time, as the passes
// describe it. Plain C++, no test framework, so that the fuzz target can use
// it too.
#pragma once

#include <algorithm>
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

    void rewind() { position_ = 0; }
    // The offset of the line the next read delivers, and a move back to one.
    std::size_t position() const { return position_; }
    void move_to(std::size_t position) { position_ = position; }
    bool at_end() const { return position_ == bytes_.size(); }
    void set_line(std::string line) { line_ = std::move(line); }

private:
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
