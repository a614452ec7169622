// The command line, end to end: each command line run on the built program as
// a user or a script would, with what it must print on standard output and
// error, the status it must end with, and which files it must write or leave
// alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "support/report_sections.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> command(const std::vector<std::string> &arguments) {
    std::vector<std::string> line = {F06MODES};
    line.insert(line.end(), arguments.begin(), arguments.end());
    return line;
}

const std::string TRY_HELP = "Try 'f06modes --help'.\n";

/* ------------------------------------------------------------- runs ---- */

// A run of the full report, named on the command line or typed.
struct RunCase {
    const char *what;
    std::vector<std::string> arguments;
    std::optional<std::string> typed;  // nothing typed when not given
    std::string report_name;           // as the run prints it
    ConsoleForm form;
};

const ConsoleForm NAMED{.name_typed = false, .waits_for_key = false};

// Named on the command line, its files written into the folder.
ConsoleForm named_into(const std::string &folder) {
    return {.name_typed = false, .output_folder = folder, .waits_for_key = false};
}

ConsoleForm named_summary() {
    return {.name_typed = false, .waits_for_key = false, .summary = true};
}

std::vector<RunCase> run_cases() {
    return {
        {"report named", {REPORT_NAME}, "", REPORT_NAME, NAMED},
        {"report named, with words typed anyway", {REPORT_NAME}, "other.f06\n", REPORT_NAME, NAMED},
        {"name with blanks, whole", {"wing modes.f06"}, "", "wing modes.f06", NAMED},
        {"name after --, starting with -", {"--", "-x.f06"}, "", "-x.f06", NAMED},
        {"-o DIR before the report", {"-o", "out", REPORT_NAME}, "", REPORT_NAME, named_into("out")},
        {"-o DIR after the report", {REPORT_NAME, "-o", "out"}, "", REPORT_NAME, named_into("out")},
        {"-oDIR", {"-oout", REPORT_NAME}, "", REPORT_NAME, named_into("out")},
        {"--output-dir DIR, parents made",
         {"--output-dir", "runs/a/b", REPORT_NAME},
         "",
         REPORT_NAME,
         named_into("runs/a/b")},
        {"--output-dir=DIR/", {"--output-dir=out/", REPORT_NAME}, "", REPORT_NAME, named_into("out/")},
        {"-o . is the current folder", {"-o", ".", REPORT_NAME}, "", REPORT_NAME, NAMED},
        {"-o DIR, name typed", {"-o", "out"}, std::nullopt, REPORT_NAME, {.output_folder = "out"}},
        {"--no-wait, name typed", {"--no-wait"}, std::nullopt, REPORT_NAME, {.waits_for_key = false}},
        {"--no-wait and a report", {"--no-wait", REPORT_NAME}, "", REPORT_NAME, NAMED},
        {"name outside ASCII", {"Prüfstand_modes.f06"}, "", "Prüfstand_modes.f06", NAMED},
        {"name in CJK", {"振動.f06"}, "", "振動.f06", NAMED},
        {"name outside ASCII typed", {}, "振動 modes.f06\n", "振動", {}},
        {"-a, every page", {"-a", REPORT_NAME}, "", REPORT_NAME, NAMED},
        {"-s, the summary", {"-s", REPORT_NAME}, "", REPORT_NAME, named_summary()},
        {"-as, both", {"-as", REPORT_NAME}, "", REPORT_NAME, named_summary()},
        {"--summary, name typed, files into a folder",
         {"--summary", "-o", "out"},
         std::nullopt,
         REPORT_NAME,
         {.output_folder = "out", .summary = true}},
        {"output folder outside ASCII",
         {"-o", "Ergebnisse_ü", REPORT_NAME},
         "",
         REPORT_NAME,
         named_into("Ergebnisse_ü")},
    };
}

TEST(CommandLine, RunsAsAsked) {
    for (const RunCase &c : run_cases()) {
        SCOPED_TRACE(c.what);
        const RunSetup setup{.report_name = c.report_name,
                             .run = {.input = c.typed, .command = command(c.arguments)},
                             .form = c.form};
        expect_run(FULL_REPORT, c.form.summary ? with_summary(FULL_OUTPUTS) : FULL_OUTPUTS, setup);
    }
}

// The files go into the output folder only; the working folder keeps what
// it held.
TEST(CommandLine, OutputFolderTakesTheFilesAndNothingElseChanges) {
    WorkDir dir;
    dir.write(REPORT_NAME, FULL_REPORT);
    for (const char *name : OUTPUT_NAMES)
        dir.write(name, "left from an earlier run\n");
    expect_run(
        dir, FULL_OUTPUTS,
        {.run = {.input = "", .command = command({"-o", "out", REPORT_NAME})}, .form = named_into("out")});
    for (const char *name : OUTPUT_NAMES)
        EXPECT_EQ(dir.read(name), "left from an earlier run\n") << name;
}

#ifdef _WIN32
// A name piped in by a program that writes the ANSI code page, as older
// Windows programs do, is the same name.
TEST(CommandLine, NameTypedInTheAnsiCodePage) {
    const std::wstring wide = L"Pr\u00fcfstand.f06";
    std::string ansi(64, '\0');
    ansi.resize(static_cast<std::size_t>(WideCharToMultiByte(
        CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(), 64, nullptr, nullptr)));
    expect_run(FULL_REPORT, FULL_OUTPUTS, {.report_name = "Prüfstand.f06", .run = {.input = ansi + "\n"}});
}
#endif

