// The report scanner: the bounded line read, the heading search and its skim,
// offsets and returns to them, the marker test, the rewind, the line parse
// and the word-to-number conversion; lines at the edges of the read blocks,
// and reads that fail. Reads, searches and skims are checked against the one
// model of report lines, support/report_model.h.

#include <gtest/gtest.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "run/file_slots.h"
#include "scan/report_scan.h"
#include "scan/skim.h"
#include "support/faulty_stream.h"
#include "support/report_model.h"

namespace {

std::string line_text() {
    return report_line.data();
}

void set_line(const std::string &text) {
    report_line = {};
    std::memcpy(report_line.data(), text.data(), text.size());
}

WordField word(const std::string &text) {
    WordField field{};
    std::memcpy(field.data(), text.data(), text.size());
    return field;
}

// Puts a report of these bytes into the report slot, with a fresh line buffer
// and empty word fields. A test may set scan_path; the widest is put back.
class ScanTest : public ::testing::Test {
protected:
    ~ScanTest() override { scan_path = widest_scan_path(); }
    // Closes the report open before, if any: a test may open one per case.
    void open_report(const std::string &bytes) {
        close_report();
        std::FILE *report = std::tmpfile();
        ASSERT_NE(report, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), report);
        std::rewind(report);
        file_slots[SLOT_REPORT].stream = report;
        rewind_report();  // drops what was read ahead of an earlier report
    }
    void SetUp() override {
        report_line = {};
        clear_report_words();
    }
    void TearDown() override { close_report(); }
    void close_report() {
        if (file_slots[SLOT_REPORT].stream != nullptr)
            std::fclose(file_slots[SLOT_REPORT].stream);
        file_slots[SLOT_REPORT] = FileSlot{};
    }
    // The line each read delivers; nullopt for a read that yields no new line.
    std::vector<std::optional<std::string>> read_all(int reads) {
        std::vector<std::optional<std::string>> lines;
        for (int read = 0; read < reads; ++read) {
            if (read_report_line())
                lines.emplace_back(line_text());
            else
                lines.emplace_back(std::nullopt);
        }
        return lines;
    }
};

/* ------------------------------------------------------------ reading ---- */

struct ReadCase {
    std::string what;
    std::string report;
    std::vector<std::optional<std::string>> reads;
};

TEST_F(ScanTest, ReadsReportLinesOfAtMost199Bytes) {
    const std::string x198(198, 'x');
    const std::string x199(199, 'x');
    const std::string x200(200, 'x');
    const std::vector<ReadCase> cases = {
        {"lines keep their line ends", "a\nb\r\n", {"a\n", "b\r\n", std::nullopt}},
        {"a last line without newline", "a\nlast", {"a\n", "last", std::nullopt}},
        {"198 characters, CR LF", x198 + "\r\n", {x198 + "\r", "\n", std::nullopt}},
        {"198 characters and newline fit", x198 + "\nb", {x198 + "\n", "b", std::nullopt}},
        {"199 characters then newline", x199 + "\n", {x199, "\n", std::nullopt}},
        {"a long line in pieces", x200 + x200 + "\n", {x199, x199, std::string(2, 'x') + "\n", std::nullopt}},
        {"0x1A is an ordinary byte",
         "a\x1a"
         "b\nc\n",
         {"a\x1a"
          "b\n",
          "c\n", std::nullopt}},
        {"an empty line", "\n\n", {"\n", "\n", std::nullopt}},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.what);
        open_report(c.report);
        EXPECT_EQ(read_all(static_cast<int>(c.reads.size())), c.reads);
    }
}

TEST_F(ScanTest, ReadAtTheEndKeepsTheLastLine) {
    open_report("first\nlast\n");
    read_all(2);
    EXPECT_FALSE(read_report_line());
    EXPECT_FALSE(read_report_line());
    EXPECT_EQ(line_text(), "last\n");
}

TEST_F(ScanTest, EmptyReportYieldsNothingAndLeavesTheLineEmpty) {
    open_report("");
    EXPECT_FALSE(read_report_line());
    EXPECT_EQ(line_text(), "");
}

TEST_F(ScanTest, ZeroByteHidesTheRestOfTheLineButIsReadPast) {
    open_report(std::string("ab\0NX cd\nnext\n", 14));
    ASSERT_TRUE(read_report_line());
    EXPECT_EQ(line_text(), "ab");
    EXPECT_FALSE(line_has("NX"));
    ASSERT_TRUE(read_report_line());
    EXPECT_EQ(line_text(), "next\n");
}

TEST_F(ScanTest, RewindReturnsToTheFirstLineAfterTheEnd) {
    open_report("one\ntwo\n");
    read_all(3);
    rewind_report();
    EXPECT_EQ(line_text(), "two\n") << "a rewind leaves the line as it is";
    EXPECT_EQ(read_all(3), (std::vector<std::optional<std::string>>{"one\n", "two\n", std::nullopt}));
}

TEST_F(ScanTest, RewindDropsBytesReadAhead) {
    open_report("one\ntwo\nthree\n");
    read_all(1);
    rewind_report();
    EXPECT_EQ(read_all(1).front(), "one\n");
}

TEST_F(ScanTest, FailingReadActsAsTheEndAndIsRemembered) {
#ifdef _WIN32
    // Windows opens a directory as a stream only through its handle; every
    // read of it fails.
    const HANDLE folder = CreateFileW(L".", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    file_slots[SLOT_REPORT].stream =
        _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(folder), _O_RDONLY), "rb");
#else
    // Linux opens a directory for reading; every read of it fails.
    file_slots[SLOT_REPORT].stream = std::fopen("/", "rb");
#endif
    ASSERT_NE(file_slots[SLOT_REPORT].stream, nullptr);
    rewind_report();
    set_line("previous\n");
    EXPECT_FALSE(read_report_line());
    EXPECT_EQ(line_text(), "previous\n");
    rewind_report();
    EXPECT_TRUE(file_slots[SLOT_REPORT].read_failed) << "the rewind clears the stream's own flag";
}

