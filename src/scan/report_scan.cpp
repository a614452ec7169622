// Report line scanning: the shared line buffer and word fields, the bounded
// line read, the marker test, the rewind and the scanf-style line parse.

#include "scan/report_scan.h"

#include <algorithm>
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

// The report is read in large blocks rather than line by line through stdio,
// each block from a file offset that is a multiple of the block size, into
// the same place of the buffer. The bytes of the block before that are not
// yet delivered, less than one line read, are moved in front of it.
constexpr std::size_t BLOCK_SIZE = REPORT_BLOCK_SIZE;
// Room for them, and 16 bytes off a 64-byte boundary: on the machines
// measured, the kernel copied a block into a place 64-byte aligned like the
// pages it comes from 10 to 15 % slower (bench/floor with OFFSET 0 shows it).
constexpr std::size_t BLOCK_START = 256 + 16;
static_assert(BLOCK_START >= LINE_READ_MAX);
// The heading search looks up to a marker's length past the bytes read.
constexpr std::size_t BLOCK_SLACK = MARKER_MAX;

// All zero at the start, nothing held, so that the buffer takes no room in
// the program file.
struct ReadAhead {
    alignas(64) std::array<char, BLOCK_START + BLOCK_SIZE + BLOCK_SLACK> bytes;
    std::size_t next;   // first byte not yet delivered
    std::size_t end;    // end of the bytes read
    bool report_ended;  // no byte is left to read behind end
};

ReadAhead ahead;

