// End-to-end tests of the four passes on small hand-made reports: each test
// runs f06modes on a report built from the shared report sections and
// compares the console and all seven output files, byte for byte, with what
// the passes must print and write.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/report_sections.h"

namespace {

/* --------------------------------------------- natural frequencies ---- */

TEST(NaturalFrequencyPass, WritesEveryModeRowUpToThePageHeader) {
    const std::string report =
        "0  preamble\n" + EIGEN_HEADING + EIGEN_COLUMNS +
        // The line after the column headings is skipped, whatever it holds.
        "    NO.       ORDER     NX    9.900000E+01\n" + EIGEN_ROW_1 + "\n" + "   ROOTS FOUND 2\n" +
        "       12        12    5.684892E+03    7.539822E+01    1.200000E+01    1.000000E+00    "
        "5.684892E+03\n"
        // No upper-case exponent: not a row.
        "        3         3    4.0e+01    6.3e+00    3.0e+00    1.0e+00    4.0e+01\n"
        "   continued on the next page (nx)\n" +
        PAGE + "        4         4    9.0E+01    9.5E+00    4.0E+00    1.0E+00    9.0E+01\n";
    expect_run(report, {.fn_console = EIGEN_CONSOLE + fn_console_line("12", "   12.00"),
                        .fn = EIGEN_FN + fn_line("12", "   12.00")});
}

TEST(NaturalFrequencyPass, FindsNothingWithoutTheExactHeading) {
    const std::string rows = EIGEN_COLUMNS + EIGEN_UNITS + EIGEN_ROW_1;
    const std::string report = "  R E A L  E I G E N V A L U E S\n" + rows +
                               "  R E A L    E I G E N V A L U E S\n" + rows +
                               "  r e a l   e i g e n v a l u e s\n" + rows + PAGE;
    expect_run(report, {});
}

TEST(NaturalFrequencyPass, HeadingWithoutCyclesLineIsEchoedAndTheSearchGoesOn) {
    const std::string first = "  R E A L   E I G E N V A L U E S   (FIRST)\n";
    // The line after a heading is tested for CYCLES only, not for the heading.
    const std::string second = "  R E A L   E I G E N V A L U E S   (SECOND)\n";
    const std::string third = "  R E A L   E I G E N V A L U E S   (THIRD)\n";
    const std::string report =
        first + second + EIGEN_COLUMNS +
        "        7         7    1.0E+00    1.0E+00    7.0E+00    1.0E+00    1.0E+00\n" + third +
        EIGEN_COLUMNS + EIGEN_UNITS + EIGEN_ROW_1 + PAGE;
    expect_run(report,
               {.fn_console = heading_echo(first) + heading_echo(third) + fn_console_line("1", "    1.00"),
                .fn = EIGEN_FN});
}

TEST(NaturalFrequencyPass, TableEndsAtTheFirstEndMarker) {
    const std::vector<std::string> end_lines = {
        PAGE,
        SIMCENTER_PAGE,
        SIMCENTER_NOT_FIRST,
        "1    LYNX WING MODEL                                    PAGE    12\n",
        MSC_PAGE,
        // An end marker on a numeric row: the row is not parsed.
        "   MAX    2    4.0E+00    2.0E+00    2.0E+00    1.0E+00    4.0E+00\n",
        "        2         2    4.0E+00    2.0E+00    2.0E+00    1.0E+00    4.0E+00   NX\n",
    };
    for (const std::string &end : end_lines) {
        SCOPED_TRACE(end);
        const std::string report =
            EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS + EIGEN_ROW_1 + end +
            "        3         3    9.0E+00    3.0E+00    3.0E+00    1.0E+00    9.0E+00\n" + PAGE;
        expect_run(report, {.fn_console = EIGEN_CONSOLE, .fn = EIGEN_FN});
    }
}

// The note and the line after it are read in the heading's search iteration.
TEST(NaturalFrequencyPass, ResidualVectorNoteBeforeTheColumnHeadings) {
    struct Case {
        std::string name, report, fn_console, fn;
    };
    const std::string echo = heading_echo(EIGEN_HEADING);
    const std::vector<Case> cases = {
        {"before augmentation: the table",
         EIGEN_HEADING + RESIDUAL_BEFORE + EIGEN_COLUMNS + EIGEN_UNITS + EIGEN_ROW_1 + PAGE, EIGEN_CONSOLE,
         EIGEN_FN},
        {"before augmentation, CR LF",
         crlf(EIGEN_HEADING + RESIDUAL_BEFORE + EIGEN_COLUMNS + EIGEN_UNITS + EIGEN_ROW_1 + PAGE),
         heading_echo(crlf(EIGEN_HEADING)) + fn_console_line("1", "    1.00"), EIGEN_FN},
        // The table after augmentation holds the residual vectors too.
        {"after augmentation: not taken, the search goes on",
         EIGEN_HEADING + RESIDUAL_AFTER + EIGEN_COLUMNS + EIGEN_UNITS + EIGEN_ROW_2 + PAGE + EIGEN_HEADING +
             RESIDUAL_BEFORE + EIGEN_COLUMNS + EIGEN_UNITS + EIGEN_ROW_1 + PAGE,
         echo + EIGEN_CONSOLE, EIGEN_FN},
        // The line after the note has used up its turn: a heading there is
        // not noticed.
        {"no CYCLES after the note",
         EIGEN_HEADING + RESIDUAL_BEFORE + EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS + EIGEN_ROW_1 + PAGE,
         echo, ""},
        {"note on the last line", EIGEN_HEADING + RESIDUAL_BEFORE, echo, ""},
        {"note on the last line, without a line end", EIGEN_HEADING + without_newline(RESIDUAL_BEFORE), echo,
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expect_run(c.report, {.fn_console = c.fn_console, .fn = c.fn});
    }
}

TEST(NaturalFrequencyPass, RowFrequencies) {
    struct Row {
        std::string line, mode, frequency;
    };
    const std::vector<Row> rows = {
        // No fifth word yet in this run: the empty field gives 0.
        {"        1    1.000000E+00\n", "1", "    0.00"},
        {"        2         2    1.2E+01    3.5E+00    5.5E-01    1.0E+00    1.2E+01\n", "2", "    0.55"},
        // A short row: the fifth word of the row before.
        {"        3    3.000000E+00\n", "3", "    0.55"},
        {"        4         4    1.0E+01    1.0E+00    ABC    1.0E+00    1.0E+01\n", "4", "    0.00"},
        {"        5         5    1.0E+01    1.0E+00    1.5D+02    1.0E+00    1.0E+01\n", "5", "  150.00"},
        {"        6         6    1.0E+01    1.0E+00    12abc    1.0E+00    1.0E+01\n", "6", "   12.00"},
        {"        7         7    1.0E+01    1.0E+00    -2.5E+00    1.0E+00    1.0E+01\n", "7", "   -2.50"},
        // Wider than its field of 8.
        {"        8         8    6.0E+11    7.7E+05    1.234567E+05    1.0E+00    6.0E+11\n", "8",
         "123456.70"},
        {"        9         9    3.9E+03    6.2E+01    9.996E+00    1.0E+00    3.9E+03\n", "9", "   10.00"},
        // Only negative exponents: a row all the same.
        {"       11        11    1.2E-01    3.5E-01    5.5E-01    1.0E-01    1.2E-01\n", "11", "    0.55"},
        // A word of more than 19 characters keeps its first 19.
        {"   1234567890123456789012   10   1.0E+00   1.0E+00   2.0E+00   1.0E+00   1.0E+00\n",
         "1234567890123456789", "    2.00"},
    };
    std::string report = EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS;
    PassOutputs expected{.fn_console = heading_echo(EIGEN_HEADING)};
    for (const Row &row : rows) {
        report += row.line;
        expected.fn += fn_line(row.mode, row.frequency);
        expected.fn_console += fn_console_line(row.mode, row.frequency);
    }
    expect_run(report + PAGE, expected);
}

TEST(NaturalFrequencyPass, OnlyTheFirstTableIsUsed) {
    const std::string report =
        EIGEN_TABLE + "\n" + EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS +
        "        9         9    3.2E+03    5.7E+01    9.000000E+00    1.0E+00    3.2E+03\n" + PAGE;
    expect_run(report, {.fn_console = EIGEN_CONSOLE, .fn = EIGEN_FN});
}

// A superelement run prints each component's modes before the residual
// structure's (superelement 0). A table found while a component is named is
// passed over; the first such is taken only when no residual table follows.
TEST(NaturalFrequencyPass, TakesTheResidualStructuresTable) {
    struct Case {
        std::string name, report;
        PassOutputs expected;
    };
    const std::string echo = heading_echo(EIGEN_HEADING);
    const PassOutputs residual{.fn_console = echo + EIGEN_CONSOLE, .fn = EIGEN_FN};
    const PassOutputs component{.fn_console = echo + echo + EIGEN_ROW_2_CONSOLE, .fn = EIGEN_ROW_2_FN};
    const std::string noted_table =
        EIGEN_HEADING + RESIDUAL_BEFORE + EIGEN_COLUMNS + EIGEN_UNITS + EIGEN_ROW_2 + PAGE;
    const std::string noted_residual =
        EIGEN_HEADING + RESIDUAL_BEFORE + EIGEN_COLUMNS + EIGEN_UNITS + EIGEN_ROW_1 + PAGE;
    const std::string named_heading = "         R E A L   E I G E N V A L U E S      SUPERELEMENT 0\n";
    const std::vector<Case> cases = {
        {"component, then residual", COMPONENT_NAME + EIGEN_TABLE_2 + RESIDUAL_NAME + EIGEN_TABLE, residual},
        {"component, then residual, with the residual-vector note, CR LF",
         crlf(COMPONENT_NAME + noted_table + RESIDUAL_NAME + noted_residual),
         {.fn_console = heading_echo(crlf(EIGEN_HEADING)) + heading_echo(crlf(EIGEN_HEADING)) +
                        fn_console_line("1", "    1.00"),
          .fn = EIGEN_FN}},
        // The report is left after the line that ended the component's table.
        {"only components: the first table, gone back to",
         COMPONENT_NAME + EIGEN_TABLE_2 + PF_TABLE + OTHER_COMPONENT_NAME + EIGEN_TABLE,
         {.fn_console = component.fn_console, .fn = EIGEN_ROW_2_FN, .pf_console = PF_CONSOLE, .pf = PF_OUT}},
        // The component's table, of mode 2, reads as a next page of mode 1's.
        {"residual first",
         RESIDUAL_NAME + EIGEN_TABLE + COMPONENT_NAME + EIGEN_TABLE_2,
         {.fn_console = EIGEN_CONSOLE, .fn = EIGEN_FN, .errors = FN_PAGES_NOTE}},
        {"no names: superelement 0",
         "  SUPERELEMENT DEFINITION TABLE\n" + EIGEN_TABLE,
         {.fn_console = EIGEN_CONSOLE, .fn = EIGEN_FN}},
        {"names without a number change nothing",
         COMPONENT_NAME + "   SUPERELEMENT DEFINITION TABLE\n   INDEX   SUPERELEMENT   PROCESS ORDER\n" +
             "   PRIMARY SUPERELEMENT\n" + EIGEN_TABLE_2 + RESIDUAL_NAME + EIGEN_TABLE,
         residual},
        {"several names in a line: the last counts",
         "   SUPERELEMENT 0 AND SUPERELEMENT 200\n" + EIGEN_TABLE_2 +
             "   SUPERELEMENT 200 AND SUPERELEMENT 0\n" + EIGEN_TABLE,
         residual},
        {"a tab is no blank", COMPONENT_NAME + EIGEN_TABLE_2 + "   SUPERELEMENT\t0\n" + EIGEN_TABLE,
         component},
        {"12A names 12", "   SUPERELEMENT 12A\n" + EIGEN_TABLE_2 + RESIDUAL_NAME + EIGEN_TABLE, residual},
        {"00 names the residual", COMPONENT_NAME + EIGEN_TABLE_2 + "   SUPERELEMENT 00\n" + EIGEN_TABLE,
         residual},
        {"05 names component 5", "   SUPERELEMENT 05\n" + EIGEN_TABLE_2 + RESIDUAL_NAME + EIGEN_TABLE,
         residual},
        {"a number without a blank before it names nothing",
         COMPONENT_NAME + EIGEN_TABLE_2 + "   SUPERELEMENT0\n" + EIGEN_TABLE, component},
        // The line after a heading line is the pass's own read: it names
        // nothing, and the search goes on after it.
        {"the line after a heading names nothing",
         COMPONENT_NAME + EIGEN_HEADING + RESIDUAL_NAME + EIGEN_TABLE_2 + RESIDUAL_NAME + EIGEN_TABLE,
         {.fn_console = echo + echo + echo + fn_console_line("1", "    1.00"), .fn = EIGEN_FN}},
        {"a heading line names nothing",
         COMPONENT_NAME + named_heading + EIGEN_COLUMNS + EIGEN_UNITS + EIGEN_ROW_2 + PAGE + RESIDUAL_NAME +
             EIGEN_TABLE,
         {.fn_console = heading_echo(named_heading) + echo + fn_console_line("1", "    1.00"),
          .fn = EIGEN_FN}},
        // The search goes on with the line after the "CYCLES" line: the
        // second column-heading line is searched, and a name there counts.
        {"the search goes on after the CYCLES line",
         COMPONENT_NAME + EIGEN_HEADING + EIGEN_COLUMNS + RESIDUAL_NAME + EIGEN_ROW_2 + PAGE + EIGEN_TABLE,
         residual},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expect_run(c.report, c.expected);
    }
}

/* --------------------------------------------- participation factors ---- */

TEST(ParticipationFactorPass, CopiesTheTableThatFollowsTheEigenvalueTable) {
    const std::string report = EIGEN_TABLE + PF_HEADING + "\n" + COLUMNS +
                               // One of the four skipped lines holds NX: it does not end the table.
                               "     NO.   (NX)\n" + "\n" + PF_ROW_1 + "\n" + PF_ROW_2 +
                               // A second heading before the end marker is an ordinary table line.
                               PF_HEADING + PAGE + PF_HEADING + PF_SKIPPED +
                               "       9    9.000000E+00   -1.0E+00    1.0E+00    1.0E+00    1.0E+00\n" +
                               PAGE;
    expect_run(report, {.fn_console = EIGEN_CONSOLE,
                        .fn = EIGEN_FN,
                        .pf_console = echoed(PF_HEADING, PF_ROW_1, "\n", PF_ROW_2, PF_HEADING),
                        .pf = copied(PF_HEADING, PF_ROW_1, "\n", PF_ROW_2, PF_HEADING)});
}

TEST(ParticipationFactorPass, FindsNothingUnlessTheHeadingFollowsTheEigenvalueTable) {
    struct Case {
        std::string name, report, fn_console, fn;
    };
    const std::vector<Case> cases = {
        {"table before the eigenvalue table", PF_TABLE + EIGEN_TABLE, EIGEN_CONSOLE, EIGEN_FN},
        {"no eigenvalue table", PF_TABLE, "", ""},
        {"no exact heading",
         EIGEN_TABLE + "   MODAL PARTICIPATION FACTOR\n" + "   modal participation factors\n" + PF_SKIPPED +
             PF_ROW_1 + PAGE,
         EIGEN_CONSOLE, EIGEN_FN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expect_run(c.report, {.fn_console = c.fn_console, .fn = c.fn});
    }
}

TEST(ParticipationFactorPass, TableEndsAtTheFirstEndMarker) {
    const std::string lower = "   continued (nx)\n";
    const std::vector<std::string> end_lines = {
        PAGE, SIMCENTER_PAGE, SIMCENTER_NOT_FIRST, MSC_PAGE, "       2    LYNX    2.000000E+00\n",
    };
    for (const std::string &end : end_lines) {
        SCOPED_TRACE(end);
        const std::string report =
            EIGEN_TABLE + PF_HEADING + PF_SKIPPED + PF_ROW_1 + lower + end + PF_ROW_2 + PAGE;
        expect_run(report, {.fn_console = EIGEN_CONSOLE,
                            .fn = EIGEN_FN,
                            .pf_console = echoed(PF_HEADING, PF_ROW_1, lower),
                            .pf = copied(PF_HEADING, PF_ROW_1, lower)});
    }
}

TEST(ParticipationFactorPass, LongLinesAreCopiedInPiecesOf199Bytes) {
    // 250 blanks and a newline: two report lines, both among the four skipped.
    const std::string long_blank = std::string(250, ' ') + "\n";
    // "NX" split between two pieces is not seen.
    const std::string dashes = std::string(198, '-');
    const std::string report = EIGEN_TABLE + PF_HEADING + long_blank + COLUMNS + NO_LINE + "\n" + dashes +
                               "NX  T1\n" + PF_ROW_1 + PAGE;
    expect_run(report, {.fn_console = EIGEN_CONSOLE,
                        .fn = EIGEN_FN,
                        .pf_console = echoed(PF_HEADING, "\n", dashes + "N", "X  T1\n", PF_ROW_1),
                        .pf = copied(PF_HEADING, "\n", dashes + "N", "X  T1\n", PF_ROW_1)});
}

/* ---------------------------------------------- modal effective mass ---- */

TEST(ModalEffectiveMassPass, CopiesTheTableAndScalesItsRows) {
    const std::string row_12 =
        "      12    1.234500E+03   -4.000000E+00    1.000000E-01    1.000000E+01    2.000000E+00    "
        "3.000000E+00    4.000000E+00\n";
    // A lower-case exponent is no row marker: copied, no row.
    const std::string lower =
        "       3    3.000000e+00    1.000000e+00    1.000000e+00    1.000000e+00    1.000000e+00    "
        "1.000000e+00    1.000000e+00\n";
    const std::string report = "0  preamble\n" + MEM_HEAD_LINES + MEM_ROW_1 + row_12 + lower + "\n" +
                               MEM_TOTAL + "\n" + PAGE +
                               "       4    4.0E+00    1.0E+00    1.0E+00    1.0E+00    1.0E+00    "
                               "1.0E+00    1.0E+00\n";
    expect_run(report, {.mem_console = MEM_CONSOLE,
                        .mem = MEM_HEAD_OUT + copied(MEM_ROW_1, row_12, lower, "\n", MEM_TOTAL, "\n"),
                        // The total row holds E+ too: it gives its total line only.
                        .fn_mem_386 = MEM_ROW_1_386 +
                                      "12 \t  1234.50 \t -1544.0000 \t  38.6000 \t 3860.0000 \t 772.0000 \t "
                                      "1158.0000 \t 1544.0000 \n" +
                                      MEM_TOTAL_386});
}

TEST(ModalEffectiveMassPass, HeadingLinesAreNeverRowsNorEndTheTable) {
    const std::string heading = "        MODAL EFFECTIVE MASS    TOTAL 9.0E+00  NX\n";
    const std::string kept_1 = "   TOTAL 8.0E+00  NX\n";
    const std::string kept_2 = "   5  5.0E+00  1.0E+00  1.0E+00  1.0E+00  1.0E+00  1.0E+00  1.0E+00  NX\n";
    const std::string report = heading + kept_1 + kept_2 + "   TOTAL 7.0E+00  NX\n" +
                               "   6  6.0E-01  1.0E-01  1.0E-01  1.0E-01  1.0E-01  1.0E-01  1.0E-01  NX\n" +
                               MEM_ROW_1 + PAGE;
    expect_run(report, {.mem_console = echoed(heading),
                        .mem = kept(heading, kept_1, kept_2) + copied(MEM_ROW_1),
                        .fn_mem_386 = MEM_ROW_1_386});
}

// The fraction tables and the weight table hold "MODAL EFFECTIVE" too.
TEST(ModalEffectiveMassPass, PassesOverTheFractionAndWeightTables) {
    const std::string fraction_table =
        FRACTION_HEADING + PF_SKIPPED +
        "       1    1.500000E+00    9.000000E-01    1.0E-01    1.0E-01    1.0E-01    1.0E-01    "
        "1.0E-01\n" +
        PAGE;
    const std::string weight_table =
        WEIGHT_HEADING + PF_SKIPPED +
        "       1    1.500000E+00    3.860000E+02    1.0E+00    1.0E+00    1.0E+00    1.0E+00    "
        "1.0E+00\n" +
        PAGE;
    const PassOutputs mass_table{.mem_console = MEM_CONSOLE, .mem = MEM_OUT, .fn_mem_386 = MEM_386};
    struct Case {
        std::string name, report;
        PassOutputs expected;
    };
    const std::vector<Case> cases = {
        {"fraction, mass, weight", fraction_table + "   modal effective mass\n" + MEM_TABLE + weight_table,
         mass_table},
        {"weight, then mass", weight_table + MEM_TABLE, mass_table},
        {"fraction, weight, then mass", fraction_table + weight_table + MEM_TABLE, mass_table},
        {"weight only", weight_table, {}},
        {"fraction and weight only", fraction_table + weight_table, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expect_run(c.report, c.expected);
    }
}

TEST(ModalEffectiveMassPass, TableEndsAtTheFirstEndMarkerAfterWritingItsRow) {
    struct Case {
        std::string end_line, row_386;
    };
    const std::vector<Case> cases = {
        {PAGE, ""},
        {SIMCENTER_PAGE, ""},
        {SIMCENTER_NOT_FIRST, ""},
        {MSC_PAGE, ""},
        {"1      2.500000E+00    1.000000E+00    1.000000E+00    1.000000E+00    1.000000E+00    "
         "1.000000E+00    1.000000E+00   PAGE\n",
         "1 \t     2.50 \t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \n"},
        {"                  TOTAL       1.000000E+00    1.000000E+00    1.000000E+00    1.000000E+00    "
         "1.000000E+00    1.000000E+00   NX\n",
         "\n TOTAL \t\t\t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \n"},
        {"       2    2.500000E+00    1.000000E+00    1.000000E+00    1.000000E+00    1.000000E+00    "
         "1.000000E+00    1.000000E+00   NX\n",
         "2 \t     2.50 \t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.end_line);
        const std::string report =
            MEM_HEAD_LINES + MEM_ROW_1 + c.end_line +
            "       5    5.0E+00    5.0E+00    5.0E+00    5.0E+00    5.0E+00    5.0E+00    5.0E+00\n" + PAGE;
        expect_run(report, {.mem_console = MEM_CONSOLE,
                            .mem = MEM_HEAD_OUT + copied(MEM_ROW_1),
                            .fn_mem_386 = MEM_ROW_1_386 + c.row_386});
    }
}

// A value that a row's parse does not supply is written as held: scaled once,
// when a row supplied it, and never again.
TEST(ModalEffectiveMassPass, RowsThatFailToParseRepeatTheHeldValues) {
    struct Row {
        std::string line, row_386;
    };
    const std::string zero =
        "0 \t     0.00 \t   0.0000 \t   0.0000 \t   0.0000 \t   0.0000 \t   0.0000 \t   0.0000 \n";
    const std::vector<Row> rows = {
        {"   NOTE  E-  the held row starts at zero\n", zero},
        {MEM_ROW_1, MEM_ROW_1_386},
        {"   NOTE  E-\n", MEM_ROW_1_386},
        {"   NOTE  E-\n", MEM_ROW_1_386},
        {"       2    2.500000E+00    3.000000E+00\n",
         "2 \t     2.50 \t 1158.0000 \t 772.0000 \t 193.0000 \t   0.0000 \t -96.5000 \t   3.8600 \n"},
        {"       3    3.500000E+00    4.000000E+00    n/a    2.0E+00    2.0E+00    2.0E+00    2.0E+00\n",
         "3 \t     3.50 \t 1544.0000 \t 772.0000 \t 193.0000 \t   0.0000 \t -96.5000 \t   3.8600 \n"},
        {"   SUM OF TOTAL    1.0E+00    1.0E+00    1.0E+00    1.0E+00    1.0E+00    1.0E+00\n",
         "\n SUM \t\t\t 1544.0000 \t 772.0000 \t 193.0000 \t   0.0000 \t -96.5000 \t   3.8600 \n"},
        {"   TOTAL    5.000000E-01\n",
         "\n TOTAL \t\t\t 193.0000 \t 772.0000 \t 193.0000 \t   0.0000 \t -96.5000 \t   3.8600 \n"},
        {"   X  E+\n",
         "3 \t     3.50 \t 193.0000 \t 772.0000 \t 193.0000 \t   0.0000 \t -96.5000 \t   3.8600 \n"},
        // A mode number beyond 32 bits is clamped.
        {"   99999999999    1.0E+00    1.0E+00    1.0E+00    1.0E+00    1.0E+00    1.0E+00    1.0E+00\n",
         "2147483647 \t     1.00 \t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \n"},
    };
    std::string report = MEM_HEAD_LINES;
    PassOutputs expected{.mem_console = MEM_CONSOLE, .mem = MEM_HEAD_OUT};
    for (const Row &row : rows) {
        report += row.line;
        expected.mem += copied(row.line);
        expected.fn_mem_386 += row.row_386;
    }
    expect_run(report + PAGE, expected);
}

TEST(ModalEffectiveMassPass, EmptyTableLeavesTheHeadingLinesWithoutANewline) {
    const std::string report = MEM_HEAD_LINES + PAGE + MEM_ROW_1 + PAGE;
    expect_run(report, {.mem_console = MEM_CONSOLE, .mem = MEM_HEAD_OUT});
}

TEST(ModalEffectiveMassPass, HeadingOnTheLastLineIsCopiedThreeTimes) {
    // The kept-line reads meet the end of the report and leave the heading in
    // the line buffer. The mass block before it is found after the rewind.
    const std::string heading = "   MODAL EFFECTIVE MASS";
    expect_run(MASS_BLOCK + heading, {.mem_console = echoed(heading),
                                      .mem = kept(heading, heading, heading),
                                      .mass_console = MASS_CONSOLE,
                                      .mass = MASS_OUT});
}

/* -------------------------------------------------- rigid-body mass ---- */

TEST(RigidBodyMassPass, MassIsTheSecondWordOfTheThirdLineTimes386_04) {
    struct Case {
        std::string third_line, mass;
    };
    const std::vector<Case> cases = {
        {MASS_Y, "     386.040"},
        {"   Y   0.0\n", "       0.000"},
        {"   Y   -2.0E+00\n", "    -772.080"},
        {"   Y   2.5E+07\n", "9651000000.000"},
        // Too few words: the earlier passes' words are not used.
        {"   Y\n", "       0.000"},
        {"\n", "       0.000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.third_line);
        const std::string mass_line = "\n\n mass = " + c.mass + " lbm\n";
        expect_run(EIGEN_TABLE + MEM_TABLE + MASS_MARKER + MASS_X + c.third_line,
                   {.fn_console = EIGEN_CONSOLE,
                    .fn = EIGEN_FN,
                    .mem_console = MEM_CONSOLE,
                    .mem = MEM_OUT,
                    .fn_mem_386 = MEM_386,
                    .mass_console = echoed(MASS_MARKER, MASS_X, c.third_line) + mass_line,
                    .mass = copied(MASS_MARKER, MASS_X, c.third_line) + mass_line});
    }
}

// With PARAM,WTMASS other than 1.0 the weight generator prints weights,
// already in pounds: the second word is not scaled. The last such entry
// before the block counts.
TEST(RigidBodyMassPass, WeightInputIsNotScaled) {
    struct Case {
        std::string name, before_block, mass_line;
    };
    const std::vector<Case> cases = {
        {"the sorted bulk data echo", WTMASS_ECHO, MASS_LINE_WEIGHT},
        {"free field", "PARAM,WTMASS,.00259\n", MASS_LINE_WEIGHT},
        {"tab separated, CR LF", "PARAM\tWTMASS\t0.00259\r\n", MASS_LINE_WEIGHT},
        {"large field, D exponent", "PARAM*  WTMASS          2.59D-3\n", MASS_LINE_WEIGHT},
        {"1.0: masses", "PARAM   WTMASS  1.0\n", MASS_LINE_386},
        {"1.-3 reads as 1.0", "PARAM   WTMASS  1.-3\n", MASS_LINE_386},
        {"the banner sentence", "     Account for PARAM,WTMASS in unbalance loads\n", MASS_LINE_386},
        {"a comment", "$PARAM,WTMASS,.00259\n", MASS_LINE_386},
        {"no number", "PARAM   WTMASS  YES\n", MASS_LINE_386},
        {"another parameter", "PARAM   WTMAS   .00259\n   PARAM   GRDPNT  WTMASS\n", MASS_LINE_386},
        {"two entries: the last counts", WTMASS_ECHO + "                   93-        PARAM   WTMASS  1.\n",
         MASS_LINE_386},
        {"two entries, the other way round", "PARAM,WTMASS,1.0\n" + WTMASS_ECHO, MASS_LINE_WEIGHT},
        {"above 1.0: weights too", "PARAM   WTMASS  2.0\n", MASS_LINE_WEIGHT},
        {"a later mention that sets nothing", WTMASS_ECHO + "$PARAM,WTMASS,1.0\n   PARAM   WTMASS  YES\n",
         MASS_LINE_WEIGHT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expect_run(c.before_block + MASS_BLOCK,
                   {.mass_console = echoed(MASS_MARKER, MASS_X, MASS_Y) + c.mass_line,
                    .mass = copied(MASS_MARKER, MASS_X, MASS_Y) + c.mass_line});
    }
}

// The effective masses are in mass units whatever WTMASS is; an entry after
// the block changes nothing.
TEST(RigidBodyMassPass, WeightInputChangesNothingElse) {
    PassOutputs full_with_weight_input = FULL_OUTPUTS;
    full_with_weight_input.mass_console = echoed(MASS_MARKER, MASS_X, MASS_Y) + MASS_LINE_WEIGHT;
    full_with_weight_input.mass = copied(MASS_MARKER, MASS_X, MASS_Y) + MASS_LINE_WEIGHT;
    expect_run(WTMASS_ECHO + FULL_REPORT, full_with_weight_input);
    expect_run(FULL_REPORT + WTMASS_ECHO, FULL_OUTPUTS);
}

// A weight check of another set than G (the whole model's) prints an
// "X-C.G." block of its own; it is passed over. NX prints the other sets
// without one: the next title ends the passing.
TEST(RigidBodyMassPass, TakesTheBlockOfSetG) {
    const std::string check_j = WEIGHT_CHECK_TITLE + set_line("J") + OTHER_MASS_BLOCK;
    const std::string check_g = WEIGHT_CHECK_TITLE + set_line("G") + MASS_BLOCK;
    const PassOutputs set_g{.mass_console = MASS_CONSOLE, .mass = MASS_OUT};
    struct Case {
        std::string name, report;
        PassOutputs expected;
    };
    const std::vector<Case> cases = {
        {"J, then G", check_j + check_g, set_g},
        {"J, then G, CR LF",
         crlf(check_j + check_g),
         {.mass_console = echoed(crlf(MASS_MARKER), crlf(MASS_X), crlf(MASS_Y)) + MASS_LINE_386,
          .mass = copied(crlf(MASS_MARKER), crlf(MASS_X), crlf(MASS_Y)) + MASS_LINE_386}},
        {"G first", check_g + check_j, set_g},
        {"only N and A",
         WEIGHT_CHECK_TITLE + set_line("N") + OTHER_MASS_BLOCK + WEIGHT_CHECK_TITLE + set_line("A") +
             OTHER_MASS_BLOCK,
         {}},
        {"J, then the weight generator's block", check_j + GPWG_TITLE + MASS_BLOCK, set_g},
        {"A without an X-C.G. line, then the weight generator's block",
         WEIGHT_CHECK_TITLE + set_line("A") + "   NO MASS IN THIS SET\n" + GPWG_TITLE + MASS_BLOCK, set_g},
        {"g, G-SET and no word are not G",
         WEIGHT_CHECK_TITLE + set_line("g") + OTHER_MASS_BLOCK + WEIGHT_CHECK_TITLE + set_line("G-SET") +
             OTHER_MASS_BLOCK + WEIGHT_CHECK_TITLE + set_line("") + OTHER_MASS_BLOCK + check_g,
         set_g},
        {"G without a blank", WEIGHT_CHECK_TITLE + "0   DEGREES OF FREEDOM SET =G\n" + MASS_BLOCK, set_g},
        {"the first marker in a line counts",
         WEIGHT_CHECK_TITLE + "   DEGREES OF FREEDOM SET = G   DEGREES OF FREEDOM SET = J\n" + MASS_BLOCK,
         set_g},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expect_run(c.report, c.expected);
    }
}

TEST(RigidBodyMassPass, MarkerOnTheLastLineIsCopiedThreeTimes) {
    for (const std::string marker : {"   MASS   2.0E+00   X-C.G.\n", "   MASS   2.0E+00   X-C.G."}) {
        SCOPED_TRACE(marker);
        const std::string mass_line = "\n\n mass =      772.080 lbm\n";
        expect_run("0  preamble\n" + marker, {.mass_console = echoed(marker, marker, marker) + mass_line,
                                              .mass = copied(marker, marker, marker) + mass_line});
    }
}

TEST(RigidBodyMassPass, MarkerOnTheNextToLastLineParsesTheLastLineTwice) {
    const std::string last = "   X   3.0E+00\n";
    const std::string mass_line = "\n\n mass =     1158.120 lbm\n";
    expect_run(MASS_MARKER + last, {.mass_console = echoed(MASS_MARKER, last, last) + mass_line,
                                    .mass = copied(MASS_MARKER, last, last) + mass_line});
}

TEST(RigidBodyMassPass, OnlyTheFirstMarkerCounts) {
    const std::string second = "                          X-C.G. ALSO HERE   5.0E+00\n";
    const std::string report = MASS_MARKER + second + MASS_Y + MASS_MARKER + MASS_X + "   Y   9.0E+00\n";
    expect_run(report, {.mass_console = echoed(MASS_MARKER, second, MASS_Y) + MASS_LINE_386,
                        .mass = copied(MASS_MARKER, second, MASS_Y) + MASS_LINE_386});
}

TEST(RigidBodyMassPass, FindsNothingWithoutTheExactMarker) {
    expect_run("   MASS   x-c.g.   1.0E+00\n   MASS   X-C.G   1.0E+00\n" + MASS_X + MASS_Y, {});
}

/* ------------------------------------------------------ whole report ---- */

// A table loop that meets the end of the report ends its table there; what it
// read is written, and the passes after it go on as after a table's end.
TEST(AllPasses, ReportEndingInsideATableKeepsWhatWasRead) {
    const std::string last_eigen_row = without_newline(EIGEN_ROW_2);
    const std::string last_pf_row = without_newline(PF_ROW_2);
    const std::string last_mem_row =
        "       2    2.500000E+00    1.000000E+00    1.000000E+00    1.000000E+00    1.000000E+00    "
        "1.000000E+00    1.000000E+00";
    struct Case {
        std::string name, report;
        PassOutputs expected;
    };
    const std::vector<Case> cases = {
        {"the eigenvalue table",
         EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS + EIGEN_ROW_1 + last_eigen_row,
         {.fn_console = EIGEN_CONSOLE + EIGEN_ROW_2_CONSOLE, .fn = EIGEN_FN + EIGEN_ROW_2_FN}},
        // The effective mass table stands first: it is found only after the
        // participation factor pass rewinds.
        {"the participation factor table",
         MEM_TABLE + EIGEN_TABLE + PF_HEADING + PF_SKIPPED + PF_ROW_1 + last_pf_row,
         {.fn_console = EIGEN_CONSOLE,
          .fn = EIGEN_FN,
          .pf_console = echoed(PF_HEADING, PF_ROW_1, last_pf_row),
          .pf = copied(PF_HEADING, PF_ROW_1, last_pf_row),
          .mem_console = MEM_CONSOLE,
          .mem = MEM_OUT,
          .fn_mem_386 = MEM_386}},
        // The mass block stands first: it is found only after the effective
        // mass pass rewinds.
        {"the effective mass table",
         MASS_BLOCK + MEM_HEAD_LINES + MEM_ROW_1 + last_mem_row,
         {.mem_console = MEM_CONSOLE,
          .mem = MEM_HEAD_OUT + copied(MEM_ROW_1, last_mem_row),
          .fn_mem_386 = MEM_ROW_1_386 +
                        "2 \t     2.50 \t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 "
                        "\t 386.0000 \n",
          .mass_console = MASS_CONSOLE,
          .mass = MASS_OUT}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expect_run(c.report, c.expected);
    }
}

// Lines ending in CR LF keep their carriage return wherever they are copied
// or echoed; the frequencies and masses written from them are the same.
TEST(AllPasses, EachReportWithEitherLineEnd) {
    using LineEnd = std::string (*)(const std::string &);
    const LineEnd lf = [](const std::string &lines) { return lines; };
    // The effective mass table of one row and the mass block, as the passes
    // copy them with this line end.
    const auto mem_and_mass = [](LineEnd end, const std::vector<std::string> &table_lines) {
        PassOutputs expected{
            .mem_console = echoed(end(MEM_HEADING)),
            .mem = kept(end(MEM_HEADING), end("\n"), end(COLUMNS)),
            .fn_mem_386 = MEM_386,
            .mass_console = echoed(end(MASS_MARKER), end(MASS_X), end(MASS_Y)) + MASS_LINE_386,
            .mass = copied(end(MASS_MARKER), end(MASS_X), end(MASS_Y)) + MASS_LINE_386};
        for (const std::string &line : table_lines)
            expected.mem += copied(end(line));
        return expected;
    };
    // Another solver's page headers name neither NX nor SIMCENTER. Lines that
    // hold "PAGE" without the leading "1", or begin with "1" without "PAGE",
    // end no table.
    const std::string look_alikes = PAGE_NOT_FIRST + ONE_WITHOUT_PAGE;
    const std::string weight_table = WEIGHT_HEADING + PF_SKIPPED + MEM_ROW_1 + "\n" + MEM_TOTAL + MSC_PAGE;
    struct Case {
        const char *what;
        std::string report;  // with LF line ends
        std::function<PassOutputs(LineEnd)> expected;
    };
    const Case cases[] = {
        // Both passes read from the first byte.
        {"the mass block and the effective mass table before the eigenvalue table",
         MASS_BLOCK + MEM_TABLE + EIGEN_TABLE + PF_HEADING + PF_SKIPPED + PF_ROW_1 + PF_ROW_2 + PAGE,
         [&](LineEnd end) {
             PassOutputs expected = mem_and_mass(end, {MEM_ROW_1, "\n", MEM_TOTAL});
             expected.fn_console = heading_echo(end(EIGEN_HEADING)) + fn_console_line("1", "    1.00");
             expected.fn = EIGEN_FN;
             expected.pf_console = echoed(end(PF_HEADING), end(PF_ROW_1), end(PF_ROW_2));
             expected.pf = copied(end(PF_HEADING), end(PF_ROW_1), end(PF_ROW_2));
             return expected;
         }},
        // Its eigenvalue table carries the residual-vector note, and its
        // weight table stands before the mass table.
        {"another solver's report",
         EIGEN_HEADING + RESIDUAL_BEFORE + EIGEN_COLUMNS + EIGEN_UNITS + EIGEN_ROW_1 + look_alikes +
             EIGEN_ROW_2 + MSC_PAGE + EIGEN_ROW_1 + PF_HEADING + PF_SKIPPED + PF_ROW_1 + look_alikes +
             PF_ROW_2 + MSC_PAGE + PF_ROW_1 + weight_table + MEM_HEAD_LINES + MEM_ROW_1 + look_alikes +
             MEM_TOTAL + MSC_PAGE + MEM_ROW_1 + MASS_BLOCK,
         [&](LineEnd end) {
             PassOutputs expected =
                 mem_and_mass(end, {MEM_ROW_1, PAGE_NOT_FIRST, ONE_WITHOUT_PAGE, MEM_TOTAL});
             expected.fn_console =
                 heading_echo(end(EIGEN_HEADING)) + fn_console_line("1", "    1.00") + EIGEN_ROW_2_CONSOLE;
             expected.fn = EIGEN_FN + EIGEN_ROW_2_FN;
             for (const std::string &line :
                  {PF_HEADING, PF_ROW_1, PAGE_NOT_FIRST, ONE_WITHOUT_PAGE, PF_ROW_2}) {
                 expected.pf_console += echoed(end(line));
                 expected.pf += copied(end(line));
             }
             return expected;
         }},
    };
    for (const Case &c : cases) {
        for (const LineEnd end : {lf, &crlf}) {
            SCOPED_TRACE(std::string(c.what) + (end == lf ? ", LF" : ", CR LF"));
            expect_run(end(c.report), c.expected(end));
        }
    }
}

}  // namespace
