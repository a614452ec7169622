// Runs f06modes on the bundled example, examples/plate_modes.f06: the NX
// Nastran normal-modes report of a stiffened aluminium plate clamped along one
// edge, eight modes. The console and all seven output files are compared byte
// for byte with what the report's tables give; with --summary, the verdict,
// modes.csv and the chart too. With F06MODES_PROGRAM and
// F06MODES_EXAMPLE set, the tests run that program on that example report:
// the ones unpacked from a release archive.

#ifndef _WIN32
#include <unistd.h>
#endif

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/expect_run.h"

namespace {

namespace fs = std::filesystem;

// The environment variable's value, or the fallback when it is not set.
std::string from_environment(const char *variable, const std::string &fallback) {
    const char *value = std::getenv(variable);
    return value != nullptr ? value : fallback;
}

const std::string PROGRAM = from_environment("F06MODES_PROGRAM", F06MODES);
const std::string REPORT = from_environment("F06MODES_EXAMPLE", EXAMPLES "/plate_modes.f06");

// Mode number and the CYCLES column of the eigenvalue table, two decimals.
const std::vector<std::pair<std::string, std::string>> MODES = {
    {"1", "   42.17"}, {"2", "   88.53"}, {"3", "  131.62"}, {"4", "  187.24"},
    {"5", "  240.89"}, {"6", "  302.44"}, {"7", "  355.77"}, {"8", "  421.31"},
};

const std::string EIGEN_HEADING =
    "                                              R E A L   E I G E N V A L U E S\n";

// The participation factor table: its heading line, then every line from the
// first mode row to the page header.
const std::vector<std::string> PF_LINES = {
    "                                                     MODAL PARTICIPATION FACTORS\n",
    "       1    4.217348E+01      5.642880E-04     -1.432192E-04     -3.877018E-01     -5.815527E+00      "
    "1.006209E+01     -8.463043E-03\n",
    "       2    8.852916E+01     -1.661898E-04      6.459605E-04      4.814997E-03     -1.359159E+00     "
    "-9.573044E-02      1.739516E-03\n",
    "       3    1.316204E+02      1.236983E-04      5.758891E-05     -2.070293E-02      3.106740E-01     "
    "-4.368907E-01     -7.989306E-04\n",
    "       4    1.872381E+02     -1.488451E-03     -1.379975E-04      2.147542E-01      3.221313E+00     "
    "-1.551199E+00      2.126260E-02\n",
    "       5    2.408867E+02      8.001432E-03     -5.931480E-04      3.431042E-02     -5.150230E-01      "
    "5.838764E-01      3.647572E-02\n",
    "       6    3.024419E+02     -2.093109E-04      3.037450E-03     -5.562830E-03      8.729554E-01     "
    "-3.343999E-02     -4.556984E-02\n",
    "       7    3.557712E+02      3.583424E-04      1.583072E-03      4.634176E-02     -6.954504E-01     "
    "-1.267033E+00      2.278255E-02\n",
    "       8    4.213058E+02     -2.273944E-03      2.615760E-04     -1.270719E-01     -1.906079E+00      "
    "4.525252E-01     -3.132749E-02\n",
    "\n",
};

// The effective mass heading line and the two lines after it; then the table
// after the "NO." line and the blank line under it, up to the page header.
const std::string MEM_HEADING =
    "                                                         MODAL EFFECTIVE MASS\n";
const std::string MEM_COLUMNS =
    "    MODE     FREQUENCY               T1                T2                T3                R1           "
    "     R2                R3\n";
const std::vector<std::string> MEM_LINES = {
    "       1    4.217348E+01      3.184210E-07      2.051173E-08      1.503127E-01      3.382036E+01      "
    "1.012457E+02      7.162309E-05\n",
    "       2    8.852916E+01      2.761904E-08      4.172650E-07      2.318420E-05      1.847312E+00      "
    "9.164318E-03      3.025917E-06\n",
    "       3    1.316204E+02      1.530128E-08      3.316482E-09      4.286114E-04      9.651833E-02      "
    "1.908735E-01      6.382901E-07\n",
    "       4    1.872381E+02      2.215486E-06      1.904331E-08      4.611938E-02      1.037686E+01      "
    "2.406218E+00      4.520981E-04\n",
    "       5    2.408867E+02      6.402291E-05      3.518246E-07      1.177205E-03      2.652487E-01      "
    "3.409116E-01      1.330478E-03\n",
    "       6    3.024419E+02      4.381106E-08      9.226103E-06      3.094508E-05      7.620511E-01      "
    "1.118233E-03      2.076610E-03\n",
    "       7    3.557712E+02      1.284093E-07      2.506117E-06      2.147559E-03      4.836512E-01      "
    "1.605372E+00      5.190445E-04\n",
    "       8    4.213058E+02      5.170823E-06      6.842201E-08      1.614728E-02      3.633138E+00      "
    "2.047791E-01      9.814117E-04\n",
    "\n",
    "                  TOTAL       7.194278E-05      1.261260E-05      2.163869E-01      5.128514E+01      "
    "1.060041E+02      5.434930E-03\n",
    "\n",
    "\n",
};

// Every effective mass times 386.0 (lbf s^2/in to lbm), the frequency as
// printed: 1.503127E-01 gives 58.0207, 1.012457E+02 gives 39080.8402 (wider
// than its field); the total row comes after an empty line.
const std::string FN_MEM_386 =
    "1 \t    42.17 \t   0.0001 \t   0.0000 \t  58.0207 \t 13054.6590 \t 39080.8402 \t   0.0276 \n"
    "2 \t    88.53 \t   0.0000 \t   0.0002 \t   0.0089 \t 713.0624 \t   3.5374 \t   0.0012 \n"
    "3 \t   131.62 \t   0.0000 \t   0.0000 \t   0.1654 \t  37.2561 \t  73.6772 \t   0.0002 \n"
    "4 \t   187.24 \t   0.0009 \t   0.0000 \t  17.8021 \t 4005.4680 \t 928.8001 \t   0.1745 \n"
    "5 \t   240.89 \t   0.0247 \t   0.0001 \t   0.4544 \t 102.3860 \t 131.5919 \t   0.5136 \n"
    "6 \t   302.44 \t   0.0000 \t   0.0036 \t   0.0119 \t 294.1517 \t   0.4316 \t   0.8016 \n"
    "7 \t   355.77 \t   0.0000 \t   0.0010 \t   0.8290 \t 186.6894 \t 619.6736 \t   0.2004 \n"
    "8 \t   421.31 \t   0.0020 \t   0.0000 \t   6.2329 \t 1402.3913 \t  79.0447 \t   0.3788 \n"
    "\n TOTAL \t\t\t   0.0278 \t   0.0049 \t  83.5253 \t 19796.0640 \t 40917.5826 \t   2.0979 \n";

// The grid point weight generator's MASS AXIS SYSTEM line, its X line and its
// Y line, whose second word is the mass.
const std::string MASS_LINES[] = {
    "                          MASS AXIS SYSTEM (S)     MASS              X-C.G.        Y-C.G.        "
    "Z-C.G.\n",
    "                                  X            2.590000E-01      0.000000E+00  1.500000E+01 "
    "-6.000000E-01\n",
    "                                  Y            2.590000E-01      2.000000E+01  0.000000E+00 "
    "-6.000000E-01\n",
};
const std::string MASS_LINE = "\n\n mass =       99.984 lbm\n";  // 2.590000E-01 * 386.04

PassOutputs example_outputs() {
    PassOutputs expected{.fn_console = heading_echo(EIGEN_HEADING),
                         .mem_console = echoed(MEM_HEADING),
                         .mem = kept(MEM_HEADING, "\n", MEM_COLUMNS),
                         .fn_mem_386 = FN_MEM_386,
                         .mass_console = echoed(MASS_LINES[0], MASS_LINES[1], MASS_LINES[2]) + MASS_LINE,
                         .mass = copied(MASS_LINES[0], MASS_LINES[1], MASS_LINES[2]) + MASS_LINE};
    for (const auto &[mode, frequency] : MODES) {
        expected.fn += fn_line(mode, frequency);
        expected.fn_console += fn_console_line(mode, frequency);
    }
    for (const std::string &line : PF_LINES) {
        expected.pf += copied(line);
        expected.pf_console += echoed(line);
    }
    for (const std::string &line : MEM_LINES)
        expected.mem += copied(line);
    return expected;
}

TEST(ExampleReport, GivesTheFrequenciesTablesAndMassOfThePlate) {
    WorkDir dir;
    expect_run(dir, example_outputs(), {.report_name = REPORT, .run = {.command = {PROGRAM}}});
}

// With --summary: every mode with its effective mass, fractions and sums
// from the report's fraction tables (rows 1 and 8 as the report prints them),
// the verdict of each direction, and the chart the README shows.
TEST(ExampleReport, SummaryOfThePlate) {
    WorkDir dir;
    const RunResult run = run_f06modes(dir.path(), {.command = {PROGRAM, "--summary", "--no-wait", REPORT}});
    EXPECT_EQ(run.status, 0);
    const std::string summary =
        " 8 modes, 42.17 to 421.31 Hz \n"
        " T1  90 % not reached, 0.03 % in 8 modes; 5 % or more: none \n"
        " T2  90 % not reached, 0.00 % in 8 modes; 5 % or more: none \n"
        " T3  90 % not reached, 83.55 % in 8 modes; 5 % or more: 1 4 8 \n"
        " R1  90 % not reached, 54.83 % in 8 modes; 5 % or more: 1 4 \n"
        " R2  90 % not reached, 76.58 % in 8 modes; 5 % or more: 1 \n"
        " R3  90 % not reached, 0.00 % in 8 modes; 5 % or more: none \n";
    EXPECT_NE(run.console.find(text_file("\n ref 5 \n\n" + summary + "\n Output Files \n")),
              std::string::npos)
        << run.console;
    const std::string csv = dir.read("modes.csv");
    const std::string row_1 =
        "1,1,7.021641E+04,2.649838E+02,4.217348E+01,1.000000E+00,7.021641E+04,"
        "3.184210E-07,2.051173E-08,1.503127E-01,3.382036E+01,1.012457E+02,7.162309E-05,"
        "1.229425E-06,7.919587E-08,5.803579E-01,3.616000E-01,7.314310E-01,3.095085E-07,"
        "1.229425E-06,7.919587E-08,5.803579E-01,3.616000E-01,7.314310E-01,3.095085E-07\n";
    const std::string row_8 =
        "8,8,7.007363E+06,2.647142E+03,4.213058E+02,1.000000E+00,7.007363E+06,"
        "5.170823E-06,6.842201E-08,1.614728E-02,3.633138E+00,2.047791E-01,9.814117E-04,"
        "1.996457E-05,2.641776E-07,6.234471E-02,3.884473E-02,1.479389E-03,4.241025E-06,"
        "2.777714E-04,4.869731E-05,8.354705E-01,5.483296E-01,7.658074E-01,2.348624E-05\n";
    EXPECT_NE(csv.find(text_file("sum_r3\n" + row_1)), std::string::npos) << csv;
    EXPECT_TRUE(csv.ends_with(text_file(row_8))) << csv;
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 9);
    EXPECT_TRUE(same_bytes(dir.read("modes.svg"), text_file(file_bytes(EXAMPLES "/plate_modes.svg"))))
        << "examples/plate_modes.svg is not what --summary draws now: bash scripts/example-chart writes it "
           "anew";
}

#ifndef _WIN32
// The Linux program is one static file: copied alone into an empty folder
// with the report beside it, it runs with that folder as the root of the file
// system (chroot), where there is no library, no /dev and no /tmp, and writes
// its seven files there and nothing else.
TEST(ExampleReport, StaticProgramRunsAloneInAnEmptyRoot) {
    if (F06MODES_STATIC == 0)
        GTEST_SKIP() << "this build links f06modes dynamically";
    if (geteuid() != 0)
        GTEST_SKIP() << "chroot needs root";
    WorkDir root;
    fs::copy_file(PROGRAM, root.path() / "f06modes");
    fs::copy_file(REPORT, root.path() / "plate_modes.f06");

    expect_run(root, example_outputs(),
               {.report_name = "plate_modes.f06",
                .run = {.command = {"/usr/sbin/chroot", root.path().string(), "/f06modes"}}});
    std::set<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(root.path()))
        names.insert(entry.path().filename().string());
    std::set<std::string> expected = {"f06modes", "plate_modes.f06"};
    expected.insert(std::begin(OUTPUT_NAMES), std::end(OUTPUT_NAMES));
    EXPECT_EQ(names, expected);
}
#endif

}  // namespace
