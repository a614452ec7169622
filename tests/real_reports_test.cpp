// End-to-end runs on printed reports of real Nastran runs: every report in
// the folder runs to completion, with the frequencies and mass the table
// below knows of it, and three of them give exactly the outputs frozen under
// tests/golden/<report stem>/.

#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <numeric>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/report_sections.h"

namespace {

namespace fs = std::filesystem;

// The reports stand beside the checkout (shared/reports/real), where CI
// puts them; a clone without them skips these tests.
#define SKIP_WITHOUT_REAL_REPORTS()      \
    if (!fs::is_directory(REAL_REPORTS)) \
    GTEST_SKIP() << "no real reports in " REAL_REPORTS

// Named as users of the platform name it (on Windows: drive letter, backslashes).
std::string report_path(const std::string &name) {
    return std::string(REAL_REPORTS) + static_cast<char>(fs::path::preferred_separator) + name;
}

std::string stem_of(const std::string &name) {
    return fs::path(name).stem().string();
}

std::size_t line_count(const std::string &bytes) {
    return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

/* ------------------------------------------------- every report runs ---- */

struct RealReport {
    std::string name;
    std::optional<std::size_t> fn_rows{};    // lines of fn.out, when known
    std::optional<std::string> mass_line{};  // last line of mass.out; "" when it stays empty
    std::optional<std::string> fn{};         // all of fn.out, when known
};

// The residual structure's modes of the superelement run, from its CYCLES
// column: six rigid-body modes, then 1.70 to 14.79 Hz.
std::string superelement_run_fn() {
    const char *frequencies[] = {"    0.00", "    0.00", "    0.00", "    0.00", "    0.00", "    0.00",
                                 "    1.70", "    1.77", "    1.86", "    3.43", "    7.03", "    7.03",
                                 "   10.84", "   10.98", "   14.11", "   14.79"};
    std::string fn;
    for (int mode = 1; mode <= 16; ++mode)
        fn += fn_line(std::to_string(mode), frequencies[mode - 1]);
    return fn;
}

// fn.out ends at the first page header: the NX, Simcenter and MSC reports
// each print their own. The superelement run prints four components' modes
// before the residual structure's; the MSC run has PARAM,WTMASS,.0025901, so
// its weight generator prints a weight of 4.000018E-02 lb.
const RealReport KNOWN_REPORTS[] = {
    {"nx_sol103_superelements_cms.f06", 16, "", superelement_run_fn()},
    {"msc_sol103_wtmass_weights.f06", 37, " mass =        0.040 lbm\n"},
    {"nx10_sol103_meffmass_250modes_crlf.f06", 50, " mass =  2772231.992 lbm\n"},
    {"nx51_sol103_folding_wing_gpwg.f06", 35, " mass =     3894.290 lbm\n"},
    {"simcenter2412_semodes_givens_eigen_only.f06", 21, ""},
    {"nx_eigen_fragment_tiny.f06", 2, ""},
    {"msc2019_sol103_tenbar_gpwg_crlf.f06", 8, " mass =     7995.649 lbm\n"},
};

// The known reports, then any other report in the folder, of which only
// that it runs to completion is known.
std::vector<RealReport> real_reports() {
    std::vector<RealReport> reports(std::begin(KNOWN_REPORTS), std::end(KNOWN_REPORTS));
    std::error_code missing;
    for (const fs::directory_entry &entry : fs::directory_iterator(REAL_REPORTS, missing)) {
        const std::string name = entry.path().filename().string();
        const bool known = std::any_of(reports.begin(), reports.end(),
                                       [&name](const RealReport &r) { return r.name == name; });
        if (entry.path().extension() == ".f06" && !known)
            reports.push_back({name});
    }
    return reports;
}

// Names the report in test listings.
void PrintTo(const RealReport &report, std::ostream *out) {
    *out << report.name;
}

class EveryReport : public testing::TestWithParam<RealReport> {};

TEST_P(EveryReport, RunsToCompletion) {
    SKIP_WITHOUT_REAL_REPORTS();
    const RealReport &report = GetParam();
    const std::string path = report_path(report.name);
    WorkDir dir;
    const RunResult run = run_f06modes(dir.path(), path + "\n");

    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.console.starts_with(text_file(console_before_passes(path))));
    EXPECT_TRUE(run.console.ends_with(text_file(console_after_passes())));
    for (const char *name : OUTPUT_NAMES)
        EXPECT_TRUE(fs::is_regular_file(dir.path() / name)) << name;
    if (report.fn_rows) {
        EXPECT_EQ(line_count(file_bytes(dir.path() / "fn.out")), *report.fn_rows);
    }
    if (report.fn) {
        EXPECT_TRUE(same_bytes(file_bytes(dir.path() / "fn.out"), text_file(*report.fn)));
    }
    const std::string mass = file_bytes(dir.path() / "mass.out");
    if (report.mass_line && report.mass_line->empty()) {
        EXPECT_EQ(mass, "");
    } else if (report.mass_line) {
        EXPECT_TRUE(mass.ends_with(text_file("\n\n" + *report.mass_line))) << mass;
    }
}

INSTANTIATE_TEST_SUITE_P(RealReports, EveryReport, testing::ValuesIn(real_reports()),
                         [](const testing::TestParamInfo<RealReport> &info) {
                             std::string name = stem_of(info.param.name);
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });

/* ------------------------------------------ tables over their pages ---- */

// A report whose tables go on over several pages: what standard error says
// of them without --all-pages, and what the files hold with it.
struct PagedReport {
    std::string name;
    std::string notes;  // without --all-pages
    int modes;          // of each table, numbered 1 to modes with --all-pages
    bool factors_and_masses;
    std::string fn_end;   // the last line of fn.out
    std::string pf_end;   // the last lines of pf.out, up to the page header that ends its table
    std::string mem_end;  // the last lines of fn_mem_386.out
};

// The mode numbers that begin lines of the text, in order.
std::vector<int> modes_in(const std::string &text) {
    std::vector<int> modes;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = text.substr(at, end - at);
        const std::size_t word = line.find_first_not_of(' ');
        if (word != std::string::npos && std::isdigit(static_cast<unsigned char>(line[word])))
            modes.push_back(std::stoi(line.substr(word)));
    }
    return modes;
}

