// Report line scanning: the shared line buffer and word fields, the bounded
// line read, the marker test, the rewind and the scanf-style line parse.

#include "scan/report_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "run/file_slots.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

std::array<char, LINE_READ_MAX + 1> report_line{};
std::array<WordField, WORD_COUNT> report_words{};

/* ---------------------------------------------------------- reading ---- */

namespace {

// The report is read in large blocks rather than line by line through stdio.
// A block always holds at least one line read's worth of bytes past the read
// position, unless the report has ended.
constexpr std::size_t BLOCK_SIZE = REPORT_BLOCK_SIZE;
// The heading search looks up to a marker's length past the bytes read.
constexpr std::size_t BLOCK_SLACK = MARKER_MAX;

struct ReadAhead {
    std::array<char, BLOCK_SIZE + BLOCK_SLACK> bytes{};
    std::size_t next = 0;       // first byte not yet delivered
    std::size_t end = 0;        // end of the bytes read
    bool report_ended = false;  // no byte is left to read behind end
};

ReadAhead ahead;

// Moves the bytes not yet delivered to the front and reads behind them until
// the block is full or the report ends.
void refill() {
    std::memmove(ahead.bytes.data(), ahead.bytes.data() + ahead.next, ahead.end - ahead.next);
    ahead.end -= ahead.next;
    ahead.next = 0;
    FileSlot &report = file_slots[SLOT_REPORT];
    while (ahead.end < BLOCK_SIZE && !ahead.report_ended) {
        const std::size_t got =
            std::fread(ahead.bytes.data() + ahead.end, 1, BLOCK_SIZE - ahead.end, report.stream);
        ahead.end += got;
        if (got == 0) {
            ahead.report_ended = true;
            if (std::ferror(report.stream))
                report.failed = true;
        }
    }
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
    if (ahead.end - ahead.next < LINE_READ_MAX && !ahead.report_ended)
        refill();
    const std::size_t left = std::min<std::size_t>(ahead.end - ahead.next, LINE_READ_MAX);
    if (left == 0)
        return false;
    const char *start = ahead.bytes.data() + ahead.next;
    const auto *newline = static_cast<const char *>(std::memchr(start, '\n', left));
    deliver(newline != nullptr ? static_cast<std::size_t>(newline - start) + 1 : left);
    return true;
}

void rewind_report() {
    FileSlot &report = file_slots[SLOT_REPORT];
    if (std::ferror(report.stream))
        report.failed = true;
    std::rewind(report.stream);
    ahead.next = ahead.end = 0;
    ahead.report_ended = false;
}

/* --------------------------------------------------------- searching ---- */

namespace {

// The heading search passes over lines 64 bytes of the block at a time, with
// a bit mask of the newlines and one of the places where the marker may begin
// (its first byte there and its last byte length - 1 further on). The lines
// that end before the first such place cannot hold the marker and are counted
// off at once. A line with such a place, a line longer than one read and the
// lines near the block's end are left to the line-by-line read.
constexpr std::size_t CHUNK = 64;

struct Marker {
    char first;
    char last;
    std::size_t length;
};

// What a look at the 64 bytes at `at` finds. Each look reads up to the
// marker's length - 1 bytes past them.
struct Chunk {
    std::uint64_t newlines;      // bit i set where at[i] is a newline
    std::uint64_t marker_may_begin;
    int newline_count;           // std::popcount(newlines)
};

Chunk look_at_chunk_portable(const char *at, const Marker &marker) {
    Chunk chunk{0, 0, 0};
    for (std::size_t i = 0; i < CHUNK; ++i) {
        chunk.newlines |= std::uint64_t{at[i] == '\n'} << i;
        chunk.marker_may_begin |=
            std::uint64_t{at[i] == marker.first && at[i + marker.length - 1] == marker.last} << i;
    }
    chunk.newline_count = std::popcount(chunk.newlines);
    return chunk;
}

#if defined(__SSE2__)
// 16 bytes at a time. The newlines are counted in the vector registers:
// std::popcount is a library call on an x86-64 that may lack POPCNT.
Chunk look_at_chunk_sse2(const char *at, const Marker &marker) {
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i first = _mm_set1_epi8(marker.first);
    const __m128i last = _mm_set1_epi8(marker.last);
    Chunk chunk{0, 0, 0};
    __m128i counts = _mm_setzero_si128();  // newlines per byte lane, 0 to -4
    for (std::size_t part = 0; part < CHUNK; part += 16) {
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + part));
        const __m128i tail =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + part + marker.length - 1));
        const __m128i newlines = _mm_cmpeq_epi8(head, newline);
        const __m128i may_begin = _mm_and_si128(_mm_cmpeq_epi8(head, first), _mm_cmpeq_epi8(tail, last));
        chunk.newlines |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(newlines))} << part;
        chunk.marker_may_begin |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(may_begin))}
                                  << part;
        counts = _mm_add_epi8(counts, newlines);
    }
    const __m128i sums = _mm_sad_epu8(_mm_sub_epi8(_mm_setzero_si128(), counts), _mm_setzero_si128());
    chunk.newline_count = _mm_cvtsi128_si32(_mm_add_epi32(sums, _mm_unpackhi_epi64(sums, sums)));
    return chunk;
}
#endif

