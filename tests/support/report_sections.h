// The hand-made pieces of reports that the end-to-end tests put together, in
// the layout NX Nastran prints them, and what the passes print and write for
// each. A test builds its report from these and states only what it changes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "expect_run.h"

/* -------------------------------------------------- page headers ---- */

// A page header: it ends every table.
inline const std::string PAGE =
    "1    MODEL A                        MAY 5, 2021  NX NASTRAN  5/ 5/15   PAGE    12\n";
inline const std::string SIMCENTER_PAGE =
    "1    MODEL A                        MAY 5, 2021  SIMCENTER NASTRAN 10/ 3/24   PAGE    12\n";
// Another solver's page header: neither NX nor SIMCENTER, only the page feed
// "1" and "PAGE".
inline const std::string MSC_PAGE =
    "1                          FEBRUARY   2, 2025  MSC Nastran 12/ 1/17   PAGE     1\n";
// A line that names the solver as SIMCENTER without the page feed: it ends
// a table too.
inline const std::string SIMCENTER_NOT_FIRST = "     SIMCENTER NASTRAN 2306   MODEL A\n";
// Lines inside a table that look like a page header in one respect only.
inline const std::string PAGE_NOT_FIRST = "   SEE PAGE 3 FOR THE MODE SHAPES\n";
inline const std::string ONE_WITHOUT_PAGE = "1    MODEL A    MAY 5, 2021\n";

/* -------------------------------------------- eigenvalue table ---- */

inline const std::string EIGEN_HEADING = "                              R E A L   E I G E N V A L U E S\n";
inline const std::string EIGEN_COLUMNS =
    "   MODE    EXTRACTION      EIGENVALUE     RADIANS      CYCLES     GENERALIZED    GENERALIZED\n";
inline const std::string EIGEN_UNITS =
    "    NO.       ORDER                                                   MASS          STIFFNESS\n";
inline const std::string EIGEN_ROW_1 =
    "        1         1    3.947842E+01    6.283185E+00    1.000000E+00    1.000000E+00    3.947842E+01\n";
inline const std::string EIGEN_ROW_2 =
    "        2         2    1.579137E+02    1.256637E+01    2.000000E+00    1.000000E+00    1.579137E+02\n";
inline const std::string EIGEN_TABLE = EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS + EIGEN_ROW_1 + PAGE;
inline const std::string EIGEN_CONSOLE = heading_echo(EIGEN_HEADING) + fn_console_line("1", "    1.00");
inline const std::string EIGEN_FN = fn_line("1", "    1.00");
inline const std::string EIGEN_ROW_2_CONSOLE = fn_console_line("2", "    2.00");
inline const std::string EIGEN_ROW_2_FN = fn_line("2", "    2.00");
// With residual vectors on, a note stands between the heading and the
// column headings.
inline const std::string RESIDUAL_BEFORE = "                  (BEFORE AUGMENTATION OF RESIDUAL VECTORS)\n";
inline const std::string RESIDUAL_AFTER = "                  (AFTER AUGMENTATION OF RESIDUAL VECTORS)\n";

/* ------------------------------------------------ superelements ---- */

// Lines that name the superelement printed: a component, or the residual
// structure (superelement 0), whose modes are the model's.
inline const std::string COMPONENT_NAME =
    "                                                        SUPERELEMENT 200            \n";
inline const std::string OTHER_COMPONENT_NAME = "    PROCESSING OF SUPERELEMENT      300 IS NOW INITIATED.\n";
inline const std::string RESIDUAL_NAME =
    "                                                        SUPERELEMENT 0              \n";
// An eigenvalue table of one mode at 2 Hz, for a component's.
inline const std::string EIGEN_TABLE_2 = EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS + EIGEN_ROW_2 + PAGE;

/* ------------------------------------ participation factor table ---- */

inline const std::string PF_HEADING = "                                MODAL PARTICIPATION FACTORS\n";
inline const std::string COLUMNS =
    "    MODE     FREQUENCY        T1        T2        T3        R1        R2        R3\n";