/* ------------------------------------------------------ block edges ---- */

// count lines of 15 letters and a newline.
std::string short_lines(std::size_t count) {
    std::string lines;
    for (std::size_t n = 0; n < count; ++n)
        lines += std::string(15, static_cast<char>('a' + n % 26)) + "\n";
    return lines;
}

const std::size_t LINES_IN_A_BLOCK = REPORT_BLOCK_SIZE / 16;

// Reports whose lines meet the end of the first read block in each way.
std::vector<ReadCase> block_edge_cases() {
    const std::string block = short_lines(LINES_IN_A_BLOCK);
    const std::string before_edge = block.substr(0, REPORT_BLOCK_SIZE - 64);
    std::vector<ReadCase> cases = {
        {"exactly one block of short lines", block, {}},
        {"a line ends at the block end, more follow", block + "next\n" + short_lines(3), {}},
        {"a line straddles the block end", before_edge + std::string(120, 's') + "\n" + short_lines(3), {}},
        {"a heading straddles the block end",
         before_edge + std::string(61, ' ') + "X-C.G. MASS\n" + short_lines(3),
         {}},
        {"a piece of a long line ends at the block end",
         before_edge + std::string(64 + 3 * LINE_READ_MAX, 'p') + "\n",
         {}},
        {"a CR LF straddles the block end", block.substr(0, REPORT_BLOCK_SIZE - 1) + "\r\nlast\n", {}},
    };
    // A line longer than one read that begins k bytes before the block end:
    // the read must not take those k bytes for the whole line.
    for (const std::size_t k : {1, 197, 198, 199, 200}) {
        std::string lines = short_lines((REPORT_BLOCK_SIZE - k - 1) / 16);
        lines += std::string(REPORT_BLOCK_SIZE - k - 1 - lines.size(), 'f') + "\n";
        cases.push_back({"a long line begins " + std::to_string(k) + " bytes before the block end",
                         lines + std::string(250, 'L') + "\n" + short_lines(2),
                         {}});
    }
    for (ReadCase &c : cases) {
        const std::vector<std::string> lines = report_lines(c.report);
        c.reads.assign(lines.begin(), lines.end());
    }
    return cases;
}

TEST_F(ScanTest, LinesAcrossTheBlockEndAreReadWhole) {
    for (const ReadCase &c : block_edge_cases()) {
        SCOPED_TRACE(c.what);
        open_report(c.report);
        std::vector<std::optional<std::string>> expected = c.reads;
        expected.emplace_back(std::nullopt);
        EXPECT_EQ(read_all(static_cast<int>(expected.size())), expected);
        EXPECT_EQ(line_text(), *c.reads.back()) << "the last line stays after the end";
    }
}

TEST_F(ScanTest, SearchAcrossTheBlockEndEndsAsLineByLine) {
    for (const ReadCase &c : block_edge_cases()) {
        SCOPED_TRACE(c.what);
        const auto found = std::find_if(c.reads.begin(), c.reads.end(), [](const auto &line) {
            return line->find("X-C.G.") != std::string::npos;
        });
        open_report(c.report);
        int searched = 0;
        EXPECT_EQ(search_report("X-C.G.", searched, INT_MAX) == Found::heading, found != c.reads.end());
        EXPECT_EQ(searched, found - c.reads.begin());
        EXPECT_EQ(line_text(), found != c.reads.end() ? **found : *c.reads.back());
    }
}

// The offsets of the lines around the block end, and of the first and last:
// a return to one, from a place before it or after it, reads on from there.
TEST_F(ScanTest, ReturnToAnOffsetReadsOnFromThatLine) {
    for (const ReadCase &c : block_edge_cases()) {
        SCOPED_TRACE(c.what);
        ReportModel model(c.report);
        std::vector<std::size_t> places = {0};
        while (model.read())
            if (model.position() + 300 > REPORT_BLOCK_SIZE && model.position() < REPORT_BLOCK_SIZE + 300)
                places.push_back(model.position());
        places.push_back(c.report.size() - c.reads.back()->size());
        open_report(c.report);
        for (const std::size_t place : places) {
            SCOPED_TRACE("offset " + std::to_string(place));
            model.move_to(place);
            std::vector<std::optional<std::string>> rest;
            while (model.read())
                rest.emplace_back(model.line());
            rest.emplace_back(std::nullopt);

            rewind_report();
            while (next_line_offset() < static_cast<std::int64_t>(place))
                read_report_line();
            EXPECT_EQ(next_line_offset(), static_cast<std::int64_t>(place)) << "a line begins there";
            EXPECT_EQ(read_all(static_cast<int>(rest.size())), rest) << "read on";
            return_to_offset(static_cast<std::int64_t>(place));
            EXPECT_EQ(read_all(static_cast<int>(rest.size())), rest) << "returned from the end";
            rewind_report();
            return_to_offset(static_cast<std::int64_t>(place));
            EXPECT_EQ(next_line_offset(), static_cast<std::int64_t>(place));
            EXPECT_EQ(read_all(static_cast<int>(rest.size())), rest) << "returned from the start";
        }
    }
}

// The limit runs out on the last line of the first block: that line is in
// the line buffer, and the next read delivers the first line after it.
TEST_F(ScanTest, FailedSearchEndingAtTheBlockEndKeepsItsLastLine) {
    const std::string block = short_lines(LINES_IN_A_BLOCK);
    open_report(block + "after the block\n X-C.G.\n");
    int searched = 0;
    EXPECT_EQ(search_report("X-C.G.", searched, static_cast<int>(LINES_IN_A_BLOCK)), Found::nothing);
    EXPECT_EQ(searched, static_cast<int>(LINES_IN_A_BLOCK));
    EXPECT_EQ(line_text(), block.substr(REPORT_BLOCK_SIZE - 16));
    ASSERT_TRUE(read_report_line());
    EXPECT_EQ(line_text(), "after the block\n");
}