TEST(CommandLine, ReportNamedThatCannotBeOpened) {
    WorkDir dir;
    expect_open_failure(dir, 0,
                        {.report_name = "missing.f06",
                         .run = {.input = "", .command = command({"missing.f06"})},
                         .form = NAMED});
}

/* --------------------------------------------- help, version, errors ---- */

// A command line that touches no file: what it prints and how it ends.
struct AnswerCase {
    const char *what;
    std::vector<std::string> arguments;
    int status;
    std::string out;  // standard output, whole; "usage" for the help text
    std::string err;  // standard error, whole
};

std::vector<AnswerCase> answer_cases() {
    const std::string version = "f06modes " F06MODES_VERSION "\n";
    return {
        {"-h", {"-h"}, 0, "usage", ""},
        {"--help", {"--help"}, 0, "usage", ""},
        {"--help after a report", {REPORT_NAME, "--help"}, 0, "usage", ""},
#ifdef _WIN32
        {"/?", {"/?"}, 0, "usage", ""},
#endif
        {"-V", {"-V"}, 0, version, ""},
        {"--version", {"--version", REPORT_NAME}, 0, version, ""},
        {"unknown short option", {"-x", REPORT_NAME}, 2, "", "f06modes: unknown option '-x'\n" + TRY_HELP},
        {"unknown long option", {"--pages=2"}, 2, "", "f06modes: unknown option '--pages'\n" + TRY_HELP},
        {"-o without its folder",
         {REPORT_NAME, "-o"},
         2,
         "",
         "f06modes: option '-o' needs a folder\n" + TRY_HELP},
        {"--output-dir without its folder",
         {"--output-dir"},
         2,
         "",
         "f06modes: option '--output-dir' needs a folder\n" + TRY_HELP},
        {"an empty output folder",
         {"--output-dir=", REPORT_NAME},
         2,
         "",
         "f06modes: an empty name is no output folder\n" + TRY_HELP},
        {"a value for --summary",
         {"--summary=yes", REPORT_NAME},
         2,
         "",
         "f06modes: option '--summary' takes no value\n" + TRY_HELP},
        {"a value for --no-wait",
         {"--no-wait=yes", REPORT_NAME},
         2,
         "",
         "f06modes: option '--no-wait' takes no value\n" + TRY_HELP},
        {"a second report",
         {REPORT_NAME, "-o", "out", "b.f06"},
         2,
         "",
         "f06modes: more than one report: 'model.f06' and 'b.f06'\n" + TRY_HELP},
    };
}

// The help names the synopsis, every option, the seven files and the exit
// statuses.
void expect_usage(const std::string &out) {
    EXPECT_TRUE(out.starts_with(text_file("Usage: f06modes [OPTION]... [REPORT]\n"))) << out;
    const char *const lines[] = {"-o, --output-dir=DIR",
                                 "-a, --all-pages",
                                 "-s, --summary",
                                 "--no-wait",
                                 "-h, --help",
                                 "-V, --version",
                                 "  0  done",
                                 "  1  a file could not be opened, read or written",
                                 "  2  the command line was wrong"};
    for (const char *line : lines)
        EXPECT_NE(out.find(line), std::string::npos) << line;
    for (const char *name : OUTPUT_NAMES)
        EXPECT_NE(out.find(std::string("\n  ") + name + " "), std::string::npos) << name;
    for (const char *name : SUMMARY_NAMES)
        EXPECT_NE(out.find(std::string("\n  ") + name + " "), std::string::npos) << name;
}

TEST(CommandLine, AnswersWithoutTouchingAFile) {
    for (const AnswerCase &c : answer_cases()) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        dir.write(REPORT_NAME, FULL_REPORT);
        dir.write("fn.out", "left from an earlier run\n");
        const RunResult run =
            run_leaving_files_alone(dir, {.input = REPORT_NAME + "\n", .command = command(c.arguments)});
        EXPECT_EQ(run.status, c.status);
        if (c.out == "usage")
            expect_usage(run.console);
        else
            EXPECT_EQ(run.console, text_file(c.out));
        EXPECT_EQ(run.errors, text_file(c.err));
    }
}

// An output folder that cannot be made: one line naming it and the system's
// reason, and no file written anywhere.
TEST(CommandLine, OutputFolderThatCannotBeMade) {
    for (const std::string &folder : {REPORT_NAME, REPORT_NAME + "/out"}) {
        SCOPED_TRACE(folder);
        WorkDir dir;
        dir.write(REPORT_NAME, FULL_REPORT);
        const RunResult run =
            run_leaving_files_alone(dir, {.input = "", .command = command({"-o", folder, REPORT_NAME})});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.console, "");
        const std::string start = "f06modes: cannot make the output folder '" + folder + "': ";
        EXPECT_TRUE(run.errors.starts_with(start)) << run.errors;
        EXPECT_GT(run.errors.size(), start.size() + 2) << "the system's reason";
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line";
    }
}

}  // namespace
