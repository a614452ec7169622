// End-to-end runs on printed reports of real Nastran runs: every report in
// the folder runs to completion, with the frequencies and mass the table
// below knows of it, and three of them give exactly the outputs frozen under
// tests/golden/<report stem>/.

#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/expect_run.h"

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

}  // namespace