/* ------------------------------------------------------ read faults ---- */

#ifdef __GLIBC__

// Lines of 12 bytes, across three blocks, the marker on the last.
std::string numbered_lines() {
    std::string report;
    for (int n = 0; report.size() < 3 * REPORT_BLOCK_SIZE; ++n)
        report += "line " + std::to_string(100000 + n) + "\n";
    return report + "X-C.G.\n";
}

TEST_F(ScanTest, ReadFailingAfterNBytesEndsTheReportThere) {
    const std::string report = numbered_lines();
    const std::size_t faults[] = {0, 1000, 1005, REPORT_BLOCK_SIZE, REPORT_BLOCK_SIZE + 7000};
    for (const std::size_t fault_at : faults) {
        SCOPED_TRACE("fault at byte " + std::to_string(fault_at));
        const std::vector<std::string> lines = report_lines(report.substr(0, fault_at));
        const std::string initial = "initial\n";

        open_report(report);
        file_slots[SLOT_REPORT].stream = fail_reads_from(file_slots[SLOT_REPORT].stream, fault_at);
        std::vector<std::optional<std::string>> expected(lines.begin(), lines.end());
        expected.emplace_back(std::nullopt);
        set_line(initial);
        EXPECT_EQ(read_all(static_cast<int>(expected.size())), expected);
        EXPECT_EQ(line_text(), lines.empty() ? initial : lines.back());

        // The search meets the same end, and so does a read after a rewind.
        rewind_report();
        int searched = 0;
        EXPECT_EQ(search_report("X-C.G.", searched, INT_MAX), Found::nothing);
        EXPECT_EQ(searched, static_cast<int>(lines.size()));
        rewind_report();
        EXPECT_EQ(read_report_line(), !lines.empty());
        EXPECT_TRUE(file_slots[SLOT_REPORT].read_failed);
    }
}

// A report whose place cannot be returned to, as a pipe, reads as ended
// there, and the failure is remembered.
TEST_F(ScanTest, FailedReturnActsAsTheEndAndIsRemembered) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "one\ntwo\n", 8), 8);
    close(ends[1]);
    file_slots[SLOT_REPORT].stream = fdopen(ends[0], "rb");
    rewind_report();  // nothing read ahead, as when a report is opened
    set_line("previous\n");
    return_to_offset(0);
    EXPECT_FALSE(read_report_line());
    EXPECT_EQ(line_text(), "previous\n");
    EXPECT_TRUE(file_slots[SLOT_REPORT].read_failed);
}

// A return to a line the block still holds reads nothing again: it works on
// a pipe too.
TEST_F(ScanTest, ReturnWithinTheBlockReadsNothingAgain) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "one\ntwo\nthree\n", 14), 14);
    close(ends[1]);
    file_slots[SLOT_REPORT].stream = fdopen(ends[0], "rb");
    rewind_report();
    ASSERT_TRUE(read_report_line());
    const std::int64_t second = next_line_offset();
    ASSERT_TRUE(read_report_line());
    ASSERT_TRUE(read_report_line());
    return_to_offset(second);
    EXPECT_EQ(read_all(3), (std::vector<std::optional<std::string>>{"two\n", "three\n", std::nullopt}));
    EXPECT_FALSE(file_slots[SLOT_REPORT].read_failed);
}
#endif

/* ---------------------------------------------------------- search ---- */

// The ways the heading search can go through the report in this build on
// this processor.
std::vector<ScanPath> scan_paths() {
    std::vector<ScanPath> paths = {ScanPath::line_by_line};
    for (const ScanPath path : {ScanPath::sse2, ScanPath::avx})
        if (path <= widest_scan_path())
            paths.push_back(path);
    return paths;
}

// The ways the skim can go: the scan paths but the line-by-line one. A
// build without SSE2 has a skim too, which passes nothing.
std::vector<ScanPath> skim_paths() {
    std::vector<ScanPath> paths = scan_paths();
    paths.erase(paths.begin());
    return paths.empty() ? std::vector<ScanPath>{ScanPath::sse2} : paths;
}

const char *path_name(ScanPath path) {
    switch (path) {
    case ScanPath::line_by_line: return "line-by-line scan path";
    case ScanPath::sse2: return "SSE2 scan path";
    default: return "AVX scan path";
    }
}

// A search for "X-C.G.", watching for the markers in watched.
struct SearchCase {
    std::string what;
    std::string report;
    int limit;
    Found found;
    int searched;
    std::string line;  // report_line afterwards
    std::vector<const char *> watched{};
};

// count lines of length bytes each, the last of them a newline.
std::string lines_of(std::size_t count, std::size_t length) {
    std::string line(length - 1, 'x');
    line += '\n';
    std::string lines;
    for (std::size_t n = 0; n < count; ++n)
        lines += line;
    return lines;
}

