// SPDX-License-Identifier: MIT
// Skimming report lines: 128 bytes at a time with SSE2 (in SSE2's or AVX's
// encoding), counting newlines and looking for a key byte of each marker;
// everything else is left to the line-by-line read.

#include "scan/skim.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool markers_fit(std::span<const std::string_view> markers) {
    return !markers.empty() && markers.size() <= SKIM_MARKERS_MAX &&
           std::all_of(markers.begin(), markers.end(), [](std::string_view marker) {
               return !marker.empty() && marker.size() <= MARKER_MAX &&
                      marker.find('\n') == std::string_view::npos;
           });
}

#if defined(__SSE2__)

namespace {

// The end of the last whole line in [begin, at): just after its newline, or
// begin when there is none.
const char *after_last_newline(const char *begin, const char *at) {
    return std::find(std::make_reverse_iterator(at), std::make_reverse_iterator(begin), '\n').base();
}

// For each 128 bytes (a chunk) the skim counts their newlines, notes which 32
// of them (a quarter) hold one, and looks for the markers' key bytes. Only
// where one of those is does it test for the rest of that marker: its last
// byte, and the one halfway to it, as far on as they stand in the marker. A
// line holding a marker ends no earlier than the chunk that holds the
// marker's key byte, so the lines that end in chunks without one are passed.
// A marker's key byte is its first, or one that an earlier marker has as its
// key already: the fewer key bytes, the fewer compares for each chunk (the
// natural frequency pass's heading and "SUPERELEMENT" share their R).
constexpr std::ptrdiff_t CHUNK = 128;
constexpr std::ptrdiff_t QUARTER = CHUNK / 4;
// The newlines are counted in the 16 byte lanes of a vector, at most 8 a lane
// per chunk, and summed before a lane can overflow.
constexpr std::ptrdiff_t CHUNKS_PER_SUM = 31;

struct MarkerBytes {
    __m128i key;             // the marker's key byte in every lane
    __m128i middle;          // the byte halfway from it to the last
    __m128i last;            // its last byte
    std::ptrdiff_t halfway;  // from the key byte to the middle one
    std::ptrdiff_t tail;     // from the key byte to the last
};

// The markers, and their key bytes without repeats.
struct Watch {
    std::array<MarkerBytes, SKIM_MARKERS_MAX> markers;
    std::size_t marker_count = 0;
    std::array<char, SKIM_MARKERS_MAX> key_bytes;
    __m128i keys[SKIM_MARKERS_MAX];  // std::array would drop __m128i's alignment
    std::size_t key_count = 0;
};

// Where the marker's key byte stands in it: at one of the keys so far, or
// first, making a new key.
std::size_t key_of(std::string_view marker, Watch &watch) {
    const std::string_view keys(watch.key_bytes.data(), watch.key_count);
    const std::size_t shared = marker.find_first_of(keys);
    if (shared != std::string_view::npos)
        return shared;
    watch.key_bytes[watch.key_count] = marker.front();
    watch.keys[watch.key_count++] = _mm_set1_epi8(marker.front());
    return 0;
}

Watch watch_for(std::span<const std::string_view> markers) {
    Watch watch{};
    for (const std::string_view marker : markers) {
        const std::size_t key = key_of(marker, watch);
        const std::size_t tail = marker.size() - 1 - key;
        watch.markers[watch.marker_count++] = {
            _mm_set1_epi8(marker[key]), _mm_set1_epi8(marker[key + tail / 2]), _mm_set1_epi8(marker.back()),
            static_cast<std::ptrdiff_t>(tail / 2), static_cast<std::ptrdiff_t>(tail)};
    }
    return watch;
}

__m128i load(const char *at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
}

// Whether the marker's key byte may stand in the chunk at `at`: that byte
// there and the marker's last byte as far on as in the marker, and where
// both are, the middle byte too. Reads up to MARKER_MAX - 1 bytes past the
// chunk.
bool may_hold_key(const char *at, const MarkerBytes &marker) {
    const auto pairs = [&at, &marker](std::ptrdiff_t part) {
        return _mm_and_si128(_mm_cmpeq_epi8(load(at + part), marker.key),
                             _mm_cmpeq_epi8(load(at + part + marker.tail), marker.last));
    };
    __m128i places = _mm_setzero_si128();
    for (std::ptrdiff_t part = 0; part < CHUNK; part += 16)
        places = _mm_or_si128(places, pairs(part));
    if (_mm_movemask_epi8(places) == 0)
        return false;
    for (std::ptrdiff_t part = 0; part < CHUNK; part += 16) {
        const __m128i middle = _mm_cmpeq_epi8(load(at + part + marker.halfway), marker.middle);
        if (_mm_movemask_epi8(_mm_and_si128(pairs(part), middle)) != 0)
            return true;
    }
    return false;
}

// Seldom called: kept out of the skim's loop, which it would crowd.
[[gnu::noinline]] bool any_may_hold_key(const char *at, const Watch &watch) {
    for (std::size_t m = 0; m < watch.marker_count; ++m)
        if (may_hold_key(at, watch.markers[m]))
            return true;
    return false;
}

// Where any of the key bytes stands among 16 bytes.
template <std::size_t KEYS>
__m128i key_bytes(__m128i bytes, const __m128i (&keys)[KEYS]) {
    __m128i found = _mm_cmpeq_epi8(bytes, keys[0]);
    for (std::size_t k = 1; k < KEYS; ++k)
        found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, keys[k]));
    return found;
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
// that cannot hold a marker; adds their newlines to counts and their
// quarters to `quarters`. Returns where it stopped. KEYS is the number of key
// bytes, so that their compares are unrolled; they and the sums are kept in
// locals, which the compiler keeps in registers (a few per cent faster).
// Always inlined, so that each encoding below compiles it as its own.
template <std::size_t KEYS>
[[gnu::always_inline]] inline const char *skim_chunks(const char *at, std::ptrdiff_t chunks,
                                                      const Watch &watch, __m128i &counts,
                                                      std::uint32_t &quarters) {
    const __m128i newline = _mm_set1_epi8('\n');
    __m128i key[KEYS];
    std::copy_n(watch.keys, KEYS, key);
    __m128i passed_ends = counts;
    std::uint32_t passed_quarters = quarters;
    for (; chunks > 0; --chunks, at += CHUNK) {
        __m128i ends = _mm_setzero_si128();
        __m128i keys = _mm_setzero_si128();
        std::uint32_t seen = passed_quarters;
        for (std::ptrdiff_t quarter = 0; quarter < CHUNK; quarter += QUARTER) {
            const __m128i head = load(at + quarter);
            const __m128i rest = load(at + quarter + 16);
            const __m128i quarter_ends =
                _mm_add_epi8(_mm_cmpeq_epi8(head, newline), _mm_cmpeq_epi8(rest, newline));
            seen = (seen << 1) | (_mm_movemask_epi8(quarter_ends) != 0 ? 1U : 0U);
            ends = _mm_add_epi8(ends, quarter_ends);
            keys = _mm_or_si128(keys, _mm_or_si128(key_bytes(head, key), key_bytes(rest, key)));
        }
        if (MAY_OUTRUN_A_READ[seen & 0xFF] || (_mm_movemask_epi8(keys) != 0 && any_may_hold_key(at, watch)))
            break;
        passed_quarters = seen;
        passed_ends = _mm_sub_epi8(passed_ends, ends);
    }
    counts = passed_ends;
    quarters = passed_quarters;
    return at;
}