inline const std::string NO_LINE = "     NO.\n";
// The four lines after the heading: blank, column headings, "NO.", blank.
inline const std::string PF_SKIPPED = "\n" + COLUMNS + NO_LINE + "\n";
inline const std::string PF_ROW_1 =
    "       1    1.000000E+00   -6.435597E+01    1.533390E+00    8.472260E-02   -4.848222E+03\n";
inline const std::string PF_ROW_2 =
    "       2    2.000000E+00   -1.224934E+00   -5.146723E+01    6.690259E+01    1.402317E+05\n";
inline const std::string PF_TABLE = PF_HEADING + PF_SKIPPED + PF_ROW_1 + PAGE;
inline const std::string PF_CONSOLE = echoed(PF_HEADING, PF_ROW_1);
inline const std::string PF_OUT = copied(PF_HEADING, PF_ROW_1);

/* ---------------------------------------- effective mass table ---- */

inline const std::string MEM_HEADING = "                                 MODAL EFFECTIVE MASS\n";
inline const std::string FRACTION_HEADING = "                            MODAL EFFECTIVE MASS FRACTION\n";
inline const std::string WEIGHT_HEADING = "                            MODAL EFFECTIVE WEIGHT\n";
// The heading line, two kept heading lines and two dropped lines.
inline const std::string MEM_HEAD_LINES = MEM_HEADING + "\n" + COLUMNS + NO_LINE + "\n";
// What mem.out holds for those five lines: the heading line and the two
// kept lines, each followed by a blank.
inline const std::string MEM_HEAD_OUT = kept(MEM_HEADING, "\n", COLUMNS);
inline const std::string MEM_ROW_1 =
    "       1    1.500000E+00    1.000000E+00    2.000000E+00    5.000000E-01    0.000000E+00   "
    "-2.500000E-01    1.000000E-02\n";
inline const std::string MEM_ROW_1_386 =
    "1 \t     1.50 \t 386.0000 \t 772.0000 \t 193.0000 \t   0.0000 \t -96.5000 \t   3.8600 \n";
inline const std::string MEM_TOTAL =
    "                  TOTAL       1.000000E+00    2.000000E+00    5.000000E-01    0.000000E+00   "
    "-2.500000E-01    1.000000E-02\n";
inline const std::string MEM_TOTAL_386 =
    "\n TOTAL \t\t\t 386.0000 \t 772.0000 \t 193.0000 \t   0.0000 \t -96.5000 \t   3.8600 \n";
inline const std::string MEM_TABLE = MEM_HEAD_LINES + MEM_ROW_1 + "\n" + MEM_TOTAL + PAGE;
inline const std::string MEM_CONSOLE = echoed(MEM_HEADING);
inline const std::string MEM_OUT = MEM_HEAD_OUT + copied(MEM_ROW_1, "\n", MEM_TOTAL);
inline const std::string MEM_386 = MEM_ROW_1_386 + MEM_TOTAL_386;

/* ------------------------------------------------- table bound ---- */

// A table reads at most 501 lines. Lines that fill one, as the report holds
// them and as the line read delivers them (in pieces of at most 199 bytes).
struct TableLines {
    std::string report;
    std::vector<std::string> pieces;
};

// A short table line that is no row: "   line N".
inline std::string short_table_line(int n) {
    return "   line " + std::to_string(n) + "\n";
}

// Lines 1 to count, each short.
inline TableLines short_table_lines(int count) {
    TableLines lines;
    for (int n = 1; n <= count; ++n) {
        lines.report += short_table_line(n);
        lines.pieces.push_back(short_table_line(n));
    }
    return lines;
}

// count lines of 299 bytes and CR LF: two table lines each, the second with
// the line end.
inline TableLines long_table_lines(int count) {
    TableLines lines;
    for (int n = 0; n < count; ++n) {
        lines.report += std::string(299, 'p') + "\r\n";
        lines.pieces.push_back(std::string(199, 'p'));
        lines.pieces.push_back(std::string(100, 'p') + "\r\n");
    }
    return lines;
}