TEST_F(ScanTest, SearchCountsEveryLineReadUpToTheLimit) {
    const std::string long_line = std::string(250, 'x') + "\n";         // two reads
    const std::string straddling = std::string(196, 'x') + "X-C.G.\n";  // split at 199
    // The search looks at 128 bytes at a time from the read position; a read
    // block holds in_block lines of 64 bytes.
    const int in_block = static_cast<int>(REPORT_BLOCK_SIZE / 64);
    const std::string chunk_lines = lines_of(2, 64);
    const std::string block_lines = lines_of(REPORT_BLOCK_SIZE / 64, 64);
    const std::string block_lines_but_one = lines_of(REPORT_BLOCK_SIZE / 64 - 1, 64);
    // A limit that no case reaches, far enough for the skim to run.
    const int unreached = 1'000'000;
    const std::vector<const char *> watch = {"WTMASS", "SUPERELEMENT"};
    std::vector<SearchCase> cases = {
        {"found on the last allowed line", "a\nb\nX-C.G.\n", 3, Found::heading, 2, "X-C.G.\n"},
        {"one line too far", "a\nb\nc\nX-C.G.\n", 3, Found::nothing, 3, "c\n"},
        {"limit reached among short lines", "a\nb\nc\nd\nX-C.G.\n", 3, Found::nothing, 3, "c\n"},
        {"report ends first", "a\nb\n", unreached, Found::nothing, 2, "b\n"},
        {"last line without newline", "a\nzz X-C.G.", unreached, Found::heading, 1, "zz X-C.G."},
        {"a long line counts per read", long_line + "X-C.G.\n", 3, Found::heading, 2, "X-C.G.\n"},
        {"a long line counts per read, too far", long_line + "X-C.G.\n", 2, Found::nothing, 2,
         std::string(51, 'x') + "\n"},
        {"marker split between two reads", straddling + "a\n", unreached, Found::nothing, 3, "a\n"},
        {"marker behind a zero byte", std::string("a\0X-C.G.\nb\n", 11), unreached, Found::nothing, 2, "b\n"},
        {"marker in a CR LF line", "a\r\n X-C.G.\r\n", unreached, Found::heading, 1, " X-C.G.\r\n"},
        {"no lines at all", "", unreached, Found::nothing, 0, ""},
        {"199 bytes with CR LF, then the marker", std::string(197, 'x') + "\r\nX-C.G.\r\n", unreached,
         Found::heading, 1, "X-C.G.\r\n"},
        {"lines that end where 128 bytes end", chunk_lines + "X-C.G.\n", unreached, Found::heading, 2,
         "X-C.G.\n"},
        {"limit reached where 256 empty lines end", std::string(1000, '\n'), 256, Found::nothing, 256, "\n"},
        // After the first line, read, the skim passes 256 lines itself, up to
        // the limit, and must leave the next unread.
        {"the skim reaches the limit", "a\n" + std::string(256, '\n') + "next X-C.G.\n", 257, Found::nothing,
         257, "\n"},
        {"marker across the end of 128 bytes", "ab\n" + std::string(124, 'y') + "X-C.G.\n", unreached,
         Found::heading, 1, std::string(124, 'y') + "X-C.G.\n"},
        {"thousands of empty lines", std::string(5000, '\n') + "X-C.G.\n", unreached, Found::heading, 5000,
         "X-C.G.\n"},
        {"limit reached among empty lines", std::string(300, '\n') + "X-C.G.\n", 200, Found::nothing, 200,
         "\n"},
        {"marker's first and last bytes in other lines", "X\n.....\nX-C.G.\n", unreached, Found::heading, 2,
         "X-C.G.\n"},
        {"zero byte in lines passed over", std::string("a\0b\n", 4) + chunk_lines + "X-C.G.\n", unreached,
         Found::heading, 3, "X-C.G.\n"},
        {"a line of 199 bytes among short ones",
         chunk_lines + std::string(198, 'x') + "\n" + chunk_lines + "X-C.G.\n", unreached, Found::heading, 5,
         "X-C.G.\n"},
        {"a line of 200 bytes among short ones",
         chunk_lines + std::string(199, 'x') + "\n" + chunk_lines + "X-C.G.\n", unreached, Found::heading, 6,
         "X-C.G.\n"},
        {"a line that ends where the block ends", block_lines + "X-C.G.\n", unreached, Found::heading,
         in_block, "X-C.G.\n"},
        {"marker across the end of the block", block_lines_but_one + std::string(61, 'y') + "X-C.G.\n",
         unreached, Found::heading, in_block - 1, std::string(61, 'y') + "X-C.G.\n"},
        {"limit reached at the end of the block", block_lines + "X-C.G.\n", in_block, Found::nothing,
         in_block, std::string(63, 'x') + "\n"},
        {"a long line across the end of the block", block_lines_but_one + std::string(300, 'z') + "X-C.G.\n",
         unreached, Found::heading, in_block, std::string(101, 'z') + "X-C.G.\n"},
        // Watched lines stop the search too, counted; the heading comes first.
        {"a watched line", "a\nb WTMASS\nX-C.G.\n", unreached, Found::watched, 2, "b WTMASS\n", watch},
        {"a watched line that holds the heading", "a\nWTMASS X-C.G.\n", unreached, Found::heading, 1,
         "WTMASS X-C.G.\n", watch},
        {"a watched line on the last allowed line", "a\nb\nWTMASS\n", 3, Found::watched, 3, "WTMASS\n",
         watch},
        {"a watched line one line too far", "a\nb\nc\nSUPERELEMENT\n", 3, Found::nothing, 3, "c\n", watch},
        {"a watched line after a block of lines", block_lines_but_one + "SUPERELEMENT 1\n", unreached,
         Found::watched, in_block, "SUPERELEMENT 1\n", watch},
        {"a watched marker across the end of 128 bytes", "ab\n" + std::string(122, 'y') + "SUPERELEMENT\n",
         unreached, Found::watched, 2, std::string(122, 'y') + "SUPERELEMENT\n", watch},
        {"watched markers' bytes in other lines",
         chunk_lines + "S\nT\nW\nS\n" + chunk_lines + "WTMAS\nX-C.G.\n", unreached, Found::heading, 9,
         "X-C.G.\n", watch},
        {"a watched marker behind a zero byte", std::string("a\0WTMASS\nX-C.G.\n", 16), unreached,
         Found::heading, 1, "X-C.G.\n", watch},
    };
    // Lines about one read long, followed by short ones, begun at every place
    // of the 128 bytes that the search looks at after reading the first line:
    // each is one read up to 199 bytes with its newline, two beyond.
    for (std::size_t offset = 0; offset < 128; ++offset) {
        for (const std::size_t length : {160, 198, 199, 200, 230}) {
            const int before = offset > 0 ? 2 : 1;
            cases.push_back({"a line of " + std::to_string(length) + " bytes " + std::to_string(offset) +
                                 " bytes into the first 128 after the first line",
                             "a\n" + (offset > 0 ? lines_of(1, offset) : "") + lines_of(1, length) +
                                 lines_of(4, 64) + "X-C.G.\n",
                             unreached, Found::heading, before + (length <= LINE_READ_MAX ? 1 : 2) + 4,
                             "X-C.G.\n"});
        }
    }
    for (const ScanPath path : scan_paths()) {
        scan_path = path;
        for (const SearchCase &c : cases) {
            SCOPED_TRACE(c.what + ", " + path_name(path));
            open_report(c.report);
            report_line = {};
            int searched = 0;
            EXPECT_EQ(search_report("X-C.G.", searched, c.limit, c.watched), c.found);
            EXPECT_EQ(searched, c.searched);
            EXPECT_EQ(line_text(), c.line);
            // The next read delivers the line after the one the search
            // stopped at.
            ReportModel model(c.report);
            int model_searched = 0;
            model.search("X-C.G.", model_searched, c.limit, c.watched);
            EXPECT_EQ(next_line_offset(), static_cast<std::int64_t>(model.position()));
            EXPECT_EQ(read_report_line(), model.read());
            EXPECT_EQ(line_text(), model.visible());
        }
    }
}

