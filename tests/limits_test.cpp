// Limits at scale: heading searches on exactly their last allowed line and one
// line later, in reports of millions of lines, and the table line bound
// counted in pieces of long lines. Each report is generated here and the
// console and all seven output files are compared byte for byte with what
// the passes must print and write.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/report_sections.h"

namespace fs = std::filesystem;

namespace {

/* ------------------------------------------------- report writer ---- */

// Writes a report in large blocks; the report is complete when the writer goes.
class ReportWriter {
public:
    explicit ReportWriter(const fs::path &file) : out_(file, std::ios::binary) {
        if (!out_)
            throw std::runtime_error("cannot create " + file.string());
    }

    void add(const std::string &bytes) {
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // count copies of text, written a megabyte or so at a time.
    void repeat(const std::string &text, long count) {
        const long per_chunk = std::max<long>(1, (1L << 20) / static_cast<long>(text.size()));
        std::string chunk;
        for (long n = 0; n < std::min(per_chunk, count); ++n)
            chunk += text;
        for (; count >= per_chunk; count -= per_chunk)
            add(chunk);
        add(chunk.substr(0, static_cast<std::size_t>(count) * text.size()));
    }

private:
    std::ofstream out_;
};

/* --------------------------------------------------------- fillers ---- */

// Lines of the mixed filler, none holding a marker. A report line is at most
// 199 bytes, its line end included, so the unit is read as
//   "x\r\n"                      1 report line
//   250 x "y", "\n"              2: 199 bytes, then 51 and the newline
//   198 x "z", "\r\n"            2: 198 and the CR, then the newline alone
//   199 x "w", "\n"              2: 199 bytes, then the newline alone
//   198 x "v", "\n"              1: exactly 199 bytes
//   1000 x "u", "\r\n"           6: five of 199 bytes, then 5, CR and newline
const std::string MIXED_UNIT = "x\r\n" + std::string(250, 'y') + "\n" + std::string(198, 'z') + "\r\n" +
                               std::string(199, 'w') + "\n" + std::string(198, 'v') + "\n" +
                               std::string(1000, 'u') + "\r\n";
constexpr long MIXED_UNIT_LINES = 14;
constexpr long MIXED_UNITS = 4000;

// Exactly count report lines without a marker: short lines; mixed, a block of
// long and CR LF lines at either end of them, the last one right before
// whatever follows.
void add_filler(ReportWriter &report, long count, bool mixed) {
    const long units = mixed ? std::min(MIXED_UNITS, count / (4 * MIXED_UNIT_LINES)) : 0;
    report.repeat(MIXED_UNIT, units);
    report.repeat("x\n", count - 2 * units * MIXED_UNIT_LINES);
    report.repeat(MIXED_UNIT, units);
}

struct LimitCase {
    const char *what;
    bool mixed;     // long and CR LF lines among the filler
    long position;  // the search iteration that reads the heading line
    bool found;
};

std::vector<LimitCase> limit_cases(long limit) {
    return {
        {"on the last allowed search line", false, limit, true},
        {"one search line too far", false, limit + 1, false},
        {"on the last allowed search line, after long and CR LF lines", true, limit, true},
        {"one search line too far, after long and CR LF lines", true, limit + 1, false},
    };
}

/* --------------------------------------------------- heading limits ---- */

// A heading whose next line has no CYCLES takes one search iteration for two
// report lines: the line after it is read without being counted; so are the
// residual-vector note and the line after it, three lines in one iteration.
// A line naming a superelement is an ordinary search line.
TEST(SearchLimits, EigenvalueHeadingWithin10000000SearchLines) {
    const std::string lone_heading = "  R E A L   E I G E N V A L U E S   (NO CYCLES)\n";
    const std::string noted_heading = "  R E A L   E I G E N V A L U E S   (NOTE, NO CYCLES)\n";
    const std::string note = "     (BEFORE AUGMENTATION OF RESIDUAL VECTORS)\n";
    const std::string lone_next = "   RADIANS ONLY\n";
    constexpr long LIMIT = 10'000'000;
    constexpr long BEFORE_LONE = 5'000'000;
    for (const LimitCase &c : limit_cases(LIMIT)) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        {
            ReportWriter report(dir.path() / REPORT_NAME);
            add_filler(report, BEFORE_LONE, c.mixed);
            report.add(lone_heading + lone_next + noted_heading + note + lone_next + RESIDUAL_NAME);
            add_filler(report, c.position - 4 - BEFORE_LONE, c.mixed);
            report.add(EIGEN_TABLE);
        }
        const std::string echoes = heading_echo(lone_heading) + heading_echo(noted_heading);
        expect_run(dir, c.found ? PassOutputs{.fn_console = echoes + EIGEN_CONSOLE, .fn = EIGEN_FN}
                                : PassOutputs{.fn_console = echoes});
    }
}

// A component's table is taken when the search for the residual structure's
// ends at the limit. Its heading takes one search iteration, and the search
// goes on with the line after its "CYCLES" line.
TEST(SearchLimits, ComponentTableWhenTheResidualsIsBeyond10000000SearchLines) {
    for (const LimitCase &c : limit_cases(10'000'000)) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        {
            ReportWriter report(dir.path() / REPORT_NAME);
            report.add(COMPONENT_NAME + EIGEN_TABLE_2);
            add_filler(report, c.position - 7, c.mixed);
            report.add(RESIDUAL_NAME + EIGEN_TABLE);
        }
        const std::string echo = heading_echo(EIGEN_HEADING);
        expect_run(dir, c.found
                            ? PassOutputs{.fn_console = echo + EIGEN_CONSOLE, .fn = EIGEN_FN}
                            : PassOutputs{.fn_console = echo + EIGEN_ROW_2_CONSOLE, .fn = EIGEN_ROW_2_FN});
    }
}

