// SPDX-License-Identifier: MIT
// Report line scanning: the one line buffer and the seven word fields that the
// passes share, and the routines that read, test, rewind and parse the report
// held in file slot SLOT_REPORT. The passes read the report only through here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A report line is at most 199 bytes of the report and a terminating zero.
inline constexpr int LINE_READ_MAX = 199;
inline constexpr int WORD_COUNT = 7;
inline constexpr int WORD_MAX = 19;

using WordField = std::array<char, WORD_MAX + 1>;

// The report is read in blocks of this many bytes: a heading search may have
// to get through gigabytes. Larger blocks read a large report no faster, and
// each page of the block costs a page fault the first time it is filled,
// which shows in the time of a run on a small report.
inline constexpr std::size_t REPORT_BLOCK_SIZE = std::size_t{64} << 10;

// The last report line read, zero-terminated. A read that yields no new line
// and a rewind leave it as it is; it carries over from pass to pass.
extern std::array<char, LINE_READ_MAX + 1> report_line;

// Word field n is report_words[n - 1]; a parse writes only the fields it reaches.
extern std::array<WordField, WORD_COUNT> report_words;

// Reads the next report line into report_line: the bytes up to and including
// the next newline, or the next 199 bytes, or the rest of the report. Returns
// false, leaving report_line untouched, when not one byte could be read.
bool read_report_line();

// A marker is 1 to MARKER_MAX bytes, no newline among them.
inline constexpr std::size_t MARKER_MAX = 64;

// What a heading search stopped at.
enum class Found { nothing, heading, watched };

// The heading search of a pass. Reads report lines until one holds the
// heading or, failing that, one of the watched markers (at most three),
// counting in searched each line that does not hold the heading, as long as
// searched is below limit. Returns heading with that line in report_line, not
// counted; watched with that line in report_line, counted like any other
// line; nothing when the limit is reached or the report ends.
Found search_report(const char *heading, int &searched, int limit, std::span<const char *const> watched = {});

// How the heading search goes through the report: line by line, or skimming
// (scan/skim.h) past the lines that cannot hold the heading or a watched
// marker, with SSE2, which every x86-64 has, or with the same instructions in
// AVX's encoding where the processor has AVX. All stop at the same lines;
// scan_path starts as the widest this build and processor can take
// (widest_scan_path() in scan/skim.h), and tests try each.
enum class ScanPath { line_by_line, sse2, avx };
extern ScanPath scan_path;

// Whether the marker occurs in report_line, before its first zero byte.
bool line_has(const char *marker);

// Whether report_line holds what marks a page header, where every table
// ends: "NX", as in "NX NASTRAN", or "SIMCENTER", as the solver has printed
// there since 2019; or, for any solver, the printer's page feed "1" as its
// first byte and "PAGE" in it.
bool line_has_page_header();

/* Tables over their pages.
 *
 * A table ends at a page header, where it may go on: every page of the
 * eigenvalue, participation factor and effective mass tables repeats its
 * column headings, whose first word is MODE, and goes on with the mode after
 * the last one of the page before. A mode row is a line whose first word is 1
 * to 9 digits (its mode number) and which holds "E+" or "E-"; a page header
 * never is one. */

// The report lines a table looks at past a page header.
inline constexpr int PAGE_LOOK_LINES = 15;

// Whether tables are read over all their pages (--all-pages), or end at their
// first page header, as they always have. Set before the first pass.
extern bool all_pages;

// What a table loop keeps while it reads its table.
struct TablePages {
    const char *left_out;            // the files holding the first page only, for the note
    bool totals_go_on = false;       // a total row, too, may open the next page
    bool every_page = false;         // read over all its pages whatever all_pages says
    std::optional<int> last_mode{};  // of the last mode row taken
    bool more_pages = false;         // it ended at a page header it goes on past
};

// Reads the next line of a table into report_line, as read_report_line does,
// and notes a mode row as taken. At a page header it looks at the next
// PAGE_LOOK_LINES lines: past the first whose first word is MODE, the first
// mode row goes on with the table when its number is one above the last
// taken (where totals go on, a total row, first word TOTAL, found first does
// too). Going on, with all_pages or every_page, report_line holds that row,
// the lines before it passed over. Otherwise report_line holds the page
// header, where the table ends, and the next read delivers the line after
// it, as if nothing had been looked at; more_pages then tells whether the
// table would have gone on. Returns false, as read_report_line does, when no line
// was left.
bool read_table_line(TablePages &table);

// Says on standard error, when the table ended at a page header it goes on
// past, which files hold only its first page, and that --all-pages reads
// them all.
void note_pages_left_out(const TablePages &table);

// Whether report_line is a mode row, as above.
bool line_is_mode_row();

// The first word of report_line, empty when it holds none.
std::string_view line_first_word();

// The words of report_line, split at white space, each whole.
std::vector<std::string> line_words();

// Moves the report back to its first byte and clears its end-of-file state.
void rewind_report();

// The offset in the report of the line the next read delivers.
std::int64_t next_line_offset();

// Moves the report to an offset that next_line_offset gave, so that the next
// read delivers the line that began there; within the block read last, at no
// cost. report_line is not touched.
void return_to_offset(std::int64_t offset);

// Empties all seven word fields, so that a pass never converts a word that
// another pass read.
void clear_report_words();

// One target of a line parse: a word field, a whole number or a real.
using ParseTarget = std::variant<WordField *, int *, double *>;

// Parses report_line into the targets, in order, scanf style:
//   word = blank* nonblank+                       (longer than 19: first 19 kept)
//   int  = blank* [+-] digit+                     (clamped to 32 bits)
//   real = blank* [+-] (digit+ [. digit*] | . digit+) [(e|E) [+-] digit+]
// where blank is the space or a byte 0x09 to 0x0D. Stops at the first target
// it cannot fill; that target and the later ones keep their values. Returns
// the number of targets filled.
int parse_report_line(std::initializer_list<ParseTarget> targets);

// Parses report_line into word fields 1 to count; returns the number filled.
int parse_report_words(int count);

// The number a word begins with: an optional sign, digits with at most one
// decimal point, an optional exponent led by E, e, D or d. Nothing when the
// word does not begin with a number (with at least one digit).
std::optional<double> leading_number(std::string_view word);

// The number the word in a word field begins with, after any white space, as
// leading_number reads it; 0 when it begins with none.
double word_to_number(const WordField &word);