// Random reports with lines of every length around one read and one block,
// zero bytes, carriage returns and markers at awkward places.
std::string random_report(std::mt19937 &random) {
    const std::string pieces[] = {"X-C.G.",
                                  "X-C.G",
                                  "MODAL EFFECTIVE",
                                  "MODAL EFFECTIVE MASS FRACTION",
                                  "NX",
                                  "1.0E+00 ",
                                  "   ",
                                  "\r",
                                  std::string(1, '\0'),
                                  "M",
                                  "X",
                                  "WTMASS",
                                  "W E I G H T",
                                  "DEGREES OF FREEDOM SET = G",
                                  "W",
                                  "D",
                                  "SUPERELEMENT 0",
                                  "R E A L   E I G E N V A L U E S",
                                  "R"};
    const int piece_count = static_cast<int>(std::size(pieces));
    std::string report;
    const int lines = std::uniform_int_distribution<int>(0, 400)(random);
    for (int line = 0; line < lines; ++line) {
        const int kind = std::uniform_int_distribution<int>(0, 99)(random);
        std::size_t length = kind < 70   ? random() % 140
                             : kind < 90 ? 190 + random() % 20
                             : kind < 99 ? 380 + random() % 30
                                         : 200'000 + random() % 200'000;
        std::string text;
        while (text.size() < length) {
            const int pick = std::uniform_int_distribution<int>(0, piece_count + 29)(random);
            if (pick < piece_count)
                text += pieces[pick];
            else
                text += static_cast<char>('A' + pick);
        }
        // A marker that straddles the end of a read now and then.
        if (kind % 7 == 0 && text.size() > 200)
            text.replace(196, 6, "X-C.G.");
        report += text + (line + 1 < lines || kind % 2 ? "\n" : "");
    }
    return report;
}

// Each search of a run of searches ends where the model's ends, with the
// same count and line, and leaves the report where the model's next read is.
TEST_F(ScanTest, SearchEndsWhereReadingLineByLineEnds) {
    struct Markers {
        const char *heading;
        std::vector<const char *> watched;
    };
    const Markers markers[] = {
        {"X-C.G.", {}},
        {"MODAL EFFECTIVE", {"X-C.G.", "NX"}},
        {"NX", {"M"}},
        {"M", {}},
        {"X-C.G.", {"WTMASS", "W E I G H T", "DEGREES OF FREEDOM SET ="}},
        {"NX", {"X-C.G.", "W E I G H T", "DEGREES OF FREEDOM SET ="}},
    };
    for (const ScanPath path : scan_paths()) {
        scan_path = path;
        std::mt19937 random(20261211);
        for (int round = 0; round < 150; ++round) {
            const std::string report = random_report(random);
            const auto newlines = std::count(report.begin(), report.end(), '\n');
            const int limit =
                round % 3 == 0 ? 1'000'000'000 : 1 + static_cast<int>(random() % (newlines + 1));
            const Markers &m = markers[round % std::size(markers)];
            SCOPED_TRACE("round " + std::to_string(round) + ", " + path_name(path));
            ReportModel model(report);
            open_report(report);
            report_line = {};
            int searched = 0;
            int model_searched = 0;
            for (int search = 0; search < 50; ++search, ++searched, ++model_searched) {
                const Found found = model.search(m.heading, model_searched, limit, m.watched);
                ASSERT_EQ(search_report(m.heading, searched, limit, m.watched), found);
                ASSERT_EQ(searched, model_searched);
                ASSERT_EQ(line_text(), model.visible());
                ASSERT_EQ(next_line_offset(), static_cast<std::int64_t>(model.position()));
                if (found == Found::nothing)
                    break;
            }
        }
    }
}

/* -------------------------------------------------------------- skim ---- */

// A report's bytes as the skim reads them: the range ends where the report
// does, and only MARKER_MAX - 1 bytes follow it (the sanitizer build reports
// a read beyond); they hold what would complete a marker.
class SkimmedReport {
public:
    SkimmedReport(const std::string &report, const std::vector<std::string_view> &markers)
        : report_(report), markers_(markers), bytes_(report.size() + MARKER_MAX - 1, markers.front().back()) {
        std::copy(report.begin(), report.end(), bytes_.begin());
    }