// The loop in SSE2's own encoding, which every x86-64 runs.
template <std::size_t KEYS>
const char *skim_chunks_sse2(const char *at, std::ptrdiff_t chunks, const Watch &watch, __m128i &counts,
                             std::uint32_t &quarters) {
    return skim_chunks<KEYS>(at, chunks, watch, counts, quarters);
}

// The same instructions in AVX's encoding: three operands, so a compare
// needs no copy of the register it would overwrite (a fifth fewer
// instructions with three key bytes).
template <std::size_t KEYS>
[[gnu::target("avx")]] const char *skim_chunks_avx(const char *at, std::ptrdiff_t chunks, const Watch &watch,
                                                   __m128i &counts, std::uint32_t &quarters) {
    return skim_chunks<KEYS>(at, chunks, watch, counts, quarters);
}

// The skim loop for the number of key bytes the watch has, in the path's encoding.
auto skim_chunks_of(const Watch &watch, ScanPath path) {
    const bool avx = path == ScanPath::avx;
    switch (watch.key_count) {
    case 1: return avx ? skim_chunks_avx<1> : skim_chunks_sse2<1>;
    case 2: return avx ? skim_chunks_avx<2> : skim_chunks_sse2<2>;
    case 3: return avx ? skim_chunks_avx<3> : skim_chunks_sse2<3>;
    default: return avx ? skim_chunks_avx<4> : skim_chunks_sse2<4>;
    }
}

}  // namespace

Skimmed skim_lines(const char *begin, const char *end, std::span<const std::string_view> markers,
                   int max_lines, ScanPath path) {
    assert(markers_fit(markers));
    assert(path == ScanPath::sse2 || (path == ScanPath::avx && widest_scan_path() == ScanPath::avx));
    const Watch watch = watch_for(markers);
    const auto skim_chunks_here = skim_chunks_of(watch, path);
    const char *at = begin;
    int lines = 0;
    std::uint32_t quarters = ~0U;  // begin begins a line
    for (;;) {
        // A chunk may end up to CHUNK lines.
        const std::ptrdiff_t chunks =
            std::min({CHUNKS_PER_SUM, (max_lines - lines) / CHUNK, (end - at) / CHUNK});
        if (chunks <= 0)
            break;
        __m128i counts = _mm_setzero_si128();
        const char *stop = skim_chunks_here(at, chunks, watch, counts, quarters);
        lines += lane_sum(counts);
        const bool passed_all = stop == at + chunks * CHUNK;
        at = stop;
        if (!passed_all)
            break;
    }
    return {static_cast<std::size_t>(after_last_newline(begin, at) - begin), lines};
}

ScanPath widest_scan_path() noexcept {
    // Called while the program starts, maybe before the compiler's run-time
    // library has noted what the processor has.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") ? ScanPath::avx : ScanPath::sse2;
}

#else

Skimmed skim_lines(const char *, const char *, [[maybe_unused]] std::span<const std::string_view> markers,
                   int, ScanPath) {
    assert(markers_fit(markers));
    return {0, 0};
}

ScanPath widest_scan_path() noexcept {
    return ScanPath::line_by_line;
}

#endif