std::vector<int> modes_1_to(int last) {
    std::vector<int> modes(static_cast<std::size_t>(last));
    std::iota(modes.begin(), modes.end(), 1);
    return modes;
}

// The last rows as the report prints them, checked by hand against it: the
// eigenvalue table's mode 250 at 4.989467E+02 cycles, the effective mass
// table's 250th row (5.765737E-08, 1.973984E-10, 6.050854E-08, 1.354173E-01,
// 2.108581E-01, 7.389167E-01, times 386) and its total (7.181204E+03 three
// times, 6.411031E+10, 6.161225E+10, 1.019988E+10, times 386); the MSC
// report's mode 105 at 7.835061E+09 cycles.
const PagedReport PAGED_REPORTS[] = {
    {"nx10_sol103_meffmass_250modes_crlf.f06", FN_PAGES_NOTE + PF_PAGES_NOTE + MEM_PAGES_NOTE, 250, true,
     "250 \t   498.95 \n",
     "     250    4.989467E+02     -2.401195E-04     -1.404985E-05      2.459848E-04      3.679910E-01     "
     "-4.591929E-01      8.596027E-01\r\n \n\r\n \n",
     "250 \t   498.95 \t   0.0000 \t   0.0000 \t   0.0000 \t  52.2711 \t  81.3912 \t 285.2218 \n"
     "\n TOTAL \t\t\t 2771944.7440 \t 2771944.7440 \t 2771944.7440 \t 24746579660000.0000 \t "
     "23782328500000.0000 \t 3937153680000.0000 \n"},
    {"maew1_msc2013_sol103_105modes.f06", FN_PAGES_NOTE, 105, false, "105 \t 7835061000.00 \n", "", ""},
};

// Names the report in test listings.
void PrintTo(const PagedReport &report, std::ostream *out) {
    *out << report.name;
}

class PagedTables : public testing::TestWithParam<PagedReport> {};