    // What one skim from `from` passed, checked against the contract skim.h
    // states: whole lines as reading them delivers them, none longer than a
    // read or holding a marker, at most max_lines.
    Skimmed expect_skim_within_contract(std::size_t from, int max_lines, ScanPath path) const {
        const Skimmed passed =
            skim_lines(bytes_.data() + from, bytes_.data() + report_.size(), markers_, max_lines, path);
        EXPECT_GE(passed.lines, 0);
        EXPECT_LE(passed.lines, std::max(max_lines, 0));
        ReportModel model(report_);
        model.move_to(from);
        for (int line = 0; line < passed.lines; ++line) {
            EXPECT_TRUE(model.read());
            EXPECT_TRUE(model.line().ends_with('\n'))
                << "passed a line longer than one read: " << model.line();
            for (const std::string_view marker : markers_)
                EXPECT_FALSE(model.has(marker)) << "passed a line holding " << marker << ": " << model.line();
        }
        EXPECT_EQ(passed.bytes, model.position() - from) << "bytes of " << passed.lines << " whole lines";
        return passed;
    }

private:
    const std::string &report_;
    const std::vector<std::string_view> &markers_;
    std::vector<char> bytes_;
};

// From the start of every line of random reports, with each set of markers
// and limits below and above the lines there are.
TEST(Skim, PassesOnlyWholeLinesWithoutAMarker) {
    const std::vector<std::vector<std::string_view>> marker_sets = {
        {"X-C.G."},
        {"R E A L   E I G E N V A L U E S", "SUPERELEMENT"},
        {"X-C.G.", "WTMASS", "W E I G H T", "DEGREES OF FREEDOM SET ="},
        {"M", "NX"},
        {std::string_view("MODAL EFFECTIVE MASS FRACTION MODAL EFFECTIVE MASS FRACTION 1234")},
        {"PAGE", "X-C.G.", "W E I G H T", "DEGREES OF FREEDOM SET ="},  // four key bytes
    };
    std::mt19937 random(20261212);
    for (int round = 0; round < 40; ++round) {
        const std::string report = random_report(random);
        const std::vector<std::string_view> &markers = marker_sets[round % marker_sets.size()];
        SCOPED_TRACE("round " + std::to_string(round));
        const SkimmedReport skimmed(report, markers);
        ReportModel model(report);
        for (std::size_t from = 0; !model.at_end(); model.read(), from = model.position())
            for (const int max_lines : {0, 1, 127, 128, 300, 1'000'000})
                for (const ScanPath path : skim_paths())
                    skimmed.expect_skim_within_contract(from, max_lines, path);
    }
}

TEST(Skim, StopsAtMarkersAndLongLinesAndTheLimit) {
    const std::string line = std::string(63, 'x') + "\n";
    std::string lines;
    for (int n = 0; n < 64; ++n)
        lines += line;
    struct Case {
        std::string what, report;
        std::vector<std::string_view> markers;
        int max_lines;
    };
    // The longest marker, its first byte the last in the range.
    const std::string longest(MARKER_MAX, 'Q');
    const std::vector<Case> cases = {
        {"a marker at the end of the range", lines + std::string(127, '.') + "Q", {longest}, 1'000'000},
        {"the second of two markers", lines + "   WTMASS\n" + lines, {"X-C.G.", "WTMASS"}, 1'000'000},
        // The heading's R is SUPERELEMENT's key byte too.
        {"a marker whose key byte is not its first",
         lines + "   SUPERELEMENT 0\n" + lines,
         {"R E A L   E I G E N V A L U E S", "SUPERELEMENT"},
         1'000'000},
        {"a key byte without the rest of its marker",
         lines + "   SUPER ELEMENT\n" + lines,
         {"R E A L   E I G E N V A L U E S", "SUPERELEMENT"},
         1'000'000},
        {"a line of 199 bytes", lines + std::string(198, 'y') + "\n" + lines, {"X-C.G."}, 1'000'000},
        {"a line of 200 bytes", lines + std::string(199, 'y') + "\n" + lines, {"X-C.G."}, 1'000'000},
        {"a limit", lines + lines, {"X-C.G."}, 300},
        {"empty lines up to a limit", std::string(1000, '\n'), {"X-C.G."}, 256},
    };
    for (const Case &c : cases) {
        for (const ScanPath path : skim_paths()) {
            SCOPED_TRACE(c.what + ", " + path_name(path));
            const Skimmed passed =
                SkimmedReport(c.report, c.markers).expect_skim_within_contract(0, c.max_lines, path);
            // It may stop early, but it passes most of 64 lines of 64 bytes.
            if (widest_scan_path() != ScanPath::line_by_line) {
                EXPECT_GE(passed.lines, std::min(c.max_lines, 64) - 4);
            }
        }
    }
}

// Only the sanitizer build, which keeps assertions, can check this.
#ifndef NDEBUG
TEST(Skim, MarkersOutsideTheContractAreRefused) {
    const std::string report(256, '\n');
    const std::string too_long(MARKER_MAX + 1, 'Q');
    const std::vector<std::vector<std::string_view>> refused = {
        {}, {""}, {"X-C.G.", "a\nb"}, {too_long}, {"A", "B", "C", "D", "E"}};
    for (const std::vector<std::string_view> &markers : refused)
        EXPECT_DEATH(skim_lines(report.data(), report.data(), markers, 10, ScanPath::sse2), "markers_fit");
}
#endif

/* ------------------------------------------ tables over their pages ---- */

// A table over pages, as a line at a time reads it: modes 1 and 2, a page
// header, the next page's subcase and column headings (in lines of 130
// bytes, as the solver prints them), modes 3 and 4 (the second with leading
// zeros), a page header, a page of another table (mode 1 again, then a total
// row), and a page header as the last line.
std::string paged_table(const std::string &end) {
    const std::string header = "1    MODEL A          NX NASTRAN  5/ 5/15   PAGE    12" + end;
    const std::string blank_line(131, ' ');
    const std::string subcase_line = "0" + std::string(120, ' ') + "SUBCASE 1";
    return "      1    1.0E+00    1.0E+00" + end + "      2    2.0E+00    2.0E+00" + end + header +
           blank_line + end + subcase_line + end + " " + end + "   MODE    FREQUENCY" +
           std::string(100, ' ') + end + "    NO." + end + "      3    3.0E+00    3.0E+00" + end +
           "   0004    4.0E+00    4.0E+00" + end + end + header + "  MODE" + end + "      1    1.0E+00" +
           end + "   TOTAL    5.0E+00" + end + header;
}

