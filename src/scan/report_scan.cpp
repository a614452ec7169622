// SPDX-License-Identifier: MIT
// Report line scanning: the shared line buffer and word fields, the bounded
// line read, the marker test, the rewind and the scanf-style line parse.

#include "scan/report_scan.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>
#include <string_view>

#include "run/file_slots.h"
#include "scan/skim.h"

std::array<char, LINE_READ_MAX + 1> report_line{};
std::array<WordField, WORD_COUNT> report_words{};

/* ---------------------------------------------------------- reading ---- */

namespace {

// The report is read in large blocks rather than line by line through stdio,
// each block from a file offset that is a multiple of the block size, into
// the same place of the buffer. The bytes of the block before that are not
// yet delivered, less than one line read, are moved in front of it.
constexpr std::size_t BLOCK_SIZE = REPORT_BLOCK_SIZE;
// Room for them, or for the lines a table looks at past a page header, which
// are read ahead before the look; and 16 bytes off a 64-byte boundary: on the
// machines measured, the kernel copied a block into a place 64-byte aligned
// like the pages it comes from 10 to 15 % slower (bench/floor with OFFSET 0
// shows it).
constexpr std::size_t PAGE_LOOK_BYTES = std::size_t{PAGE_LOOK_LINES} * LINE_READ_MAX;
constexpr std::size_t BLOCK_START = 4096 + 16;
static_assert(BLOCK_START >= PAGE_LOOK_BYTES);
// The skim reads up to MARKER_MAX - 1 bytes past the bytes read.
constexpr std::size_t BLOCK_SLACK = MARKER_MAX;

// All zero at the start, nothing held, so that the buffer takes no room in
// the program file.
struct ReadAhead {
    alignas(64) std::array<char, BLOCK_START + BLOCK_SIZE + BLOCK_SLACK> bytes;
    std::size_t held;         // first byte still as read: the report's bytes from here to end
    std::size_t next;         // first byte not yet delivered
    std::size_t end;          // end of the bytes read
    std::int64_t end_offset;  // the report's offset of the byte at end
    bool report_ended;        // no byte is left to read behind end
};

ReadAhead ahead;

// Moves the bytes not yet delivered in front of the block and reads the next
// block behind them, or what is left of the report.
void refill() {
    const std::size_t left = ahead.end - ahead.next;
    std::memmove(ahead.bytes.data() + BLOCK_START - left, ahead.bytes.data() + ahead.next, left);
    ahead.held = ahead.next = BLOCK_START - left;
    ahead.end = BLOCK_START;
    FileSlot &report = file_slots[SLOT_REPORT];
    while (ahead.end < BLOCK_START + BLOCK_SIZE && !ahead.report_ended) {
        const std::size_t got = std::fread(ahead.bytes.data() + ahead.end, 1,
                                           BLOCK_START + BLOCK_SIZE - ahead.end, report.stream);
        ahead.end += got;
        ahead.end_offset += static_cast<std::int64_t>(got);
        if (got == 0) {
            ahead.report_ended = true;
            if (std::ferror(report.stream))
                report.read_failed = true;
        }
    }
}

// Makes at least `wanted` bytes not yet delivered lie in the block, or all
// that is left of the report.
void read_ahead(std::size_t wanted) {
    if (ahead.end - ahead.next < wanted && !ahead.report_ended)
        refill();
}

// The length of the report line that starts at `start`, of `left` bytes not
// yet delivered: up to and including a newline, at most 199 bytes.
std::size_t line_length(const char *start, std::size_t left) {
    const std::size_t most = std::min<std::size_t>(left, LINE_READ_MAX);
    const auto *newline = static_cast<const char *>(std::memchr(start, '\n', most));
    return newline != nullptr ? static_cast<std::size_t>(newline - start) + 1 : most;
}

// Copies the next length bytes into report_line and moves past them.
void deliver(std::size_t length) {
    const char *start = ahead.bytes.data() + ahead.next;
    std::memcpy(report_line.data(), start, length);
    report_line[length] = '\0';
    ahead.next += length;
}

}  // namespace