// The participation factor search counts from the line after the one that
// ended the eigenvalue table.
TEST(SearchLimits, ParticipationFactorHeadingWithin1000000SearchLines) {
    for (const LimitCase &c : limit_cases(1'000'000)) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        {
            ReportWriter report(dir.path() / REPORT_NAME);
            report.add(EIGEN_TABLE);
            add_filler(report, c.position - 1, c.mixed);
            report.add(PF_TABLE);
        }
        PassOutputs expected{.fn_console = EIGEN_CONSOLE, .fn = EIGEN_FN};
        if (c.found) {
            expected.pf_console = PF_CONSOLE;
            expected.pf = PF_OUT;
        }
        expect_run(dir, expected);
    }
}

// The effective mass fraction heading, printed before the mass table, is an
// ordinary search line.
TEST(SearchLimits, EffectiveMassHeadingWithin10000000SearchLines) {
    constexpr long BEFORE_FRACTION = 5'000'000;
    for (const LimitCase &c : limit_cases(10'000'000)) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        {
            ReportWriter report(dir.path() / REPORT_NAME);
            add_filler(report, BEFORE_FRACTION, c.mixed);
            report.add(FRACTION_HEADING);
            add_filler(report, c.position - 2 - BEFORE_FRACTION, c.mixed);
            report.add(MEM_TABLE);
        }
        expect_run(dir, c.found
                            ? PassOutputs{.mem_console = MEM_CONSOLE, .mem = MEM_OUT, .fn_mem_386 = MEM_386}
                            : PassOutputs{});
    }
}

// The lines the pass watches for are ordinary search lines, and so is the
// "X-C.G." line of a weight check that is passed over: six lines here.
TEST(SearchLimits, MassMarkerWithin2000000SearchLines) {
    const std::string watched_lines =
        "PARAM,WTMASS,1.0\n" + WEIGHT_CHECK_TITLE + set_line("J") + OTHER_MASS_BLOCK;
    for (const LimitCase &c : limit_cases(2'000'000)) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        {
            ReportWriter report(dir.path() / REPORT_NAME);
            report.add(watched_lines);
            add_filler(report, c.position - 7, c.mixed);
            report.add(MASS_BLOCK);
        }
        expect_run(dir,
                   c.found ? PassOutputs{.mass_console = MASS_CONSOLE, .mass = MASS_OUT} : PassOutputs{});
    }
}

/* ------------------------------------------------------ table bound ---- */

// A table's 501st line is its last, whether its lines are whole or pieces
// of longer ones; a row split at that bound is parsed from its first piece.
TEST(TableBound, TablesEndAfterTheir501stLineCountedInPieces) {
    enum class Table { participation_factors, effective_mass };
    struct Case {
        const char *what;
        Table table;
        TableLines first_500;
        std::string rest;      // the report after the first 500 table lines
        std::string line_501;  // the 501st table line as read
    };
    const Case cases[] = {
        {"participation factors: 502 short lines", Table::participation_factors, short_table_lines(500),
         short_table_line(501) + short_table_line(502), short_table_line(501)},
        {"participation factors: 250 long lines, then the 501st", Table::participation_factors,
         long_table_lines(250), short_table_line(501) + short_table_line(502), short_table_line(501)},
        {"participation factors: 500 short lines, then a long one", Table::participation_factors,
         short_table_lines(500), SPLIT_ROW_501, SPLIT_ROW_501_FIRST},
        {"effective mass: 500 short lines, then rows 501 and 502", Table::effective_mass,
         short_table_lines(500), MEM_ROW_501 + MEM_ROW_502, MEM_ROW_501},
        {"effective mass: 250 long lines, then rows 501 and 502", Table::effective_mass,
         long_table_lines(250), MEM_ROW_501 + MEM_ROW_502, MEM_ROW_501},
        {"effective mass: 500 short lines, then a long row", Table::effective_mass, short_table_lines(500),
         SPLIT_ROW_501, SPLIT_ROW_501_FIRST},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> read = c.first_500.pieces;
        read.push_back(c.line_501);
        if (c.table == Table::participation_factors) {
            PassOutputs expected{.fn_console = EIGEN_CONSOLE,
                                 .fn = EIGEN_FN,
                                 .pf_console = echoed(PF_HEADING),
                                 .pf = copied(PF_HEADING)};
            for (const std::string &line : read) {
                expected.pf_console += echoed(line);
                expected.pf += copied(line);
            }
            expect_run(EIGEN_TABLE + PF_HEADING + PF_SKIPPED + c.first_500.report + c.rest + PAGE, expected);
        } else {
            PassOutputs expected{
                .mem_console = MEM_CONSOLE, .mem = MEM_HEAD_OUT, .fn_mem_386 = MEM_ROW_501_386};
            for (const std::string &line : read)
                expected.mem += copied(line);
            expect_run(MEM_HEAD_LINES + c.first_500.report + c.rest + PAGE, expected);
        }
    }
}

}  // namespace