// Filler lines that put the report's first page header `before` bytes
// before the end of the first read-ahead block (after it, when negative).
std::string filler_before_header(const std::string &table, std::ptrdiff_t before) {
    const auto size = static_cast<std::ptrdiff_t>(REPORT_BLOCK_SIZE) - before -
                      static_cast<std::ptrdiff_t>(table.find("1    MODEL"));
    std::string filler;
    while (static_cast<std::ptrdiff_t>(filler.size()) + 64 <= size)
        filler += std::string(63, '.') + "\n";
    if (static_cast<std::ptrdiff_t>(filler.size()) < size)
        filler += std::string(static_cast<std::size_t>(size) - filler.size() - 1, '-') + "\n";
    return filler;
}

// Every step of reading the table, with and without all pages and with
// totals going on or not, as the model reads it, wherever the page headers
// and the lines looked at past them stand against the block's end.
TEST_F(ScanTest, TableOverPagesIsReadAsTheModelReadsIt) {
    for (const std::string end : {"\n", "\r\n"}) {
        const std::string table = paged_table(end);
        for (const std::ptrdiff_t before : {3200, 2985, 2900, 700, 500, 400, 120, 40, 1, 0, -1, -60}) {
            const std::string report = filler_before_header(table, before) + table;
            for (const bool pages : {false, true}) {
                for (const bool totals : {false, true}) {
                    SCOPED_TRACE(std::to_string(before) + (end.size() == 2 ? " CR LF" : " LF") +
                                 (pages ? ", all pages" : "") + (totals ? ", totals go on" : ""));
                    open_report(report);
                    all_pages = pages;
                    ReportModel model(report);
                    while (model.position() < report.size() - table.size() && model.read())
                        read_report_line();
                    TablePages scanned{.left_out = "", .totals_go_on = totals};
                    ReportModel::Table modelled{.totals_go_on = totals};
                    for (int step = 0; step < 16; ++step) {
                        SCOPED_TRACE("step " + std::to_string(step));
                        ASSERT_EQ(read_table_line(scanned), model.table_line(modelled, pages));
                        EXPECT_EQ(line_text(), std::string(model.visible()));
                        EXPECT_EQ(next_line_offset(), static_cast<std::int64_t>(model.position()));
                        EXPECT_EQ(scanned.last_mode, modelled.last_mode);
                        EXPECT_EQ(scanned.more_pages, modelled.more_pages);
                    }
                    all_pages = false;
                }
            }
        }
    }
}

/* ------------------------------------------------------- marker test ---- */

struct MarkerCase {
    const char *line;
    const char *marker;
    bool found;
};

TEST_F(ScanTest, MarkerIsAnExactSubstring) {
    const MarkerCase cases[] = {
        {"1  TITLE  NX NASTRAN  PAGE 3\n", "NX", true},
        {"LYNX\n", "NX", true},
        {"nx nastran\n", "NX", false},
        {"N X\n", "NX", false},
        {"   R E A L   E I G E N V A L U E S\r\n", "R E A L   E I G E N V A L U E S", true},
        {"   R E A L  E I G E N V A L U E S\n", "R E A L   E I G E N V A L U E S", false},
        {"   R E A L    E I G E N V A L U E S\n", "R E A L   E I G E N V A L U E S", false},
        {"MASS X-C.G. Y-C.G.\n", "X-C.G.", true},
        {"MASS X-C.G Y-C.G\n", "X-C.G.", false},
        {"", "NX", false},
    };
    for (const MarkerCase &c : cases) {
        set_line(c.line);
        EXPECT_EQ(line_has(c.marker), c.found) << c.line << " / " << c.marker;
    }
}

// A page header holds "NX" or "SIMCENTER" anywhere, or begins with the page
// feed "1" and holds "PAGE".
TEST_F(ScanTest, PageHeaderIsTheSolversNameOrAPageFeedWithPage) {
    const struct {
        const char *line;
        bool header;
    } cases[] = {
        {"1    MODEL A   NX NASTRAN  5/ 5/15   PAGE    12\n", true},
        {"     SIMCENTER NASTRAN 2306\n", true},
        {"   LYNX\n", true},
        {"1    MSC Nastran 12/ 1/17   PAGE     1\n", true},
        {"1PAGE\n", true},
        {"   SEE PAGE 3\n", false},
        {" 1  PAGE 3\n", false},
        {"1    MODEL A    MAY 5, 2021\n", false},
        {"1    simcenter nastran   page 2\n", false},
        {"     SIMCENTE R\n", false},
        {"", false},
    };
    for (const auto &c : cases) {
        set_line(c.line);
        EXPECT_EQ(line_has_page_header(), c.header) << c.line;
    }
}

/* ---------------------------------------------------------- parsing ---- */

TEST_F(ScanTest, WordsFillOnlyTheFieldsTheLineReaches) {
    for (int field = 0; field < WORD_COUNT; ++field)
        report_words[field] = word("old");
    set_line("  MODE\t7 \r\n");
    EXPECT_EQ(parse_report_words(5), 2);
    EXPECT_STREQ(report_words[0].data(), "MODE");
    EXPECT_STREQ(report_words[1].data(), "7");
    for (int field = 2; field < WORD_COUNT; ++field)
        EXPECT_STREQ(report_words[field].data(), "old");
}

TEST_F(ScanTest, WordsAreSplitAtEveryKindOfWhiteSpace) {
    set_line("a\tb\vc\fd\re\nf g");
    EXPECT_EQ(parse_report_words(7), 7);
    const char *expected[] = {"a", "b", "c", "d", "e", "f", "g"};
    for (int field = 0; field < WORD_COUNT; ++field)
        EXPECT_STREQ(report_words[field].data(), expected[field]);
}

