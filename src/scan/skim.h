// SPDX-License-Identifier: MIT
// The heading search's fast path: passing over report lines that cannot hold
// any of a few markers, many bytes at a time, without copying them. It only
// reads bytes; the reader keeps the block, the read position and report_line.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "scan/report_scan.h"

// A skim watches for at most this many markers.
inline constexpr std::size_t SKIM_MARKERS_MAX = 4;

// What a skim passed, from the start of its range: whole lines.
struct Skimmed {
    std::size_t bytes;
    int lines;
};

// Passes report lines from begin, which must begin one, toward end: at most
// max_lines of them, each ending in a newline before end, none longer than
// one read (LINE_READ_MAX bytes with its newline), and none holding one of
// the markers (each 1 to MARKER_MAX bytes, no newline among them; at most
// SKIM_MARKERS_MAX). It may stop early, before any line, but never late:
// every line it passes is one that reading line by line would deliver whole
// and find none of the markers in. It reads at most MARKER_MAX - 1 bytes past
// end. path is ScanPath::sse2, or ScanPath::avx where widest_scan_path()
// allows it: the same skim in AVX's three-operand encoding, which spares the
// register copies of SSE2's two-operand compares. Without SSE2, which every
// x86-64 has, it passes nothing.
Skimmed skim_lines(const char *begin, const char *end, std::span<const std::string_view> markers,
                   int max_lines, ScanPath path);

// The widest scan path this build and this processor can take: avx, sse2, or
// line_by_line where the build has no SSE2.
ScanPath widest_scan_path() noexcept;

// Whether the markers keep the contract above; the builds with assertions on
// check it.
bool markers_fit(std::span<const std::string_view> markers);