// Effective mass rows 501 and 502, and what row 501 gives in fn_mem_386.out.
inline const std::string MEM_ROW_501 =
    "     501    5.0E+00    1.0E+00    1.0E+00    1.0E+00    1.0E+00    1.0E+00    1.0E+00\n";
inline const std::string MEM_ROW_502 =
    "     502    5.0E+00    2.0E+00    2.0E+00    2.0E+00    2.0E+00    2.0E+00    2.0E+00\n";
inline const std::string MEM_ROW_501_386 =
    "501 \t     5.00 \t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \n";

// A line whose first 199 bytes are row 501 (the same numbers as MEM_ROW_501);
// the rest, a row of its own, would be the 502nd table line.
inline const std::string SPLIT_ROW_501_HEAD =
    "     501    5.000000E+00    1.000000E+00    1.000000E+00    1.000000E+00    1.000000E+00    "
    "1.000000E+00    1.000000E+00";
inline const std::string SPLIT_ROW_501_FIRST =
    SPLIT_ROW_501_HEAD + std::string(199 - SPLIT_ROW_501_HEAD.size(), ' ');
inline const std::string SPLIT_ROW_501 = SPLIT_ROW_501_FIRST + MEM_ROW_502;

/* ----------------------------------------- rigid-body mass block ---- */

inline const std::string MASS_MARKER =
    "                          MASS AXIS SYSTEM (S)     MASS              X-C.G.        Y-C.G.        "
    "Z-C.G.\n";
inline const std::string MASS_X =
    "                                  X            1.000000E+00      0.000000E+00  0.000000E+00  "
    "0.000000E+00\n";
inline const std::string MASS_Y =
    "                                  Y            1.000000E+00      0.000000E+00  0.000000E+00  "
    "0.000000E+00\n";
inline const std::string MASS_BLOCK = MASS_MARKER + MASS_X + MASS_Y;
// The mass line for a second word of 1.0: 386.04 lbm.
inline const std::string MASS_LINE_386 = "\n\n mass =      386.040 lbm\n";
inline const std::string MASS_CONSOLE = echoed(MASS_MARKER, MASS_X, MASS_Y) + MASS_LINE_386;
inline const std::string MASS_OUT = copied(MASS_MARKER, MASS_X, MASS_Y) + MASS_LINE_386;

// With weight input (PARAM,WTMASS other than 1.0) the second word is a
// weight, already in pounds: MASS_BLOCK's 1.0 unscaled.
inline const std::string MASS_LINE_WEIGHT = "\n\n mass =        1.000 lbm\n";
inline const std::string WTMASS_ECHO = "                   92-        PARAM   WTMASS  .0025901\n";

// The titles of the weight check and of the grid point weight generator, and
// the line that names the set of a weight check.
inline const std::string WEIGHT_CHECK_TITLE =
    "                                  O U T P U T   F R O M   W E I G H T   C H E C K\n";
inline const std::string GPWG_TITLE =
    "                           O U T P U T   F R O M   G R I D   P O I N T   W E I G H T   G E N E R A T O "
    "R\n";
inline std::string set_line(const std::string &set) {
    return "0                                      DEGREES OF FREEDOM SET = " + set + "\n";
}
// A mass block that is not the whole model's, of 0.5.
inline const std::string OTHER_MASS_BLOCK = MASS_MARKER + MASS_X +
                                            "                                  Y            5.000000E-01     "
                                            " 0.000000E+00  0.000000E+00  0.000000E+00\n";

/* ----------------------------------- tables over several pages ---- */

// What a next page of a table prints above its rows, as NX Nastran prints
// it: the page header, a blank line, the subcase, a line of one blank, then
// the eigenvalue heading and the column headings (first word MODE) again; the
// factor and mass tables repeat their column headings only.
inline const std::string SUBCASE_LINE =
    "0                                                                         SUBCASE 1\n";
