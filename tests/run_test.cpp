// The run sequence end to end: the name read, opening and its failures,
// closing and its I/O errors, the output list.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "support/report_sections.h"

namespace fs = std::filesystem;

namespace {

// A report name and what it takes to make it name something.
struct NamedReport {
    const char *what;
    // Prepares the working directory and returns the name to type.
    std::function<std::string(const WorkDir &)> prepare;
};

/* ------------------------------------------------------- completed run ---- */

// Every file is created, empty, and nothing else in the folder changes.
TEST(RunSequence, ReportWithoutSectionsGivesSevenEmptyFiles) {
    for (const char *report : {"", "just some text\nand more\n"}) {
        SCOPED_TRACE(report);
        expect_run(report, {}, {.bystanders = true});
    }
}

TEST(RunSequence, EverySectionIsWrittenAndTheRunCompletes) {
    expect_run(FULL_REPORT, FULL_OUTPUTS);
}

TEST(RunSequence, NameIsTheFirstWordOfTheInput) {
    const char *const inputs[] = {
        "plain.f06\n", "\n\n  \t plain.f06\n", "plain.f06 with more words\nand lines\n",
        "plain.f06",   "plain.f06\r\n",
    };
    for (const char *input : inputs) {
        SCOPED_TRACE(input);
        expect_run(EIGEN_TABLE, {.fn_console = EIGEN_CONSOLE, .fn = EIGEN_FN},
                   {.report_name = "plain.f06", .run = {.input = input}});
    }
}

// Wherever the report is, the seven files are written in the working
// directory, never beside the report.
TEST(RunSequence, ReportNamedAnyWayIsReadAndOutputsAreWrittenHere) {
    const auto in_runs = [](const WorkDir &dir) {
        fs::create_directory(dir.path() / "runs");
        dir.write("runs/two.f06", EIGEN_TABLE);
    };
    std::vector<NamedReport> names = {
        {"in a subdirectory",
         [&](const WorkDir &dir) {
             in_runs(dir);
             return std::string("runs/two.f06");
         }},
        {"by its absolute path",
         [&](const WorkDir &dir) {
             in_runs(dir);
             return (dir.path() / "runs" / "two.f06").string();
         }},
        {"through a hard link",
         [&](const WorkDir &dir) {
             in_runs(dir);
             fs::create_hard_link(dir.path() / "runs" / "two.f06", dir.path() / "hard.f06");
             return std::string("hard.f06");
         }},
#ifdef _WIN32
        {"with a backslash",
         [&](const WorkDir &dir) {
             in_runs(dir);
             return std::string("runs\\two.f06");
         }},
#else
        {"through a symbolic link",
         [&](const WorkDir &dir) {
             in_runs(dir);
             fs::create_symlink("runs/two.f06", dir.path() / "link.f06");
             return std::string("link.f06");
         }},
#endif
    };
    for (const NamedReport &named : names) {
        SCOPED_TRACE(named.what);
        WorkDir dir;
        const std::string name = named.prepare(dir);
        expect_run(dir, {.fn_console = EIGEN_CONSOLE, .fn = EIGEN_FN}, {.report_name = name});
        for (const char *output : OUTPUT_NAMES)
            EXPECT_FALSE(fs::exists(dir.path() / "runs" / output)) << output;
    }
}

TEST(RunSequence, SecondRunReplacesEveryFile) {
    WorkDir dir;
    dir.write(REPORT_NAME, EIGEN_TABLE);
    for (const char *name : OUTPUT_NAMES)
        dir.write(name, "left from an earlier run\n");
    expect_run(dir, {.fn_console = EIGEN_CONSOLE, .fn = EIGEN_FN});
}

TEST(RunSequence, NameOf259CharactersIsUsedWhole) {
    WorkDir dir;
    // No file name may pass 255 bytes, so the long name needs a directory part.
    const std::string folder(200, 'd');
    const std::string name = folder + "/" + std::string(259 - folder.size() - 1, 'r');
    ASSERT_EQ(name.size(), 259u);
    fs::create_directory(dir.path() / folder);
    dir.write(name, EIGEN_TABLE);
    expect_run(dir, {.fn_console = EIGEN_CONSOLE, .fn = EIGEN_FN}, {.report_name = name});
}

/* ----------------------------------------------------- opening fails ---- */

TEST(OpenFailure, ReportThatCannotBeReadLeavesEveryOutputAlone) {
    struct Case {
        const char *what;
        std::string input;
        std::string name_in_message;
    };
    // A report named with 260 characters, one more than a name may have.
    const std::string long_name = std::string(200, 'd') + "/" + std::string(59, 'r');
    const Case cases[] = {
        {"no input at all", "", ""},
        {"only white space", " \n\t\n", ""},
        {"no such file", "missing.f06\n", "missing.f06"},
        {"a directory", "folder\n", "folder"},
#ifdef _WIN32
        {"a device", "NUL\n", "NUL"},
#else
        {"a FIFO", "fifo.f06\n", "fifo.f06"},
        {"a device", "/dev/null\n", "/dev/null"},
        {"a dangling link", "dangling.f06\n", "dangling.f06"},
        {"a looping link", "loop.f06\n", "loop.f06"},
#endif
        {"260 characters naming a report", long_name + "\n", long_name},
        {"261 characters", long_name + "r\n", long_name + "r"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        fs::create_directory(dir.path() / "folder");
#ifndef _WIN32
        ASSERT_EQ(mkfifo((dir.path() / "fifo.f06").c_str(), 0600), 0);
        fs::create_symlink("nowhere.f06", dir.path() / "dangling.f06");
        fs::create_symlink("loop.f06", dir.path() / "loop.f06");
#endif
        // Also the 260-character beginning of the longer name: it must not be opened.
        fs::create_directory(dir.path() / std::string(200, 'd'));
        dir.write(long_name, EIGEN_TABLE);
        // An output of an earlier run, which must keep its content.
        dir.write("mem.out", "kept\n");
        expect_open_failure(dir, 0, {.report_name = c.name_in_message, .run = {.input = c.input}});
    }
}

// Creating the outputs would empty the report before it is read.
TEST(OpenFailure, ReportThatIsAnOutputIsRefusedUnchanged) {
    std::vector<NamedReport> names = {
        {"fn.out", [](const WorkDir &) { return std::string("fn.out"); }},
        {"./mem.out", [](const WorkDir &) { return std::string("./mem.out"); }},
        {"by its absolute path", [](const WorkDir &dir) { return (dir.path() / "fn.out").string(); }},
        {"through a hard link",
         [](const WorkDir &dir) {
             fs::create_hard_link(dir.path() / "mem.out", dir.path() / "hard.f06");
             return std::string("hard.f06");
         }},
#ifdef _WIN32
        // Windows names ignore case and take either separator.
        {"FN.OUT", [](const WorkDir &) { return std::string("FN.OUT"); }},
        {"Mem.Out", [](const WorkDir &) { return std::string("Mem.Out"); }},
        {".\\mem.out", [](const WorkDir &) { return std::string(".\\mem.out"); }},
#else
        {"through a symbolic link",
         [](const WorkDir &dir) {
             fs::create_symlink("fn.out", dir.path() / "link.f06");
             return std::string("link.f06");
         }},
#endif
    };
    for (const NamedReport &named : names) {
        SCOPED_TRACE(named.what);
        WorkDir dir;
        dir.write("fn.out", EIGEN_TABLE);
        dir.write("mem.out", EIGEN_TABLE);
        const std::string name = named.prepare(dir);
        expect_open_failure(dir, 0, {.report_name = name});
    }
}

// The outputs are opened in slot order: fn.out, mass.out, mem.out, pf.out,
// fn_mem.out, fn_mem_u.out, fn_mem_386.out, and with --summary modes.csv and
// modes.svg after them.
TEST(OpenFailure, OutputThatCannotBeCreatedStopsTheRunThere) {
    for (int failing = 1; failing <= 9; ++failing) {
        const bool summary = failing > 7;
        const std::string failing_name = summary ? SUMMARY_NAMES[failing - 8] : OUTPUT_NAMES[failing - 1];
        SCOPED_TRACE(failing_name);
        WorkDir dir;
        dir.write(REPORT_NAME, EIGEN_TABLE);
        for (const char *name : OUTPUT_NAMES)
            dir.write(name, "stale\n");
        for (const char *name : SUMMARY_NAMES)
            dir.write(name, "stale\n");
        fs::remove(dir.path() / failing_name);
        fs::create_directory(dir.path() / failing_name);
        RunSetup setup;
        if (summary)
            setup = {.run = {.command = {F06MODES, "--summary"}}, .form = {.summary = true}};
        expect_open_failure(dir, failing, setup);
        EXPECT_EQ(dir.read(REPORT_NAME), EIGEN_TABLE);
        if (failing != 9) {
            EXPECT_EQ(dir.read("modes.svg"), "stale\n");
        }
    }
}

// A report named like a summary file would be emptied by a run with
// --summary before it is read: refused then, read without the option.
TEST(OpenFailure, ReportNamedLikeASummaryFile) {
    for (const char *name : SUMMARY_NAMES) {
        SCOPED_TRACE(name);
        WorkDir dir;
        dir.write(name, EIGEN_TABLE);
        expect_open_failure(
            dir, 0, {.report_name = name, .run = {.command = {F06MODES, "-s"}}, .form = {.summary = true}});
        EXPECT_EQ(dir.read(name), EIGEN_TABLE);
        EXPECT_EQ(run_f06modes(dir.path(), std::string(name) + "\n").status, 0);
        EXPECT_EQ(dir.read("fn.out"), text_file(EIGEN_FN));
        EXPECT_EQ(dir.read(name), EIGEN_TABLE);
    }
}

/* ----------------------------------------------------- I/O errors ---- */

// A failed write is reported when its file is closed: fn.out when its table
// ends, the others when the run closes them. The other files are complete.
// The size of the buffer the C library gives a file in this folder: a block
// of its file system.
std::size_t stream_buffer_size(const fs::path &folder) {
#ifdef _WIN32
    static_cast<void>(folder);
    return BUFSIZ;
#else
    struct stat status {};
    return stat(folder.c_str(), &status) == 0 ? static_cast<std::size_t>(status.st_blksize) : BUFSIZ;
#endif
}

// The whole report with an eigenvalue table of modes 100 and up, the first
// count of them, and what a run on it prints and writes when fn.out cannot
// grow past limit bytes.
std::pair<std::string, PassOutputs> many_modes_over_limit(int count, std::size_t limit) {
    std::string report = EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS;
    PassOutputs expected = FULL_OUTPUTS;
    expected.fn_console = heading_echo(EIGEN_HEADING);
    expected.fn = "";
    for (int n = 100; n < 100 + count; ++n) {
        const std::string mode = std::to_string(n);
        report += "   " + mode + "   " + mode + "   1.0E+00   1.0E+00   2.5E+00   1.0E+00   1.0E+00\n";
        expected.fn += fn_line(mode, "    2.50");
        expected.fn_console += fn_console_line(mode, "    2.50");
    }
    expected.fn_console += " Failed to write file: fn.out \n";
    expected.fn.resize(limit);
    return {report + PAGE + PF_TABLE + MEM_TABLE + MASS_BLOCK, expected};
}

TEST(WriteFailure, IsReportedWhenTheFileIsClosed) {
    POSIX_ONLY("/dev/full and file-size limits");
    // fn.out of 1,000 modes, 16 or 17 bytes each, crosses a limit of 4,096 bytes.
    constexpr long LIMIT = 4096;
    const auto [many_modes, over_limit] = many_modes_over_limit(1000, LIMIT);
    // fn.out's buffer is as large as a block of the file system. With the
    // limit one buffer, the second buffer's write fails when a row of 16
    // bytes does not fit behind it; the C library then drops the buffer and
    // that row, so nothing is left for the close to fail on: only the
    // stream's error flag records the failure.
    const std::size_t buffer = stream_buffer_size(WorkDir().path());
    ASSERT_EQ(buffer % 16, 0u);
    ASSERT_LE(2 * buffer / 16 + 1, 900u) << "the modes must have three digits";
    const auto [two_buffers_and_a_row, flush_over_limit] =
        many_modes_over_limit(static_cast<int>(2 * buffer / 16 + 1), buffer);

    PassOutputs fn_full = FULL_OUTPUTS;
    fn_full.fn_console += " Failed to write file: fn.out \n";
    PassOutputs mass_full = FULL_OUTPUTS;
    mass_full.closing = " Failed to write file: mass.out \n";
    PassOutputs summary_svg_full = with_summary(FULL_OUTPUTS);
    summary_svg_full.closing = " Failed to write file: mass.out \n Failed to write file: modes.svg \n";
    PassOutputs pf_and_mem_full = FULL_OUTPUTS;
    pf_and_mem_full.closing = " Failed to write file: mem.out \n Failed to write file: pf.out \n";

    struct Case {
        const char *what;
        std::string report;
        PassOutputs expected;
        RunSetup setup;
    };
    const std::vector<Case> cases = {
        {"fn.out on a full device", FULL_REPORT, fn_full, {.status = 1, .on_full_device = {"fn.out"}}},
        {"mass.out on a full device", FULL_REPORT, mass_full, {.status = 1, .on_full_device = {"mass.out"}}},
        {"pf.out and mem.out, in slot order",
         FULL_REPORT,
         pf_and_mem_full,
         {.status = 1, .on_full_device = {"mem.out", "pf.out"}}},
        // Nothing is written to it, so nothing fails.
        {"fn_mem.out on a full device", FULL_REPORT, FULL_OUTPUTS, {.on_full_device = {"fn_mem.out"}}},
        {"modes.svg on a full device, after the seven",
         FULL_REPORT,
         summary_svg_full,
         {.run = {.command = {F06MODES, "--summary"}},
          .form = {.summary = true},
          .status = 1,
          .on_full_device = {"modes.svg", "mass.out"}}},
        // The write past the limit fails instead of ending the program.
        {"fn.out over the file-size limit",
         many_modes,
         over_limit,
         {.run = {.file_size_limit = LIMIT}, .status = 1}},
        {"fn.out over the file-size limit in mid-table, at a flush",
         two_buffers_and_a_row,
         flush_over_limit,
         {.run = {.file_size_limit = static_cast<long>(buffer)}, .status = 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        dir.write(REPORT_NAME, c.report);
        expect_run(dir, c.expected, c.setup);
    }
}

}  // namespace
