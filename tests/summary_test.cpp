// --summary, end to end: each report is run without and with the option.
// With it, the console is the same but for the lines of modes.csv and
// modes.svg and the summary after "ref 5", the seven files and standard
// error are the same, and modes.csv holds every row of the eigenvalue table
// with its mode's effective mass, fractions and sums.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/report_sections.h"

namespace {

using Six = std::array<std::string, 6>;  // T1 T2 T3 R1 R2 R3
const Six NONE{};

// A line of modes.csv: the eigenvalue row's seven fields, then the effective
// masses, fractions and sums.
std::string csv_line(const std::string &eigen, const Six &masses, const Six &fractions, const Six &sums) {
    std::string line = eigen;
    for (const Six *group : {&masses, &fractions, &sums})
        for (const std::string &field : *group)
            line += "," + field;
    return line + "\n";
}

// The run's console with --summary, from the console without it: the two
// files' progress lines, "ref 5" and the summary after the last pass, and
// the two files listed.
std::string with_summary_lines(const std::string &console, const std::string &summary,
                               const ConsoleForm &form) {
    ConsoleForm summary_form = form;
    summary_form.summary = true;
    const std::string before = text_file(console_before_passes(REPORT_NAME, form));
    const std::string after = text_file(console_after_passes(form));
    EXPECT_TRUE(console.starts_with(before) && console.ends_with(after)) << console;
    const std::string passes = console.substr(before.size(), console.size() - before.size() - after.size());
    return text_file(console_before_passes(REPORT_NAME, summary_form)) + passes +
           text_file("\n ref 5 \n\n" + summary) + text_file(console_after_passes(summary_form));
}

// Runs the report without and with --summary, the name typed, and checks the
// second run against the first, and modes.csv and the summary lines.
void expect_summary(const std::string &report, const std::vector<std::string> &rows,
                    const std::vector<std::string> &lines) {
    WorkDir plain;
    plain.write(REPORT_NAME, report);
    const RunResult without = run_f06modes(plain.path(), REPORT_NAME + "\n");
    WorkDir dir;
    dir.write(REPORT_NAME, report);
    const RunResult with =
        run_f06modes(dir.path(), {.input = REPORT_NAME + "\n", .command = {F06MODES, "--summary"}});

    EXPECT_EQ(with.status, 0);
    EXPECT_EQ(without.status, 0);
    std::string summary;
    for (const std::string &line : lines)
        summary += line;
    EXPECT_TRUE(same_bytes(with.console, with_summary_lines(without.console, summary, {}))) << "console";
    EXPECT_EQ(with.errors, without.errors);
    for (const char *name : OUTPUT_NAMES)
        EXPECT_TRUE(same_bytes(dir.read(name), plain.read(name))) << name;
    std::string csv = CSV_HEADER;
    for (const std::string &row : rows)
        csv += row;
    EXPECT_TRUE(same_bytes(dir.read("modes.csv"), text_file(csv))) << "modes.csv";
    EXPECT_TRUE(dir.read("modes.svg").ends_with(text_file("</svg>\n")));
}

struct SummaryCase {
    const char *what;
    std::string report;
    std::vector<std::string> rows;   // of modes.csv, after its header
    std::vector<std::string> lines;  // after "ref 5"
};

/* ------------------------------------------ the tables' three modes ---- */

// The fractions and sums of modes 1 to 3 in the fraction tables, column by
// column (each table prints FRACTION, SUM for each direction in turn).
const Six FRACTIONS_1 = {"5.000000E-01", "1.000000E-01", "0.000000E+00",
                         "6.000000E-01", "4.000000E-02", "9.000000E-01"};
const Six SUMS_1 = FRACTIONS_1;
const Six FRACTIONS_2 = {"3.000000E-01", "7.000000E-01", "5.000000E-02",
                         "3.500000E-01", "5.000000E-01", "0.000000E+00"};
const Six SUMS_2 = {"8.000000E-01", "8.000000E-01", "5.000000E-02",
                    "9.500000E-01", "5.400000E-01", "9.000000E-01"};
const Six FRACTIONS_3 = {"1.500000E-01", "1.000000E-01", "2.000000E-02",
                         "1.000000E-02", "3.600000E-01", "1.000000E-01"};
const Six SUMS_3 = {"9.500000E-01", "9.000000E-01", "7.000000E-02",
                    "9.600000E-01", "9.000000E-01", "1.000000E+00"};
const Six MASSES_OF_1 = {"1.000000E+00", "2.000000E+00", "0.000000E+00",
                         "2.500000E-01", "5.000000E-01", "1.250000E-01"};
const Six MASSES_OF_2 = {"5.000000E-01", "1.000000E+00", "1.000000E-01",
                         "2.500000E-01", "2.500000E-01", "2.500000E-01"};
const Six MASSES_OF_3 = {"2.500000E-01", "6.000000E-01", "2.000000E-01",
                         "1.250000E-01", "1.250000E-01", "1.250000E-01"};

const std::string MODES_1_TO_3 = " 3 modes, 1.00 to 3.00 Hz \n";

// The rows and lines of the tables of modes 1 to 3 taken whole.
const std::vector<std::string> ALL_ROWS = {
    csv_line(EIGEN_CSV_1, MASSES_OF_1, FRACTIONS_1, SUMS_1),
    csv_line(EIGEN_CSV_2, MASSES_OF_2, FRACTIONS_2, SUMS_2),
    csv_line(EIGEN_CSV_3, MASSES_OF_3, FRACTIONS_3, SUMS_3),
};
const std::vector<std::string> ALL_LINES = {
    MODES_1_TO_3,
    " T1  90 % at mode 3 (3.00 Hz), 95.00 % in 3 modes; 5 % or more: 1 2 3 \n",
    " T2  90 % at mode 3 (3.00 Hz), 90.00 % in 3 modes; 5 % or more: 1 2 3 \n",
    " T3  90 % not reached, 7.00 % in 3 modes; 5 % or more: 2 \n",
    " R1  90 % at mode 2 (2.00 Hz), 96.00 % in 3 modes; 5 % or more: 1 2 \n",
    " R2  90 % at mode 3 (3.00 Hz), 90.00 % in 3 modes; 5 % or more: 2 3 \n",
    " R3  90 % at mode 1 (1.00 Hz), 100.00 % in 3 modes; 5 % or more: 1 3 \n",
};

// What NX Nastran prints after the modes with MEFFMASS(ALL): the rigid-body
// mass, the fraction tables, the factors and the effective masses.
const std::string MEFFMASS_OUTPUT =
    RIGID_BODY_MATRIX + FRACTIONS_T_TABLE + FRACTIONS_R_TABLE + PF_TABLE + MASSES_TABLE;
const std::string NX_REPORT = EIGEN_TABLE_3 + MEFFMASS_OUTPUT + MASS_BLOCK;

// MSC Nastran names the kind of the fraction table on a line of its own.
std::string msc_fraction_table(const std::string &kind, const std::string &columns, const std::string &rows) {
    return FRACTION_HEADING + "                        (FOR " + kind + " DEGREES OF FREEDOM)\n" + "\n" +
           columns + FRACTION_NO_LINE + "\n" + rows + MSC_PAGE;
}

/* ---------------------------------------------- the fractions computed ---- */

// No fraction table: the fractions are the masses over the rigid-body mass
// matrix's diagonal, 2, 4, 0 (none for T3), 1, 1 and 0.5. Mode 2 prints no
// rotational masses: it gets no rotational fraction, and the sums go on past
// it.
const std::string SHORT_MASSES_TABLE =
    MEM_HEAD_LINES + six_value_row("1", "1.000000E+00", MASSES_1) +
    six_value_row("2", "2.000000E+00", {"5.000000E-01", "1.000000E+00", "1.000000E-01"}) +
    six_value_row("3", "3.000000E+00", MASSES_3) + PAGE;
const std::vector<std::string> COMPUTED_ROWS = {
    csv_line(EIGEN_CSV_1, MASSES_OF_1,
             {"5.000000E-01", "5.000000E-01", "", "2.500000E-01", "5.000000E-01", "2.500000E-01"},
             {"5.000000E-01", "5.000000E-01", "", "2.500000E-01", "5.000000E-01", "2.500000E-01"}),
    csv_line(EIGEN_CSV_2, {"5.000000E-01", "1.000000E+00", "1.000000E-01", "", "", ""},
             {"2.500000E-01", "2.500000E-01", "", "", "", ""},
             {"7.500000E-01", "7.500000E-01", "", "", "", ""}),
    csv_line(EIGEN_CSV_3, MASSES_OF_3,
             {"1.250000E-01", "1.500000E-01", "", "1.250000E-01", "1.250000E-01", "2.500000E-01"},
             {"8.750000E-01", "9.000000E-01", "", "3.750000E-01", "6.250000E-01", "5.000000E-01"}),
};
const std::vector<std::string> COMPUTED_LINES = {
    MODES_1_TO_3,
    " T1  90 % not reached, 87.50 % in 3 modes; 5 % or more: 1 2 3 \n",
    " T2  90 % at mode 3 (3.00 Hz), 90.00 % in 3 modes; 5 % or more: 1 2 3 \n",
    " R1  90 % not reached, 37.50 % in 3 modes; 5 % or more: 1 3 \n",
    " R2  90 % not reached, 62.50 % in 3 modes; 5 % or more: 1 3 \n",
    " R3  90 % not reached, 50.00 % in 3 modes; 5 % or more: 1 3 \n",
};

/* ---------------------------------------------------------- pages ---- */

// Modes 1 to 6 at 1 to 6 Hz: the eigenvalue table over three pages, the
// fraction tables over two. T1 reaches 90 % at mode 5, on the second page.
const std::vector<std::string> PAGED_T1 = {"5.000000E-01", "2.000000E-01", "1.000000E-01",
                                           "5.000000E-02", "1.000000E-01", "5.000000E-02"};
const std::vector<std::string> PAGED_T1_SUMS = {"5.000000E-01", "7.000000E-01", "8.000000E-01",
                                                "8.500000E-01", "9.500000E-01", "1.000000E+00"};

std::string paged_fraction_row(int mode) {
    const std::size_t at = static_cast<std::size_t>(mode - 1);
    return six_value_row(
        std::to_string(mode), printed(mode),
        {PAGED_T1[at], PAGED_T1_SUMS[at], "0.000000E+00", "0.000000E+00", "0.000000E+00", "0.000000E+00"});
}

std::string paged_report() {
    const std::string fraction_next_page = PAGE_TOP + "\n" + FRACTION_T_COLUMNS + FRACTION_NO_LINE + "\n";
    std::string report = EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS;
    for (int mode = 1; mode <= 6; ++mode)
        report += (mode == 3 || mode == 5 ? EIGEN_NEXT_PAGE : "") + eigen_row(std::to_string(mode));
    return report + PAGE + fraction_head(FRACTION_T_COLUMNS) +
           paged_rows(paged_fraction_row, 1, 6, 3, fraction_next_page) + PAGE;
}

std::vector<std::string> paged_rows_expected() {
    std::vector<std::string> rows;
    for (int mode = 1; mode <= 6; ++mode) {
        const std::size_t at = static_cast<std::size_t>(mode - 1);
        const std::string hz = printed(mode);
        rows.push_back(
            csv_line(std::to_string(mode) + ",1," + hz + ",6.283185E+00," + hz + ",1.000000E+00,3.947842E+01",
                     NONE, {PAGED_T1[at], "0.000000E+00", "0.000000E+00", "", "", ""},
                     {PAGED_T1_SUMS[at], "0.000000E+00", "0.000000E+00", "", "", ""}));
    }
    return rows;
}

/* ------------------------------------------------ residual vectors ---- */

// With residual vectors, the solver prints the modes, then the augmented
// set (the modes and two residual vectors, some a unit of the last digit
// apart), then the effective mass tables of the augmented set.
std::string augmented_row(int mode, const std::string &hz) {
    return right_aligned(std::to_string(mode), 9) + "         " + std::to_string(mode) +
           "    3.947842E+01    6.283185E+00    " + hz + "    1.000000E+00    3.947842E+01\n";
}

std::string residual_vector_report() {
    const std::string augmented = EIGEN_HEADING + RESIDUAL_AFTER + EIGEN_COLUMNS + EIGEN_UNITS +
                                  augmented_row(1, "1.000000E+00") + augmented_row(2, "2.000001E+00") +
                                  augmented_row(3, "3.000000E+00") + augmented_row(4, "8.000000E+01") +
                                  augmented_row(5, "9.000000E+01") + PAGE;
    const std::string fractions =
        fraction_head(FRACTION_T_COLUMNS) + six_value_row("1", "1.000000E+00", FRACTIONS_T_1) +
        six_value_row("2", "2.000001E+00", FRACTIONS_T_2) +
        six_value_row("3", "3.000000E+00", FRACTIONS_T_3) +
        six_value_row("4", "8.000000E+01",
                      {"5.000000E-02", "1.000000E+00", "0.0E+00", "9.0E-01", "0.0E+00", "7.0E-02"}) +
        PAGE;
    return EIGEN_HEADING + RESIDUAL_BEFORE + EIGEN_COLUMNS + EIGEN_UNITS + EIGEN_ROW_1 + EIGEN_ROW_2 +
           EIGEN_ROW_3 + PAGE + augmented + fractions + FRACTIONS_R_TABLE;
}

/* ---------------------------------------------- matching by frequency ---- */

// Modes at 1 Hz, 1000 Hz and 3 Hz, whose fraction rows print 1.01 Hz (0.01 Hz
// off: the same mode), 1000.1 Hz (0.01 % off: the same mode) and 3.010001 Hz
// (just past 0.01 Hz: another mode).
std::string tolerance_report() {
    const std::string eigen =
        EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS + EIGEN_ROW_1 +
        "        2         2    3.947842E+07    6.283185E+03    1.000000E+03    1.000000E+00    "
        "3.947842E+07\n" +
        EIGEN_ROW_3 + PAGE;
    return eigen + fraction_head(FRACTION_T_COLUMNS) + six_value_row("1", "1.010000E+00", FRACTIONS_T_1) +
           six_value_row("2", "1.000100E+03", FRACTIONS_T_2) +
           six_value_row("3", "3.010001E+00", FRACTIONS_T_3) + PAGE;
}

std::vector<SummaryCase> summary_cases() {
    const std::string eigen_csv_1000 = "2,2,3.947842E+07,6.283185E+03,1.000000E+03,1.000000E+00,3.947842E+07";
    const Six first_t_1 = {"5.000000E-01", "1.000000E-01", "0.000000E+00", "", "", ""};
    const Six first_t_2 = {"3.000000E-01", "7.000000E-01", "5.000000E-02", "", "", ""};
    const Six sums_t_2 = {"8.000000E-01", "8.000000E-01", "5.000000E-02", "", "", ""};
    const std::string other_subcase =
        EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS +
        "        1         1    3.947842E+03    6.283185E+01    1.000000E+01    "
        "1.000000E+00    3.947842E+03\n" +
        PAGE + RIGID_BODY_MATRIX + fraction_head(FRACTION_T_COLUMNS) +
        six_value_row("1", "1.000000E+01", FRACTIONS_T_1) +
        six_value_row("2", "2.000000E+01", FRACTIONS_T_2) + PAGE;
    const std::string comma_row =
        "        1         1    3.947842E+01    6.283185E+00    1.000000E+00    1,000000E+00    "
        "3.9\"47842E+01\n";
    return {
        {"NX: both fraction tables, the masses, the rigid-body mass", NX_REPORT, ALL_ROWS, ALL_LINES},
        {"MSC: the kind of each fraction table on a line of its own",
         EIGEN_TABLE_3 + RIGID_BODY_MATRIX +
             msc_fraction_table("TRANSLATIONAL", FRACTION_T_COLUMNS,
                                fraction_rows(FRACTIONS_T_1, FRACTIONS_T_2, FRACTIONS_T_3)) +
             msc_fraction_table("ROTATIONAL", FRACTION_R_COLUMNS,
                                fraction_rows(FRACTIONS_R_1, FRACTIONS_R_2, FRACTIONS_R_3)) +
             MASSES_TABLE,
         ALL_ROWS, ALL_LINES},
        {"the rotational table first, then the translational",
         EIGEN_TABLE_3 + FRACTIONS_R_TABLE + FRACTIONS_T_TABLE + MASSES_TABLE, ALL_ROWS, ALL_LINES},
        {"fractions from the masses and the rigid-body mass; a zero diagonal term",
         EIGEN_TABLE_3 + RIGID_BODY_MATRIX + PF_TABLE + SHORT_MASSES_TABLE, COMPUTED_ROWS, COMPUTED_LINES},
        {"no effective mass output",
         EIGEN_TABLE_3 + PF_TABLE + MASS_BLOCK,
         {csv_line(EIGEN_CSV_1, NONE, NONE, NONE), csv_line(EIGEN_CSV_2, NONE, NONE, NONE),
          csv_line(EIGEN_CSV_3, NONE, NONE, NONE)},
         {MODES_1_TO_3, NO_FRACTIONS_LINE}},
        {"no eigenvalue table", MEFFMASS_OUTPUT, {}, {" no eigenvalue table in the report \n"}},
        {"an eigenvalue heading whose table has no row",
         EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS + PAGE + MEFFMASS_OUTPUT,
         {},
         {" no eigenvalue table in the report \n"}},
        {"the eigenvalue table over three pages, a fraction table over two",
         paged_report(),
         paged_rows_expected(),
         {" 6 modes, 1.00 to 6.00 Hz \n",
          " T1  90 % at mode 5 (5.00 Hz), 100.00 % in 6 modes; 5 % or more: 1 2 3 4 5 6 \n",
          " T2  90 % not reached, 0.00 % in 6 modes; 5 % or more: none \n",
          " T3  90 % not reached, 0.00 % in 6 modes; 5 % or more: none \n"}},
        {"residual vectors: the augmented set's table between, rows past the last mode",
         residual_vector_report(),
         {csv_line(EIGEN_CSV_1, NONE, FRACTIONS_1, SUMS_1), csv_line(EIGEN_CSV_2, NONE, FRACTIONS_2, SUMS_2),
          csv_line(EIGEN_CSV_3, NONE, FRACTIONS_3, SUMS_3)},
         {MODES_1_TO_3, ALL_LINES[1], ALL_LINES[2], ALL_LINES[3], ALL_LINES[4], ALL_LINES[5], ALL_LINES[6]}},
        {"another subcase's tables, of other frequencies, are not used",
         EIGEN_TABLE_3 + other_subcase,
         {csv_line(EIGEN_CSV_1, NONE, NONE, NONE), csv_line(EIGEN_CSV_2, NONE, NONE, NONE),
          csv_line(EIGEN_CSV_3, NONE, NONE, NONE)},
         {MODES_1_TO_3, NO_FRACTIONS_LINE}},
        {"0.01 Hz off and 0.01 % off are the same mode, more is not",
         tolerance_report(),
         {csv_line(EIGEN_CSV_1, NONE, first_t_1, first_t_1),
          csv_line(eigen_csv_1000, NONE, first_t_2, sums_t_2), csv_line(EIGEN_CSV_3, NONE, NONE, NONE)},
         {" 3 modes, 1.00 to 3.00 Hz \n", " T1  90 % not reached, 80.00 % in 3 modes; 5 % or more: 1 2 \n",
          " T2  90 % not reached, 80.00 % in 3 modes; 5 % or more: 1 2 \n",
          " T3  90 % not reached, 5.00 % in 3 modes; 5 % or more: 2 \n"}},
        {"a superelement run: the residual structure's modes",
         COMPONENT_NAME + EIGEN_TABLE_2 + RESIDUAL_NAME + NX_REPORT, ALL_ROWS, ALL_LINES},
        {"a mode missing from the translational table",
         EIGEN_TABLE_3 + fraction_head(FRACTION_T_COLUMNS) +
             six_value_row("1", "1.000000E+00", FRACTIONS_T_1) +
             six_value_row("3", "3.000000E+00", FRACTIONS_T_3) + PAGE,
         {csv_line(EIGEN_CSV_1, NONE, first_t_1, first_t_1), csv_line(EIGEN_CSV_2, NONE, NONE, NONE),
          csv_line(EIGEN_CSV_3, NONE, {"1.500000E-01", "1.000000E-01", "2.000000E-02", "", "", ""},
                   {"9.500000E-01", "9.000000E-01", "7.000000E-02", "", "", ""})},
         {MODES_1_TO_3, " T1  90 % at mode 3 (3.00 Hz), 95.00 % in 3 modes; 5 % or more: 1 3 \n",
          " T2  90 % at mode 3 (3.00 Hz), 90.00 % in 3 modes; 5 % or more: 1 3 \n",
          " T3  90 % not reached, 7.00 % in 3 modes; 5 % or more: none \n"}},
        {"a fraction table whose column headings name neither T1 nor R1 is passed over",
         EIGEN_TABLE_3 + FRACTION_HEADING + "\n" + "    MODE    FREQUENCY     X1     X2     X3\n" +
             FRACTION_NO_LINE + "\n" + fraction_rows(FRACTIONS_R_1, FRACTIONS_R_2, FRACTIONS_R_3) + PAGE +
             FRACTIONS_T_TABLE,
         {csv_line(EIGEN_CSV_1, NONE, first_t_1, first_t_1), csv_line(EIGEN_CSV_2, NONE, first_t_2, sums_t_2),
          csv_line(EIGEN_CSV_3, NONE, {"1.500000E-01", "1.000000E-01", "2.000000E-02", "", "", ""},
                   {"9.500000E-01", "9.000000E-01", "7.000000E-02", "", "", ""})},
         {MODES_1_TO_3, ALL_LINES[1], ALL_LINES[2], ALL_LINES[3]}},
        {"a row whose frequency is no number is of no mode",
         EIGEN_TABLE_3 + MEM_HEAD_LINES + six_value_row("1", "1.000000E+00", MASSES_1) +
             six_value_row("2", "n/a", MASSES_2) + PAGE,
         {csv_line(EIGEN_CSV_1, MASSES_OF_1, NONE, NONE), csv_line(EIGEN_CSV_2, NONE, NONE, NONE),
          csv_line(EIGEN_CSV_3, NONE, NONE, NONE)},
         {MODES_1_TO_3, NO_FRACTIONS_LINE}},
        {"a comma and a double quote in words",
         EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS + comma_row + PAGE,
         {"1,1,3.947842E+01,6.283185E+00,1.000000E+00,\"1,000000E+00\",\"3.9\"\"47842E+01\"" +
          NO_MASS_FIELDS + "\n"},
         {" 1 modes, 1.00 to 1.00 Hz \n", NO_FRACTIONS_LINE}},
    };
}

TEST(Summary, ModesCsvAndTheVerdict) {
    for (const SummaryCase &c : summary_cases()) {
        SCOPED_TRACE(c.what);
        {
            SCOPED_TRACE("LF");
            expect_summary(c.report, c.rows, c.lines);
        }
        {
            SCOPED_TRACE("CR LF");
            expect_summary(crlf(c.report), c.rows, c.lines);
        }
    }
}

}  // namespace