// Moves the bytes not yet delivered in front of the block and reads the next
// block behind them, or what is left of the report.
void refill() {
    const std::size_t left = ahead.end - ahead.next;
    std::memmove(ahead.bytes.data() + BLOCK_START - left, ahead.bytes.data() + ahead.next, left);
    ahead.next = BLOCK_START - left;
    ahead.end = BLOCK_START;
    FileSlot &report = file_slots[SLOT_REPORT];
    while (ahead.end < BLOCK_START + BLOCK_SIZE && !ahead.report_ended) {
        const std::size_t got = std::fread(ahead.bytes.data() + ahead.end, 1,
                                           BLOCK_START + BLOCK_SIZE - ahead.end, report.stream);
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

#if defined(__SSE2__)
// The heading search passes over the lines of the block 128 bytes at a time,
// without copying them. For each 128 bytes it counts their newlines, notes
// which 32 of them hold one, and looks for the marker's first byte; only
// where that byte is, it tests for the marker's last byte length - 1 further
// on. Lines that end in 128 bytes where the marker cannot begin are counted
// off by their newlines. The 128 bytes where it may begin, a line that may be
// longer than one read, the last lines of the block and the last lines
// before the limit are left to the line-by-line read, which is all a build
// without SSE2 does.
constexpr std::ptrdiff_t CHUNK = 128;
constexpr std::ptrdiff_t QUARTER = CHUNK / 4;
// The newlines are counted in the 16 byte lanes of a vector, at most 8 a lane
// per chunk, and summed before a lane can overflow.
constexpr std::ptrdiff_t CHUNKS_PER_SUM = 31;

struct MarkerBytes {
    __m128i first;       // the marker's first byte in every lane
    __m128i last;        // its last byte
    std::ptrdiff_t tail;  // from the one to the other
};

__m128i load(const char *at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
}

// Whether the marker may begin in the chunk at `at`: its first byte there
// and its last byte length - 1 further on. Reads up to length - 1 bytes past
// the chunk.
bool may_begin_in_chunk(const char *at, const MarkerBytes &marker) {
    __m128i places = _mm_setzero_si128();
    for (std::ptrdiff_t part = 0; part < CHUNK; part += 16)
        places = _mm_or_si128(places, _mm_and_si128(_mm_cmpeq_epi8(load(at + part), marker.first),
                                                    _mm_cmpeq_epi8(load(at + part + marker.tail), marker.last)));
    return _mm_movemask_epi8(places) != 0;
}

// The sum of the byte lanes.
int lane_sum(__m128i counts) {
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    return _mm_cvtsi128_si32(_mm_add_epi32(sums, _mm_unpackhi_epi64(sums, sums)));
}

// Whether a line may be longer than one read, given a bit for each of the
// last 8 quarters, set when it holds a newline, the latest in bit 0. Such a
// line, 199 bytes without a newline, holds 5 whole quarters wherever it
// begins, so it is seen in the chunk that holds the fifth; 160 bytes without
// a newline are longer than any line a solver prints.
constexpr std::array<bool, 256> MAY_OUTRUN_A_READ = [] {
    std::array<bool, 256> may_outrun{};
    for (unsigned quarters = 0; quarters < 256; ++quarters)
        for (unsigned latest = 0; latest < 4; ++latest)
            may_outrun[quarters] = may_outrun[quarters] || ((quarters >> latest) & 0x1F) == 0;
    return may_outrun;
}();

// Passes at most `chunks` chunks from `at` as long as each ends only lines
// that cannot hold the marker; adds their newlines to counts and their
// quarters to `quarters`. Returns where it stopped.
const char *skim_chunks(const char *at, std::ptrdiff_t chunks, const MarkerBytes &marker, __m128i &counts,
                        std::uint32_t &quarters) {
    const __m128i newline = _mm_set1_epi8('\n');
    for (; chunks > 0; --chunks, at += CHUNK) {
        __m128i ends = _mm_setzero_si128();
        __m128i firsts = _mm_setzero_si128();
        std::uint32_t seen = quarters;
        for (std::ptrdiff_t quarter = 0; quarter < CHUNK; quarter += QUARTER) {
            const __m128i head = load(at + quarter);
            const __m128i rest = load(at + quarter + 16);
            const __m128i quarter_ends = _mm_add_epi8(_mm_cmpeq_epi8(head, newline), _mm_cmpeq_epi8(rest, newline));
            seen = (seen << 1) | (_mm_movemask_epi8(quarter_ends) != 0 ? 1U : 0U);
            ends = _mm_add_epi8(ends, quarter_ends);
            firsts = _mm_or_si128(firsts, _mm_or_si128(_mm_cmpeq_epi8(head, marker.first),
                                                       _mm_cmpeq_epi8(rest, marker.first)));
        }
        if (MAY_OUTRUN_A_READ[seen & 0xFF] ||
            (_mm_movemask_epi8(firsts) != 0 && may_begin_in_chunk(at, marker)))
            break;
        quarters = seen;
        counts = _mm_sub_epi8(counts, ends);
    }
    return at;
}

// Passes the lines from the read position that cannot hold the marker,
// counting each in searched while it is below limit, and moves the read
// position to the first line it cannot pass, with the last line passed in
// report_line.
void skim_lines(const char *marker, std::size_t length, int &searched, int limit) {
    const MarkerBytes bytes{_mm_set1_epi8(marker[0]), _mm_set1_epi8(marker[length - 1]),
                            static_cast<std::ptrdiff_t>(length) - 1};
    const char *const start = ahead.bytes.data() + ahead.next;
    const char *const end = ahead.bytes.data() + ahead.end;
    const char *at = start;
    std::uint32_t quarters = ~0U;  // the read position begins a line
    for (;;) {
        // A chunk may end up to CHUNK lines.
        const std::ptrdiff_t chunks = std::min({CHUNKS_PER_SUM, (limit - searched) / CHUNK, (end - at) / CHUNK});
        if (chunks <= 0)
            break;
        __m128i counts = _mm_setzero_si128();
        const char *stop = skim_chunks(at, chunks, bytes, counts, quarters);
        searched += lane_sum(counts);
        const bool passed_all = stop == at + chunks * CHUNK;
        at = stop;
        if (!passed_all)
            break;
    }
    const auto line_start = [start](const char *from) {
        return std::find(std::make_reverse_iterator(from), std::make_reverse_iterator(start), '\n').base();
    };
    const char *first_not_passed = line_start(at);
    if (first_not_passed != start) {
        const char *last_passed = line_start(first_not_passed - 1);
        ahead.next += static_cast<std::size_t>(last_passed - start);
        deliver(static_cast<std::size_t>(first_not_passed - last_passed));
    }
}
#endif

}  // namespace

ScanPath scan_path = WIDEST_SCAN_PATH;

bool search_report(const char *marker, int &searched, int limit) {
    [[maybe_unused]] const std::size_t length = std::strlen(marker);
    for (;; ++searched) {
#if defined(__SSE2__)
        if (scan_path == ScanPath::sse2)
            skim_lines(marker, length, searched, limit);
#endif
        if (searched >= limit || !read_report_line())
            return false;
        if (line_has(marker))
            return true;
    }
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