// Passes the lines from the read position that cannot hold the marker,
// counting each in searched while it is below limit, and moves the read
// position to the first line it cannot pass, with the last line passed in
// report_line.
template <Chunk (*look_at_chunk)(const char *, const Marker &)>
void skim_lines(const Marker &marker, int &searched, int limit) {
    const char *const start = ahead.bytes.data() + ahead.next;
    const char *const end = ahead.bytes.data() + ahead.end;
    const char *line = start;  // where the next line begins
    int passed = searched;
    for (const char *at = start; at + CHUNK <= end; at += CHUNK) {
        const Chunk chunk = look_at_chunk(at, marker);
        // The line open at the chunk's start ends within one read.
        if (at + std::countr_zero(chunk.newlines) - line >= LINE_READ_MAX)
            break;
        const std::uint64_t first_place = chunk.marker_may_begin & (0 - chunk.marker_may_begin);
        const std::uint64_t line_ends = chunk.newlines & (first_place - 1);  // all when no place
        const int lines = first_place == 0 ? chunk.newline_count : std::popcount(line_ends);
        if (lines > limit - passed)
            break;
        passed += lines;
        if (line_ends != 0)
            line = at + CHUNK - std::countl_zero(line_ends);
        if (first_place != 0)
            break;
    }
    searched = passed;
    if (line != start) {
        const char *last_passed =
            std::find(std::make_reverse_iterator(line - 1), std::make_reverse_iterator(start), '\n').base();
        ahead.next += static_cast<std::size_t>(last_passed - start);
        deliver(static_cast<std::size_t>(line - last_passed));
    }
}

}  // namespace

ScanPath scan_path = WIDEST_SCAN_PATH;

bool search_report(const char *marker, int &searched, int limit) {
    const std::size_t length = std::strlen(marker);
    const Marker chunk_marker{marker[0], marker[length - 1], length};
    while (searched < limit) {
#if defined(__SSE2__)
        if (scan_path == ScanPath::sse2)
            skim_lines<look_at_chunk_sse2>(chunk_marker, searched, limit);
        else
#endif
            skim_lines<look_at_chunk_portable>(chunk_marker, searched, limit);
        if (searched >= limit || !read_report_line())
            return false;
        if (line_has(marker))
            return true;
        ++searched;
    }
    return false;
}

bool line_has(const char *marker) {
    return std::strstr(report_line.data(), marker) != nullptr;
}

bool line_has_page_header() {
    return line_has("NX") || line_has("SIMCENTER") || (report_line[0] == '1' && line_has("PAGE"));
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

double word_to_number(const WordField &word) {
    const char *start = skip_blanks(word.data());
    return number_value(start, number_length(start, "eEdD"));
}
