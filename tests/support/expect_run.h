// What a run of f06modes must print and write, and the one check of it that
// every end-to-end test uses: expect_run. Also the rules by which the passes
// copy and echo report lines, stated once, for building expected outputs.
#pragma once

#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"

/* ------------------------------------------------ output formats ---- */

// Report lines echoed on the console: each a blank, the line, a blank.
template <class... Lines>
std::string echoed(const Lines &...lines) {
    return ((" " + std::string(lines) + " ") + ...);
}

// Report lines copied into a file: each the line, a blank, a newline.
template <class... Lines>
std::string copied(const Lines &...lines) {
    return ((std::string(lines) + " \n") + ...);
}

// The heading lines that the effective mass table keeps in mem.out: each the
// line and a blank.
template <class... Lines>
std::string kept(const Lines &...lines) {
    return ((std::string(lines) + " ") + ...);
}

// The eigenvalue heading line echoed on the console: a newline, a blank, the
// line, a blank and a newline.
std::string heading_echo(const std::string &line);

// A mode's line in fn.out and on the console: the mode number as printed,
// then the frequency as printed in its field of 8.
std::string fn_line(const std::string &mode, const std::string &frequency);
std::string fn_console_line(const std::string &mode, const std::string &frequency);

// The text without its last byte (a report line without its line end).
std::string without_newline(const std::string &line);

/* ------------------------------------------------------- a run ---- */

// The seven output names, in slot order, and the two files --summary adds
// after them.
extern const char *const OUTPUT_NAMES[7];
extern const char *const SUMMARY_NAMES[2];

// What the four passes print and write for one report. The console fields
// hold a pass's own text only: not the announcement lines, the entry lines
// "\n in pf \n" and "\n find MEM \n", nor the mass pass's closing "\n\n".
// closing holds what the run prints when it closes the files (an I/O error);
// errors what it prints on standard error (the notes of tables cut short).
// With --summary, summary_console holds what follows "\n ref 5 \n\n", and
// modes_csv the whole of modes.csv.
struct PassOutputs {
    std::string fn_console{};
    std::string fn{};
    std::string pf_console{};
    std::string pf{};
    std::string mem_console{};
    std::string mem{};
    std::string fn_mem_386{};
    std::string mass_console{};
    std::string mass{};
    std::string closing{};
    std::string errors{};
    std::string summary_console{};
    std::string modes_csv{};
};

// The name the tests give the report, unless a test is about the name.
inline const std::string REPORT_NAME = "model.f06";

// What a run prints around the passes, as its command line makes it: the
// prompt for the name, the names of the outputs, the key prompt.
struct ConsoleForm {
    bool name_typed = true;       // false: named on the command line, no prompt's line
    std::string output_folder{};  // as the outputs are named and looked for; empty: here
    bool waits_for_key = true;    // false: no key prompt, the run ends with a newline
    bool summary = false;         // --summary: modes.csv and modes.svg opened and listed, the summary printed
};

// How a test runs f06modes on its report, beyond the defaults.
struct RunSetup {
    std::string report_name = REPORT_NAME;  // the name the run reads at the prompt and prints
    // How the program is started; unless run.input is given, the report's
    // name and a newline are typed.
    RunOptions run{};
    ConsoleForm form{};
    int status = 0;                             // the exit status the run must end with
    std::vector<std::string> on_full_device{};  // outputs made links to /dev/full (POSIX)
    bool bystanders = false;  // other files beside the report, which must be left as they were
};

// Writes the report into a fresh working directory under setup.report_name,
// runs f06modes there and compares the exit status, the console and all
// seven output files, byte for byte, with the expected ones.
void expect_run(const std::string &report, const PassOutputs &expected, const RunSetup &setup = {});

// The same in a directory the test has prepared.
void expect_run(const WorkDir &dir, const PassOutputs &expected, const RunSetup &setup = {});

// Runs f06modes in a directory the test has prepared, checks that it created,
// changed and removed nothing there, and hands the run back.
RunResult run_leaving_files_alone(const WorkDir &dir, const RunOptions &options);

// Runs f06modes in a directory the test has prepared, where the file of one
// slot cannot be opened (0 for the report, 1 to 7 for the outputs in slot
// order): the run must stop there with status 1, having created or emptied
// the outputs before that slot and left the others as they were.
void expect_open_failure(const WorkDir &dir, int failing_slot, const RunSetup &setup = {});

// The console a run prints before its first pass: banner, prompt, the blank
// line and the eight progress lines, for a report of this name.
std::string console_before_passes(const std::string &report_name, const ConsoleForm &form = {});

// The console a run prints after its last pass: output list and key prompt.
std::string console_after_passes(const ConsoleForm &form = {});

// The whole console of a completed run on the report of this name, as the
// platform's text stream writes it.
std::string expected_console(const std::string &report_name, const PassOutputs &passes,
                             const ConsoleForm &form = {});

// The console of a run that stops at a file it cannot open: banner, prompt,
// the blank line, the progress lines of the opened_slots slots opened before
// it (the report's first), then the failure line naming the next slot's file.
std::string failed_open_console(const std::string &report_name, int opened_slots,
                                const ConsoleForm &form = {});

// Compares the seven output files in folder with what the passes must write,
// and with summary modes.csv too, and checks that modes.svg is a whole SVG
// file; the files named unread (links to a device) are not read.
void expect_output_files(const std::filesystem::path &folder, const PassOutputs &expected,
                         const std::vector<std::string> &unread = {}, bool summary = false);

// Whether the bytes are the expected ones; a failure tells where the first
// difference lies and shows the bytes around it, so files of megabytes stay
// readable.
::testing::AssertionResult same_bytes(const std::string &actual, const std::string &expected);