inline const std::string PAGE_TOP = PAGE + "\n" + SUBCASE_LINE + " \n";
inline const std::string EIGEN_NEXT_PAGE = PAGE_TOP + EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS;
inline const std::string PF_NEXT_PAGE = PAGE_TOP + PF_SKIPPED;
inline const std::string MEM_NEXT_PAGE = PAGE_TOP + PF_SKIPPED;

// The text right-aligned in a field of width characters.
inline std::string right_aligned(const std::string &text, std::size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// A number as the solver prints it: 3 as 3.000000E+00.
inline std::string printed(int n) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6E", static_cast<double>(n));
    return text;
}

// Mode rows whose frequency is their mode number in Hz; the mode word may
// carry leading zeros ("0003" is mode 3 at 3 Hz).
inline std::string eigen_row(const std::string &mode) {
    const std::string hz = printed(std::stoi(mode));
    return right_aligned(mode, 9) + "         1    " + hz + "    6.283185E+00    " + hz +
           "    1.000000E+00    3.947842E+01\n";
}
inline std::string pf_row(int mode) {
    return right_aligned(std::to_string(mode), 8) + "    " + printed(mode) +
           "   -6.435597E+01    1.533390E+00    8.472260E-02   -4.848222E+03\n";
}
// Effective masses of 1.0 each.
inline std::string mem_row(int mode) {
    std::string row = right_aligned(std::to_string(mode), 8) + "    " + printed(mode);
    for (int value = 0; value < 6; ++value)
        row += "    1.000000E+00";
    return row + "\n";
}

// What such rows give: the fn.out line, and the fn_mem_386.out line.
inline std::string frequency_field(const std::string &mode) {
    return right_aligned(std::to_string(std::stoi(mode)) + ".00", 8);
}
inline std::string mem_row_386(int mode) {
    std::string line = std::to_string(mode) + " \t " + frequency_field(std::to_string(mode));
    for (int value = 0; value < 6; ++value)
        line += " \t 386.0000";
    return line + " \n";
}

// The rows of modes first to last of a table over pages of per_page rows:
// a page's rows, then the next page's top before the next rows.
inline std::string paged_rows(std::string (*row)(int), int first, int last, int per_page,
                              const std::string &next_page) {
    std::string rows;
    for (int mode = first; mode <= last; ++mode) {
        if (mode > first && (mode - first) % per_page == 0)
            rows += next_page;
        rows += row(mode);
    }
    return rows;
}

/* ---------------------------------------- notes of pages left out ---- */

// What standard error says of a table that ended at a page header it goes on
// past, when the run does not read all pages.
inline const std::string FN_PAGES_NOTE =
    "f06modes: fn.out holds only the first page of the eigenvalue table; --all-pages reads every page\n";
inline const std::string PF_PAGES_NOTE =
    "f06modes: pf.out holds only the first page of the modal participation factor table; --all-pages reads "
    "every page\n";
inline const std::string MEM_PAGES_NOTE =
    "f06modes: mem.out and fn_mem_386.out hold only the first page of the modal effective mass table; "
    "--all-pages reads every page\n";

/* -------------------------------------- what --summary reads ---- */

// A third mode, at 3 Hz, and an eigenvalue table of modes 1 to 3.
inline const std::string EIGEN_ROW_3 =
    "        3         3    3.553058E+02    1.884956E+01    3.000000E+00    1.000000E+00    3.553058E+02\n";
inline const std::string EIGEN_TABLE_3 =
    EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS + EIGEN_ROW_1 + EIGEN_ROW_2 + EIGEN_ROW_3 + PAGE;
// The seven words of each row, as modes.csv begins its lines with them.
inline const std::string EIGEN_CSV_1 = "1,1,3.947842E+01,6.283185E+00,1.000000E+00,1.000000E+00,3.947842E+01";
inline const std::string EIGEN_CSV_2 = "2,2,1.579137E+02,1.256637E+01,2.000000E+00,1.000000E+00,1.579137E+02";
inline const std::string EIGEN_CSV_3 = "3,3,3.553058E+02,1.884956E+01,3.000000E+00,1.000000E+00,3.553058E+02";