TEST_F(ScanTest, LongWordKeepsItsFirst19CharactersAndIsConsumedWhole) {
    set_line("ABCDEFGHIJKLMNOPQRSTUVWXYZ next\n");
    EXPECT_EQ(parse_report_words(2), 2);
    EXPECT_STREQ(report_words[0].data(), "ABCDEFGHIJKLMNOPQRS");
    EXPECT_STREQ(report_words[1].data(), "next");
}

TEST_F(ScanTest, ParseOfALineWithNoWordsChangesNothing) {
    report_words[0] = word("kept");
    for (const char *line : {"", "\r\n", "   \t  \n"}) {
        set_line(line);
        EXPECT_EQ(parse_report_words(5), 0);
        EXPECT_STREQ(report_words[0].data(), "kept");
    }
}

struct IntCase {
    const char *line;
    int filled;
    int value;
};

TEST_F(ScanTest, WholeNumbersClampTo32Bits) {
    const IntCase cases[] = {
        {"42", 1, 42},
        {"  +7 ", 1, 7},
        {"-13x", 1, -13},
        {"007", 1, 7},
        {"2147483647", 1, INT_MAX},
        {"2147483648", 1, INT_MAX},
        {"99999999999999999999999", 1, INT_MAX},
        {"-2147483648", 1, INT_MIN},
        {"-99999999999999999999999", 1, INT_MIN},
        {"1.5", 1, 1},
        {"MODE 1", 0, -1},
        {"+ 1", 0, -1},
        {"-", 0, -1},
        {"", 0, -1},
    };
    for (const IntCase &c : cases) {
        set_line(c.line);
        int value = -1;
        EXPECT_EQ(parse_report_line({&value}), c.filled) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
}

struct RealCase {
    const char *line;
    double value;       // -1 when the conversion fails and keeps the held value
    const char *after;  // the next word the parse finds ("-" when it stopped)
};

TEST_F(ScanTest, RealsTakeDecimalNumbersWithAnEExponent) {
    const RealCase cases[] = {
        {"1.5E+02 w", 150.0, "w"}, {"-2.5e-1 w", -0.25, "w"}, {"+3 w", 3.0, "w"},     {".5 w", 0.5, "w"},
        {"5. w", 5.0, "w"},        {"-.5E1 w", -5.0, "w"},    {"1.5E+ w", 1.5, "E+"}, {"1.5E w", 1.5, "E"},
        {"2E5x", 200000.0, "x"},   {"1.5D+02", 1.5, "D+02"},  {"1.2.3", 1.2, ".3"},   {"0x10", 0.0, "x10"},
        {". w", -1, "-"},          {"- w", -1, "-"},          {"E+02", -1, "-"},      {"inf", -1, "-"},
        {"NAN", -1, "-"},
    };
    for (const RealCase &c : cases) {
        set_line(c.line);
        double value = -1;
        WordField next = word("-");
        parse_report_line({&value, &next});
        EXPECT_EQ(value, c.value) << c.line;
        EXPECT_STREQ(next.data(), c.after) << c.line;
    }
}

TEST_F(ScanTest, ParseStopsAtTheFirstFailureAndKeepsTheRest) {
    set_line("    3   1.25E+00  7.0E-01  oops  9.0E+00\n");
    int mode = -1;
    double values[4] = {-1, -1, -1, -1};
    EXPECT_EQ(parse_report_line({&mode, &values[0], &values[1], &values[2], &values[3]}), 3);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(values[0], 1.25);
    EXPECT_EQ(values[1], 0.7);
    EXPECT_EQ(values[2], -1);
    EXPECT_EQ(values[3], -1);

    set_line("TOTAL 1.0E+00\n");
    mode = -1;
    EXPECT_EQ(parse_report_line({&mode, &values[0]}), 0) << "a word of letters fails a whole number";
    EXPECT_EQ(mode, -1);
}

TEST_F(ScanTest, ClearEmptiesEveryWordField) {
    for (int field = 0; field < WORD_COUNT; ++field)
        report_words[field] = word("stale");
    clear_report_words();
    for (int field = 0; field < WORD_COUNT; ++field)
        EXPECT_STREQ(report_words[field].data(), "");
}

/* ---------------------------------------------- word-to-number ---- */

struct NumberCase {
    const char *word;
    double value;
};

struct LeadingNumberCase {
    const char *word;
    std::optional<double> value;
};

TEST_F(ScanTest, LeadingNumberNeedsADigit) {
    const LeadingNumberCase cases[] = {
        {".00259", 0.00259},
        {"2.59D-3", 0.00259},
        {"+.5e1", 5.0},
        {"1.0", 1.0},
        {"1.-3", 1.0},
        {"7E", 7.0},
        {"12abc", 12.0},
        {"0x10", 0.0},
        {"-0", 0.0},
        {"", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"+.E5", std::nullopt},
        {"E+02", std::nullopt},
        {"abc", std::nullopt},
        {"0.000000000000000000000000000001", 1e-30},
    };
    for (const LeadingNumberCase &c : cases)
        EXPECT_EQ(leading_number(c.word), c.value) << c.word;
}

TEST_F(ScanTest, WordToNumberReadsTheNumberAWordBeginsWith) {
    const NumberCase cases[] = {
        {"2.5E+01", 25.0}, {"1.5D+02", 150.0}, {"1.5d2", 150.0}, {"-4.0D-01", -0.4},
        {"12abc", 12.0},   {"-7", -7.0},       {"+3.", 3.0},     {".5", 0.5},
        {"1e", 1.0},       {"1E+", 1.0},       {"2D", 2.0},      {"", 0.0},
        {"abc", 0.0},      {"INF", 0.0},       {"NAN", 0.0},     {"0x1p3", 0.0},
        {"-", 0.0},        {".", 0.0},         {"1.0E+00", 1.0}, {"7.181204E+03", 7181.204},
    };
    for (const NumberCase &c : cases)
        EXPECT_EQ(word_to_number(word(c.word)), c.value) << c.word;
}

}  // namespace