TEST_P(PagedTables, AllPagesReadsEveryMode) {
    SKIP_WITHOUT_REAL_REPORTS();
    const PagedReport &report = GetParam();
    const std::string path = report_path(report.name);
    WorkDir first_page;
    EXPECT_EQ(run_f06modes(first_page.path(), path + "\n").errors, text_file(report.notes));

    WorkDir dir;
    const RunResult run =
        run_f06modes(dir.path(), RunOptions{.input = path + "\n", .command = {F06MODES, "--all-pages"}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    const std::string fn = file_bytes(dir.path() / "fn.out");
    EXPECT_EQ(modes_in(fn), modes_1_to(report.modes));
    EXPECT_TRUE(fn.ends_with(text_file(report.fn_end))) << fn.substr(fn.size() - 100);
    if (!report.factors_and_masses)
        return;
    const std::string pf = file_bytes(dir.path() / "pf.out");
    EXPECT_EQ(modes_in(pf), modes_1_to(report.modes));
    EXPECT_TRUE(pf.ends_with(text_file(report.pf_end))) << pf.substr(pf.size() - 300);
    const std::string mem_386 = file_bytes(dir.path() / "fn_mem_386.out");
    EXPECT_EQ(modes_in(mem_386), modes_1_to(report.modes));
    EXPECT_TRUE(mem_386.ends_with(text_file(report.mem_end))) << mem_386.substr(mem_386.size() - 300);
}

INSTANTIATE_TEST_SUITE_P(RealReports, PagedTables, testing::ValuesIn(PAGED_REPORTS),
                         [](const testing::TestParamInfo<PagedReport> &info) {
                             return stem_of(info.param.name);
                         });

/* ----------------------------------------------------- golden outputs ---- */

// The golden console.txt holds what the passes print: everything between the
// progress lines of the opening and the output list, which name the report
// by its path; errors.txt, where there is one, what the run says on standard
// error. The golden files hold the text as written with "\n" line ends.
const fs::path GOLDEN_DIR = GOLDEN;

// The console text between two marks of the golden console.
std::string between(const std::string &console, const std::string &from, const std::string &to) {
    const std::size_t start = console.find(from);
    const std::size_t end = start == std::string::npos ? start : console.find(to, start + from.size());
    EXPECT_TRUE(start != std::string::npos && end != std::string::npos) << from << " ... " << to;
    return start == std::string::npos || end == std::string::npos
               ? ""
               : console.substr(start + from.size(), end - start - from.size());
}

// The golden outputs of a report, the console split into what each pass
// prints after its announcement and entry lines.
PassOutputs golden_outputs(const fs::path &golden) {
    const std::string console = file_bytes(golden / "console.txt") + "<end>";
    const auto file = [&golden](const char *name) { return file_bytes(golden / name); };
    const std::string errors = fs::exists(golden / "errors.txt") ? file("errors.txt") : "";
    EXPECT_EQ(file("fn_mem.out"), "");
    EXPECT_EQ(file("fn_mem_u.out"), "");
    return {.fn_console = between(console, "\n ref 1 \n\n", "\n ref 2 \n\n"),
            .fn = file("fn.out"),
            .pf_console = between(console, "\n ref 2 \n\n\n in pf \n", "\n ref 3 \n\n"),
            .pf = file("pf.out"),
            .mem_console = between(console, "\n ref 3 \n\n\n find MEM \n", "\n ref 4 \n\n"),
            .mem = file("mem.out"),
            .fn_mem_386 = file("fn_mem_386.out"),
            .mass_console = between(console, "\n ref 4 \n\n", "\n\n<end>"),
            .mass = file("mass.out"),
            .errors = errors};
}

class GoldenReport : public testing::TestWithParam<const char *> {};

TEST_P(GoldenReport, OutputsMatchByteForByte) {
    SKIP_WITHOUT_REAL_REPORTS();
    const std::string path = report_path(GetParam());
    const fs::path golden = GOLDEN_DIR / stem_of(GetParam());
    ASSERT_TRUE(fs::is_directory(golden)) << golden;
    WorkDir dir;
    expect_run(dir, golden_outputs(golden), {.report_name = path});
}

// The NX 10 report has CR LF line ends and prints two effective mass fraction
// tables before the effective mass table, whose TOTAL row stands on its fifth
// page, after the first page header has ended the table. The Simcenter
// report's page headers never say "NX"; the MSC report's say neither NX nor
// SIMCENTER, and its eigenvalue table of 8 modes is followed by the
// resultant tables, which must give no rows.
INSTANTIATE_TEST_SUITE_P(RealReports, GoldenReport,
                         testing::Values("nx10_sol103_meffmass_250modes_crlf.f06",
                                         "simcenter2412_semodes_givens_eigen_only.f06",
                                         "msc2019_sol103_tenbar_gpwg_crlf.f06"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return stem_of(info.param);
                         });

/* ------------------------------------------------------------ summary ---- */

// The 250-mode report with --summary: the eigenvalue table over its five
// pages, the effective masses and both fraction tables. The rows below are
// the report's lines of each mode, checked by hand: the first mode, the last
// of the first page and the first of the second, the last mode (eigenvalue
// table, effective mass table, translational and rotational fractions).
TEST(RealReports, SummaryOfThe250ModeReport) {
    SKIP_WITHOUT_REAL_REPORTS();
    const std::string path = report_path("nx10_sol103_meffmass_250modes_crlf.f06");
    WorkDir dir;
    const RunResult run = run_f06modes(dir.path(), {.input = path + "\n", .command = {F06MODES, "-s"}});
    EXPECT_EQ(run.status, 0);
    const std::vector<std::pair<int, std::string>> rows = {
        {1,
         "1,1,1.243546E+02,1.115144E+01,1.774807E+00,1.000000E+00,1.243546E+02,"
         "4.141691E+03,2.351284E+00,7.177919E-03,2.350525E+07,2.395347E+10,7.052181E+09,"
         "5.767404E-01,3.274221E-04,9.995426E-07,3.666377E-04,3.887778E-01,6.913984E-01,"
         "5.767404E-01,3.274221E-04,9.995426E-07,3.666377E-04,3.887778E-01,6.913984E-01"},
        {50,
         "50,50,3.976117E+05,6.305646E+02,1.003575E+02,1.000000E+00,3.976117E+05,"
         "1.724499E-05,1.520635E-07,2.716074E-07,3.291289E+01,2.729826E+02,2.265895E+02,"
         "2.401407E-09,2.117521E-11,3.782199E-11,5.133790E-10,4.430655E-09,2.221492E-08,"
         "9.999999E-01,9.999982E-01,9.999990E-01,9.999998E-01,9.999997E-01,9.999998E-01"},
        {51,
         "51,51,4.127329E+05,6.424429E+02,1.022480E+02,1.000000E+00,4.127329E+05,"
         "2.880653E-04,4.172506E-05,2.466535E-05,6.154795E+01,1.300438E+03,7.800630E+01,"
         "4.011379E-08,5.810316E-09,3.434710E-09,9.600321E-10,2.110680E-08,7.647766E-09,"
         "9.999999E-01,9.999982E-01,9.999990E-01,9.999998E-01,9.999997E-01,9.999998E-01"},
        {250,
         "250,250,9.828064E+06,3.134974E+03,4.989467E+02,1.000000E+00,9.828064E+06,"
         "5.765737E-08,1.973984E-10,6.050854E-08,1.354173E-01,2.108581E-01,7.389167E-01,"
         "8.028928E-12,2.748821E-14,8.425961E-12,2.112255E-12,3.422341E-12,7.244367E-11,"
         "1.000000E+00,1.000000E+00,1.000000E+00,1.000000E+00,1.000000E+00,1.000000E+00"},
    };
    const std::string csv = file_bytes(dir.path() / "modes.csv");
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = csv.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(csv.substr(at, end - at));
    ASSERT_EQ(lines.size(), 251U);
    for (const auto &[mode, row] : rows) {
        const std::string stored = text_file(row + "\n");  // the line without its last byte, "\n"
        EXPECT_EQ(lines[static_cast<std::size_t>(mode)], stored.substr(0, stored.size() - 1)) << mode;
    }
    // The mode where each sum first reaches 0.9, and the fractions of 0.05
    // or more, from the two fraction tables.
    EXPECT_EQ(between(run.console + "<end>", text_file("\n ref 5 \n\n"), text_file("\n Output Files \n")),
              text_file(" 250 modes, 1.77 to 498.95 Hz \n"
                        " T1  90 % at mode 4 (4.22 Hz), 100.00 % in 250 modes; 5 % or more: 1 4 7 \n"
                        " T2  90 % at mode 6 (5.04 Hz), 100.00 % in 250 modes; 5 % or more: 2 5 6 \n"
                        " T3  90 % at mode 6 (5.04 Hz), 100.00 % in 250 modes; 5 % or more: 2 5 6 \n"
                        " R1  90 % at mode 6 (5.04 Hz), 100.00 % in 250 modes; 5 % or more: 2 5 6 \n"
                        " R2  90 % at mode 7 (7.70 Hz), 100.00 % in 250 modes; 5 % or more: 1 3 4 7 \n"
                        " R3  90 % at mode 4 (4.22 Hz), 100.00 % in 250 modes; 5 % or more: 1 4 \n"));
    // The same report gives the same files, with --all-pages too.
    WorkDir again;
    run_f06modes(again.path(), {.input = path + "\n", .command = {F06MODES, "-s", "--all-pages"}});
    for (const char *name : SUMMARY_NAMES)
        EXPECT_TRUE(same_bytes(file_bytes(again.path() / name), file_bytes(dir.path() / name))) << name;
}

}  // namespace