// A row of an effective mass or fraction table as NX Nastran prints it: the
// mode number, the frequency, then six values.
inline std::string six_value_row(const std::string &mode, const std::string &hz,
                                 const std::vector<std::string> &values) {
    std::string row = right_aligned(mode, 8) + "    " + hz;
    for (const std::string &value : values)
        row += "      " + value;
    return row + "\n";
}

// The effective mass table of modes 1 to 3 (T1 T2 T3 R1 R2 R3), with its
// total.
inline const std::vector<std::string> MASSES_1 = {"1.000000E+00", "2.000000E+00", "0.000000E+00",
                                                  "2.500000E-01", "5.000000E-01", "1.250000E-01"};
inline const std::vector<std::string> MASSES_2 = {"5.000000E-01", "1.000000E+00", "1.000000E-01",
                                                  "2.500000E-01", "2.500000E-01", "2.500000E-01"};
inline const std::vector<std::string> MASSES_3 = {"2.500000E-01", "6.000000E-01", "2.000000E-01",
                                                  "1.250000E-01", "1.250000E-01", "1.250000E-01"};
inline const std::string MASSES_TABLE =
    MEM_HEAD_LINES + six_value_row("1", "1.000000E+00", MASSES_1) +
    six_value_row("2", "2.000000E+00", MASSES_2) + six_value_row("3", "3.000000E+00", MASSES_3) + "\n" +
    "                  TOTAL       1.750000E+00    3.600000E+00    3.000000E-01    6.250000E-01    "
    "8.750000E-01    5.000000E-01\n" +
    PAGE;

// The effective mass fraction tables, translational and rotational, as NX
// Nastran prints them: the heading, a blank line, the column headings (first
// word MODE), the "NO." line, a blank line, the rows: FRACTION and SUM of
// each direction.
inline const std::string FRACTION_T_COLUMNS =
    "    MODE    FREQUENCY                      T1                                  T2                   "
    "               T3\n";
inline const std::string FRACTION_R_COLUMNS =
    "    MODE    FREQUENCY                      R1                                  R2                   "
    "               R3\n";
inline const std::string FRACTION_NO_LINE =
    "     NO.                        FRACTION            SUM             FRACTION            SUM         "
    "    FRACTION            SUM\n";
inline std::string fraction_head(const std::string &columns) {
    return FRACTION_HEADING + "\n" + columns + FRACTION_NO_LINE + "\n";
}
// T1 reaches 90 % at mode 3, T2 exactly at mode 3, T3 never; mode 2's T3
// fraction is exactly 5 %.
inline const std::vector<std::string> FRACTIONS_T_1 = {"5.000000E-01", "5.000000E-01", "1.000000E-01",
                                                       "1.000000E-01", "0.000000E+00", "0.000000E+00"};
inline const std::vector<std::string> FRACTIONS_T_2 = {"3.000000E-01", "8.000000E-01", "7.000000E-01",
                                                       "8.000000E-01", "5.000000E-02", "5.000000E-02"};
inline const std::vector<std::string> FRACTIONS_T_3 = {"1.500000E-01", "9.500000E-01", "1.000000E-01",
                                                       "9.000000E-01", "2.000000E-02", "7.000000E-02"};
// R1 reaches 90 % at mode 2, R2 at mode 3, R3 at mode 1.
inline const std::vector<std::string> FRACTIONS_R_1 = {"6.000000E-01", "6.000000E-01", "4.000000E-02",
                                                       "4.000000E-02", "9.000000E-01", "9.000000E-01"};
inline const std::vector<std::string> FRACTIONS_R_2 = {"3.500000E-01", "9.500000E-01", "5.000000E-01",
                                                       "5.400000E-01", "0.000000E+00", "9.000000E-01"};
inline const std::vector<std::string> FRACTIONS_R_3 = {"1.000000E-02", "9.600000E-01", "3.600000E-01",
                                                       "9.000000E-01", "1.000000E-01", "1.000000E+00"};