bool read_report_line() {
    read_ahead(LINE_READ_MAX);
    const std::size_t left = ahead.end - ahead.next;
    if (left == 0)
        return false;
    deliver(line_length(ahead.bytes.data() + ahead.next, left));
    return true;
}

namespace {

// Drops what was read ahead, for a read from the report's offset `offset`;
// a read error seen so far stays noted when the stream's flag is cleared.
void forget_read_ahead(std::int64_t offset) {
    FileSlot &report = file_slots[SLOT_REPORT];
    if (std::ferror(report.stream))
        report.read_failed = true;
    std::clearerr(report.stream);
    ahead.held = ahead.next = ahead.end = 0;
    ahead.end_offset = offset;
    ahead.report_ended = false;
}

bool seek_report(std::int64_t offset) {
#ifdef _WIN32
    return _fseeki64(file_slots[SLOT_REPORT].stream, offset, SEEK_SET) == 0;
#else
    return fseeko(file_slots[SLOT_REPORT].stream, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

}  // namespace

void rewind_report() {
    forget_read_ahead(0);
    std::rewind(file_slots[SLOT_REPORT].stream);
}

std::int64_t next_line_offset() {
    return ahead.end_offset - static_cast<std::int64_t>(ahead.end - ahead.next);
}

// Moves back in the block when it still holds the offset; otherwise reads the
// block that holds it, as blocks are read from the start.
void return_to_offset(std::int64_t offset) {
    const std::int64_t held_from = ahead.end_offset - static_cast<std::int64_t>(ahead.end - ahead.held);
    if (offset >= held_from && offset <= ahead.end_offset && ahead.held < ahead.end) {
        ahead.next = ahead.held + static_cast<std::size_t>(offset - held_from);
        return;
    }
    constexpr auto block_size = static_cast<std::int64_t>(BLOCK_SIZE);
    const std::int64_t block = offset - offset % block_size;
    forget_read_ahead(block);
    if (!seek_report(block)) {
        file_slots[SLOT_REPORT].read_failed = true;
        ahead.report_ended = true;
    }
    refill();
    ahead.next = std::min(ahead.end, ahead.next + static_cast<std::size_t>(offset - block));
}

/* --------------------------------------------------------- searching ---- */

namespace {

// Skims past the lines from the read position that hold none of the
// markers, counting each in searched while it is below limit, and delivers
// the last line passed into report_line, as reading them would have.
void skim_block(std::span<const std::string_view> markers, int &searched, int limit) {
    const char *const start = ahead.bytes.data() + ahead.next;
    const Skimmed passed =
        skim_lines(start, ahead.bytes.data() + ahead.end, markers, limit - searched, scan_path);
    if (passed.lines == 0)
        return;
    const char *const end = start + passed.bytes;
    const char *const last =
        std::find(std::make_reverse_iterator(end - 1), std::make_reverse_iterator(start), '\n').base();
    ahead.next += static_cast<std::size_t>(last - start);
    deliver(static_cast<std::size_t>(end - last));
    searched += passed.lines;
}

bool line_has_any(std::span<const char *const> markers) {
    return std::any_of(markers.begin(), markers.end(), line_has);
}

}  // namespace

ScanPath scan_path = widest_scan_path();

Found search_report(const char *heading, int &searched, int limit, std::span<const char *const> watched) {
    std::array<std::string_view, SKIM_MARKERS_MAX> markers{heading};
    assert(watched.size() < markers.size());
    std::copy(watched.begin(), watched.end(), markers.begin() + 1);
    const auto skimmed = std::span(markers).first(watched.size() + 1);
    assert(markers_fit(skimmed));
    for (;; ++searched) {
        if (scan_path != ScanPath::line_by_line)
            skim_block(skimmed, searched, limit);
        if (searched >= limit || !read_report_line())
            return Found::nothing;
        if (line_has(heading))
            return Found::heading;
        if (line_has_any(watched)) {
            ++searched;
            return Found::watched;
        }
    }
}

bool line_has(const char *marker) {
    return std::strstr(report_line.data(), marker) != nullptr;
}

namespace {

bool has(const char *line, const char *marker) {
    return std::strstr(line, marker) != nullptr;
}

bool is_page_header(const char *line) {
    return has(line, "NX") || has(line, "SIMCENTER") || (line[0] == '1' && has(line, "PAGE"));
}

}  // namespace

bool line_has_page_header() {
    return is_page_header(report_line.data());
}

void clear_report_words() {
    report_words = {};
}

/* ---------------------------------------------------------- parsing ---- */

namespace {

bool is_blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

const char *skip_blanks(const char *at) {
    while (is_blank(*at))
        ++at;
    return at;
}

const char *skip_digits(const char *at) {
    while (is_digit(*at))
        ++at;
    return at;
}

// Length of the number that text begins with, 0 when it begins with none:
//   number   = [+-] (digit+ [. digit*] | . digit+) [exponent]
//   exponent = letter [+-] digit+        (letter one of exponent_letters)
std::size_t number_length(const char *text, std::string_view exponent_letters) {
    const char *at = text;
    if (*at == '+' || *at == '-')
        ++at;
    const char *whole_end = skip_digits(at);
    bool has_digits = whole_end != at;
    at = whole_end;
    if (*at == '.') {
        const char *fraction_end = skip_digits(at + 1);
        if (has_digits || fraction_end != at + 1) {
            has_digits = true;
            at = fraction_end;
        }
    }
    if (!has_digits)
        return 0;
    if (*at != '\0' && exponent_letters.find(*at) != std::string_view::npos) {
        const char *digits = at + 1;
        if (*digits == '+' || *digits == '-')
            ++digits;
        const char *digits_end = skip_digits(digits);
        if (digits_end != digits)
            at = digits_end;
    }
    return static_cast<std::size_t>(at - text);
}

// The double nearest to a number of the form number_length accepts; a D
// exponent letter reads as E.
double number_value(const char *text, std::size_t length) {
    std::array<char, LINE_READ_MAX + 1> number{};
    std::transform(text, text + length, number.begin(),
                   [](char c) { return c == 'D' || c == 'd' ? 'e' : c; });
    return std::strtod(number.data(), nullptr);
}

bool take(const char *&at, WordField &word) {
    const char *start = skip_blanks(at);
    const char *end = start;
    while (*end != '\0' && !is_blank(*end))
        ++end;
    if (end == start)
        return false;
    const auto kept = std::min<std::size_t>(static_cast<std::size_t>(end - start), WORD_MAX);
    std::memcpy(word.data(), start, kept);
    word[kept] = '\0';
    at = end;
    return true;
}

bool take(const char *&at, int &value) {
    const char *start = skip_blanks(at);
    const bool negative = *start == '-';
    const char *digits = (*start == '+' || *start == '-') ? start + 1 : start;
    if (!is_digit(*digits))
        return false;
    // Saturates one past INT32_MAX, which is exactly -INT32_MIN.
    constexpr std::int64_t limit = std::int64_t{INT32_MAX} + 1;
    std::int64_t magnitude = 0;
    const char *end = digits;
    for (; is_digit(*end); ++end)
        magnitude = std::min(magnitude * 10 + (*end - '0'), limit);
    value = static_cast<int>(negative ? -magnitude : std::min<std::int64_t>(magnitude, INT32_MAX));
    at = end;
    return true;
}

bool take(const char *&at, double &value) {
    const char *start = skip_blanks(at);
    const std::size_t length = number_length(start, "eE");
    if (length == 0)
        return false;
    value = number_value(start, length);
    at = start + length;
    return true;
}

int parse_targets(std::span<const ParseTarget> targets) {
    const char *at = report_line.data();
    int filled = 0;
    for (const ParseTarget &target : targets) {
        if (!std::visit([&at](auto *held) { return take(at, *held); }, target))
            break;
        ++filled;
    }
    return filled;
}

}  // namespace

int parse_report_line(std::initializer_list<ParseTarget> targets) {
    return parse_targets(std::span(targets.begin(), targets.size()));
}

int parse_report_words(int count) {
    std::array<ParseTarget, WORD_COUNT> fields;
    for (int field = 0; field < WORD_COUNT; ++field)
        fields[field] = &report_words[field];
    return parse_targets(std::span(fields).first(count));
}

std::optional<double> leading_number(std::string_view word) {
    std::array<char, LINE_READ_MAX + 1> text{};
    std::copy_n(word.begin(), std::min<std::size_t>(word.size(), LINE_READ_MAX), text.begin());
    const std::size_t length = number_length(text.data(), "eEdD");
    if (length == 0)
        return std::nullopt;
    return number_value(text.data(), length);
}

double word_to_number(const WordField &word) {
    return leading_number(skip_blanks(word.data())).value_or(0.0);
}

/* ------------------------------------------- tables over their pages ---- */

bool all_pages = false;

namespace {

// The first word of a line: after any white space, up to the next.
std::string_view first_word(const char *line) {
    const char *start = skip_blanks(line);
    const char *end = start;
    while (*end != '\0' && !is_blank(*end))
        ++end;
    return {start, static_cast<std::size_t>(end - start)};
}

// The mode number of a mode row, nothing for any other line:
//   mode row = blank* digit{1,9} (blank | end) ...
// holding "E+" or "E-", and no page header.
std::optional<int> mode_number(const char *line) {
    const std::string_view word = first_word(line);
    if (word.empty() || word.size() > 9 || !std::all_of(word.begin(), word.end(), is_digit))
        return std::nullopt;
    if ((!has(line, "E+") && !has(line, "E-")) || is_page_header(line))
        return std::nullopt;
    int number = 0;
    std::from_chars(word.data(), word.data() + word.size(), number);
    return number;
}

// Notes report_line as a line the table took.
void take_line(TablePages &table) {
    if (const std::optional<int> mode = mode_number(report_line.data()))
        table.last_mode = mode;
}

// Where in the block the table goes on after the page header just read: the
// first mode row after the column headings of the next page, when it is the
// mode after the last one taken (or, where totals go on, a total row first).
// Looks at the next PAGE_LOOK_LINES report lines at most, all read ahead
// into the block, so going back is only not moving on.
std::optional<std::size_t> next_page_row(const TablePages &table) {
    if (!table.last_mode)
        return std::nullopt;
    read_ahead(PAGE_LOOK_BYTES);
    std::size_t at = ahead.next;
    bool past_headings = false;
    for (int looked = 0; looked < PAGE_LOOK_LINES && at < ahead.end; ++looked) {
        const std::size_t length = line_length(ahead.bytes.data() + at, ahead.end - at);
        std::array<char, LINE_READ_MAX + 1> line{};
        std::memcpy(line.data(), ahead.bytes.data() + at, length);
        if (!past_headings)
            past_headings = first_word(line.data()) == "MODE";
        else if (table.totals_go_on && first_word(line.data()) == "TOTAL")
            return at;
        else if (const std::optional<int> mode = mode_number(line.data()))
            return *mode == *table.last_mode + 1 ? std::optional(at) : std::nullopt;
        at += length;
    }
    return std::nullopt;
}

}  // namespace

bool read_table_line(TablePages &table) {
    if (!read_report_line())
        return false;
    if (!line_has_page_header()) {
        take_line(table);
        return true;
    }
    const std::optional<std::size_t> row = next_page_row(table);
    if (row && (all_pages || table.every_page)) {
        ahead.next = *row;
        read_report_line();
        take_line(table);
    } else {
        table.more_pages = row.has_value();
    }
    return true;
}

bool line_is_mode_row() {
    return mode_number(report_line.data()).has_value();
}

std::string_view line_first_word() {
    return first_word(report_line.data());
}

std::vector<std::string> line_words() {
    std::vector<std::string> words;
    const char *at = report_line.data();
    for (std::string_view word = first_word(at); !word.empty(); word = first_word(at)) {
        words.emplace_back(word);
        at = word.data() + word.size();
    }
    return words;
}

void note_pages_left_out(const TablePages &table) {
    if (table.more_pages)
        std::fprintf(stderr, "f06modes: %s; --all-pages reads every page\n", table.left_out);
}
