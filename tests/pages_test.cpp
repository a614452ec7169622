// Tables over several pages, end to end: each report is run without and with
// --all-pages. Without, a table ends at its first page header as it always
// has, with a note on standard error when it goes on past it; with, it is
// read on past every page header that the next page's column headings and
// mode numbers show it goes on over.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/report_sections.h"

namespace {

using LineEnd = std::string (*)(const std::string &);
const LineEnd lf = [](const std::string &lines) { return lines; };

const RunSetup ALL_PAGES{.run = {.command = {F06MODES, "--all-pages"}}};

// What the passes must give for the report with this line end.
using Expected = std::function<PassOutputs(LineEnd)>;

// Runs the report with each line end, without and with --all-pages.
void expect_runs(const std::string &report, const Expected &first_page, const Expected &all_pages) {
    for (const LineEnd end : {lf, &crlf}) {
        SCOPED_TRACE(end == lf ? "LF" : "CR LF");
        {
            SCOPED_TRACE("without --all-pages");
            expect_run(end(report), first_page(end));
        }
        {
            SCOPED_TRACE("with --all-pages");
            expect_run(end(report), all_pages(end), ALL_PAGES);
        }
    }
}

/* ------------------------------------------------- eigenvalue table ---- */

std::vector<std::string> operator+(std::vector<std::string> modes, const std::vector<std::string> &more) {
    modes.insert(modes.end(), more.begin(), more.end());
    return modes;
}

std::string eigen_rows(const std::vector<std::string> &modes) {
    std::string rows;
    for (const std::string &mode : modes)
        rows += eigen_row(mode);
    return rows;
}

// What the pass prints and writes for these mode rows.
PassOutputs fn_of(LineEnd end, const std::vector<std::string> &modes) {
    PassOutputs expected{.fn_console = heading_echo(end(EIGEN_HEADING))};
    for (const std::string &mode : modes) {
        expected.fn_console += fn_console_line(mode, frequency_field(mode));
        expected.fn += fn_line(mode, frequency_field(mode));
    }
    return expected;
}

const std::string FIRST_PAGE = EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS + eigen_rows({"1", "2"});

struct EigenCase {
    const char *what;
    std::string report;
    std::vector<std::string> more_modes;  // what --all-pages adds to modes 1 and 2
    bool goes_on;                         // past the first page header: the note without --all-pages
};

std::vector<EigenCase> eigen_cases() {
    const std::string blank_lines_11(11, '\n');
    return {
        {"two pages", FIRST_PAGE + EIGEN_NEXT_PAGE + eigen_rows({"3", "4"}) + PAGE, {"3", "4"}, true},
        {"three pages",
         FIRST_PAGE + EIGEN_NEXT_PAGE + eigen_rows({"3", "4"}) + EIGEN_NEXT_PAGE + eigen_rows({"5", "6"}) +
             PAGE,
         {"3", "4", "5", "6"},
         true},
        {"mode 1 again: another table",
         FIRST_PAGE + EIGEN_NEXT_PAGE + eigen_rows({"1", "2"}) + PAGE,
         {},
         false},
        {"another superelement's table",
         FIRST_PAGE + PAGE_TOP + COMPONENT_NAME + EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS +
             eigen_rows({"1"}) + PAGE,
         {},
         false},
        {"other output without the MODE headings, its first row numbered 3",
         FIRST_PAGE + PAGE_TOP + "     F O R C E S   O F   S I N G L E - P O I N T   C O N S T R A I N T\n" +
             "      POINT ID.   TYPE          T1             T2             T3\n" +
             "             3      G      1.000000E+00   0.0            0.0\n" + PAGE,
         {},
         false},
        {"a subtitle of a digit and E- above the headings is passed over",
         FIRST_PAGE + PAGE + "\n" + "0 ONE-DOF SPRING/MASS  K = 2.5E-01\n" + " \n" + EIGEN_HEADING +
             EIGEN_COLUMNS + EIGEN_UNITS + eigen_rows({"3", "4"}) + PAGE,
         {"3", "4"},
         true},
        {"a subtitle that reads as mode 3 above another table's headings",
         FIRST_PAGE + PAGE + "\n" + "3 SPRINGS  K = 1.0E-03\n" + EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS +
             eigen_rows({"1"}) + PAGE,
         {},
         false},
        {"a title holding MODES above a subtitle that reads as mode 3: the headings are MODE's line only",
         FIRST_PAGE + PAGE + "\n" + " NORMAL MODES OF THE WING\n" + "3 SPRINGS  K = 1.0E-03\n" +
             EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS + eigen_rows({"1"}) + PAGE,
         {},
         false},
        {"a page whose first row is a total ends the eigenvalue table",
         FIRST_PAGE + EIGEN_NEXT_PAGE + MEM_TOTAL + PAGE,
         {},
         false},
        {"the next mode row 15 lines after the header",
         FIRST_PAGE + PAGE + blank_lines_11 + EIGEN_COLUMNS + EIGEN_UNITS + " \n" + eigen_rows({"3"}) + PAGE,
         {"3"},
         true},
        {"the next mode row 16 lines after the header",
         FIRST_PAGE + PAGE + blank_lines_11 + "\n" + EIGEN_COLUMNS + EIGEN_UNITS + " \n" + eigen_rows({"3"}) +
             PAGE,
         {},
         false},
        {"the report ends inside the look", FIRST_PAGE + PAGE_TOP + EIGEN_HEADING + EIGEN_COLUMNS, {}, false},
        {"the page header is the report's last line", FIRST_PAGE + PAGE, {}, false},
        {"a MAX line on the second page ends the table",
         FIRST_PAGE + EIGEN_NEXT_PAGE + eigen_rows({"3", "4"}) + "   MAX. DEVIATION 0.0\n" +
             eigen_rows({"5"}) + PAGE,
         {"3", "4"},
         true},
        {"a page header whose title holds MAX",
         FIRST_PAGE + "1    MAXIMUM LOAD MODEL       MAY 5, 2021  NX NASTRAN  5/ 5/15   PAGE    13\n" + "\n" +
             SUBCASE_LINE + " \n" + EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS + eigen_rows({"3"}) + PAGE,
         {"3"},
         true},
        {"the next page's row holds MAX: taken, and it ends the table",
         FIRST_PAGE + EIGEN_NEXT_PAGE + without_newline(eigen_row("3")) + "  MAX\n" + eigen_rows({"4"}) +
             PAGE,
         {},
         true},
        {"another number", FIRST_PAGE + EIGEN_NEXT_PAGE + eigen_rows({"4", "5"}) + PAGE, {}, false},
        {"a mode number with leading zeros",
         FIRST_PAGE + EIGEN_NEXT_PAGE + eigen_rows({"0003", "4"}) + PAGE,
         {"0003", "4"},
         true},
        {"a first word of ten digits is no mode row",
         FIRST_PAGE + EIGEN_NEXT_PAGE + eigen_rows({"0000000003", "3"}) + PAGE,
         {"3"},
         true},
    };
}

TEST(TablePages, EigenvalueTable) {
    for (const EigenCase &c : eigen_cases()) {
        SCOPED_TRACE(c.what);
        expect_runs(
            c.report,
            [&c](LineEnd end) {
                PassOutputs expected = fn_of(end, {"1", "2"});
                expected.errors = c.goes_on ? FN_PAGES_NOTE : "";
                return expected;
            },
            [&c](LineEnd end) {
                return fn_of(end, std::vector<std::string>{"1", "2"} + c.more_modes);
            });
    }
}

// A table that took no mode row before its page header does not go on.
TEST(TablePages, TableWithoutAModeRowEndsAtItsPageHeader) {
    const std::string report =
        EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS + EIGEN_NEXT_PAGE + eigen_rows({"1"}) + PAGE;
    expect_runs(
        report, [](LineEnd end) { return fn_of(end, {}); }, [](LineEnd end) { return fn_of(end, {}); });
}

/* ------------------------------------ participation factor table ---- */

// The factor table of these modes, after a table of mode 1 (the eigenvalue
// table, which does not go on: the factor table's rows start at 1 again).
PassOutputs pf_of(LineEnd end, int last_mode) {
    PassOutputs expected = fn_of(end, {"1"});
    expected.pf_console = echoed(end(PF_HEADING));
    expected.pf = copied(end(PF_HEADING));
    for (int mode = 1; mode <= last_mode; ++mode) {
        expected.pf_console += echoed(end(pf_row(mode)));
        expected.pf += copied(end(pf_row(mode)));
    }
    return expected;
}

TEST(TablePages, ParticipationFactorTable) {
    struct Case {
        const char *what;
        int modes, per_page;
    };
    // 600 rows take more than the 501 lines a table reads on its first page.
    for (const Case &c : {Case{"two pages", 4, 2}, Case{"600 rows over 12 pages", 600, 50}}) {
        SCOPED_TRACE(c.what);
        const std::string report = EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS + eigen_rows({"1"}) + PAGE +
                                   PF_HEADING + PF_SKIPPED +
                                   paged_rows(pf_row, 1, c.modes, c.per_page, PF_NEXT_PAGE) + PAGE;
        expect_runs(
            report,
            [&c](LineEnd end) {
                PassOutputs expected = pf_of(end, c.per_page);
                expected.errors = PF_PAGES_NOTE;
                return expected;
            },
            [&c](LineEnd end) { return pf_of(end, c.modes); });
    }
}

/* ------------------------------------------ effective mass table ---- */

// The effective mass table of modes 1 to last_mode, then the lines given.
PassOutputs mem_of(LineEnd end, int last_mode, const std::vector<std::string> &after_rows = {},
                   const std::string &rows_386_after = "") {
    PassOutputs expected{.mem_console = echoed(end(MEM_HEADING)),
                         .mem = kept(end(MEM_HEADING), end("\n"), end(COLUMNS))};
    for (int mode = 1; mode <= last_mode; ++mode) {
        expected.mem += copied(end(mem_row(mode)));
        expected.fn_mem_386 += mem_row_386(mode);
    }
    for (const std::string &line : after_rows)
        expected.mem += copied(end(line));
    expected.fn_mem_386 += rows_386_after;
    return expected;
}

TEST(TablePages, EffectiveMassTable) {
    struct Case {
        const char *what;
        int modes, per_page;
    };
    // The total row alone on the last page, found first after its column
    // headings, goes on with the table too.
    for (const Case &c :
         {Case{"the total row alone on the third page", 4, 2}, Case{"600 rows over 12 pages", 600, 50}}) {
        SCOPED_TRACE(c.what);
        const std::string report = MEM_HEAD_LINES +
                                   paged_rows(mem_row, 1, c.modes, c.per_page, MEM_NEXT_PAGE) + "\n" +
                                   MEM_NEXT_PAGE + MEM_TOTAL + PAGE;
        expect_runs(
            report,
            [&c](LineEnd end) {
                PassOutputs expected = mem_of(end, c.per_page);
                expected.errors = MEM_PAGES_NOTE;
                return expected;
            },
            [&c](LineEnd end) {
                return mem_of(end, c.modes, {"\n", MEM_TOTAL}, MEM_TOTAL_386);
            });
    }
}

// A page header whose title holds "TOTAL" and "E+" writes a total row where
// it ends the table (it is one of its lines), and nothing where the table
// goes on past it.
TEST(TablePages, PageHeaderGonePastWritesNothing) {
    const std::string header =
        "1    TOTAL LOAD 1.0E+00 MODEL     MAY 5, 2021  NX NASTRAN  5/ 5/15   PAGE    13\n";
    const std::string report = MEM_HEAD_LINES + mem_row(1) + mem_row(2) + header + "\n" + SUBCASE_LINE +
                               " \n" + PF_SKIPPED + mem_row(3) + PAGE;
    // Its label is its first word; no real follows it, so the held masses
    // of mode 2 are written as they are.
    const std::string header_386 =
        "\n 1 \t\t\t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \n";
    expect_runs(
        report,
        [&](LineEnd end) {
            PassOutputs expected = mem_of(end, 2, {}, header_386);
            expected.errors = MEM_PAGES_NOTE;
            return expected;
        },
        [](LineEnd end) { return mem_of(end, 3); });
}

}  // namespace