inline std::string fraction_rows(const std::vector<std::string> &mode_1,
                                 const std::vector<std::string> &mode_2,
                                 const std::vector<std::string> &mode_3) {
    return six_value_row("1", "1.000000E+00", mode_1) + six_value_row("2", "2.000000E+00", mode_2) +
           six_value_row("3", "3.000000E+00", mode_3);
}
inline const std::string FRACTIONS_T_TABLE =
    fraction_head(FRACTION_T_COLUMNS) + fraction_rows(FRACTIONS_T_1, FRACTIONS_T_2, FRACTIONS_T_3) + PAGE;
inline const std::string FRACTIONS_R_TABLE =
    fraction_head(FRACTION_R_COLUMNS) + fraction_rows(FRACTIONS_R_1, FRACTIONS_R_2, FRACTIONS_R_3) + PAGE;

// The rigid-body mass matrix of the effective mass summary: its diagonal is
// 2, 4, 0, 1, 1 and 0.5.
inline const std::string RIGID_BODY_HEADING =
    "                                A-SET RIGID BODY MASS MATRIX\n";
inline const std::string MATRIX_BORDER =
    "                       ***                                                                        ***\n";
inline std::string matrix_row(const std::vector<std::string> &terms) {
    std::string row = "                       *";
    for (const std::string &term : terms)
        row += "  " + term;
    return row + " *\n";
}
inline std::string rigid_body_matrix(const std::vector<std::string> &diagonal) {
    std::string matrix = RIGID_BODY_HEADING + MATRIX_BORDER;
    for (std::size_t row = 0; row < 6; ++row) {
        std::vector<std::string> terms(6, "0.000000E+00");
        terms[row] = diagonal[row];
        matrix += matrix_row(terms);
    }
    return matrix + MATRIX_BORDER + "\n";
}
inline const std::string RIGID_BODY_MATRIX = rigid_body_matrix(
    {"2.000000E+00", "4.000000E+00", "0.000000E+00", "1.000000E+00", "1.000000E+00", "5.000000E-01"});

// What a run with --summary adds for a report whose eigenvalue table has no
// row that its effective mass tables match.
inline const std::string NO_FRACTIONS_LINE =
    " no effective mass fractions in the report: MEFFMASS(ALL) = YES in the case control prints them \n";
inline const std::string CSV_HEADER =
    "mode,extraction_order,eigenvalue,radians,cycles_hz,generalized_mass,generalized_stiffness,meff_t1,meff_"
    "t2,"
    "meff_t3,meff_r1,meff_r2,meff_r3,fraction_t1,fraction_t2,fraction_t3,fraction_r1,fraction_r2,fraction_r3,"
    "sum_t1,sum_t2,sum_t3,sum_r1,sum_r2,sum_r3\n";
// Eighteen empty fields: no effective mass, fraction or sum.
inline const std::string NO_MASS_FIELDS = std::string(18, ',');

/* ------------------------------------------------ whole reports ---- */

// One of each section, in the order the solver prints them, and what the
// passes make of it.
inline const std::string FULL_REPORT = EIGEN_TABLE + PF_TABLE + MEM_TABLE + MASS_BLOCK;
inline const PassOutputs FULL_OUTPUTS{.fn_console = EIGEN_CONSOLE,
                                      .fn = EIGEN_FN,
                                      .pf_console = PF_CONSOLE,
                                      .pf = PF_OUT,
                                      .mem_console = MEM_CONSOLE,
                                      .mem = MEM_OUT,
                                      .fn_mem_386 = MEM_386,
                                      .mass_console = MASS_CONSOLE,
                                      .mass = MASS_OUT};

// The same with --summary: the effective mass table's row is of another
// frequency (1.5 Hz) than mode 1's (1.0 Hz), so no effective mass is taken.
inline PassOutputs with_summary(PassOutputs outputs) {
    outputs.summary_console = " 1 modes, 1.00 to 1.00 Hz \n" + NO_FRACTIONS_LINE;
    outputs.modes_csv = CSV_HEADER + EIGEN_CSV_1 + NO_MASS_FIELDS + "\n";
    return outputs;
}
