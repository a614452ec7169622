// The expected console and files of a run, and expect_run.

#include "expect_run.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>

namespace fs = std::filesystem;

// Slots 1 to 7 in this order: slot_name maps slot n to entry n - 1, so the expected "opened" lines
// and the output list follow it, and output_states and expect_outputs_up_to index their arrays the
// same way.
const char *const OUTPUT_NAMES[7] = {"fn.out",     "mass.out",     "mem.out",       "pf.out",
                                     "fn_mem.out", "fn_mem_u.out", "fn_mem_386.out"};
// Slots 8 and 9, opened only when form.summary is set; without it, expect_output_files requires
// that neither file exists.
const char *const SUMMARY_NAMES[2] = {"modes.csv", "modes.svg"};

/* ------------------------------------------------ output formats ---- */

std::string heading_echo(const std::string &line) {
    // A blank line, then the line framed by one space on each side, so "ref 1" gives "\n ref 1
    // \n".
    return "\n " + line + " \n";
}

// The mode and frequency go in exactly as given, with no padding, joined by a tab between two
// spaces and closed by a space before the newline.
std::string fn_line(const std::string &mode, const std::string &frequency) {
    return mode + " \t " + frequency + " \n";
}

// The console form of an fn.out line: two spaces instead of the tab.
std::string fn_console_line(const std::string &mode, const std::string &frequency) {
    return mode + "  " + frequency + " \n";
}

// Drops the last character, the newline of a line that ends in one; an empty string stays empty,
// because size() - 1 wraps to npos and substr then takes the whole, empty, string.
std::string without_newline(const std::string &line) {
    return line.substr(0, line.size() - 1);
}

/* ------------------------------------------------------ consoles ---- */

namespace {

const std::string BANNER = "\n f06modes " F06MODES_VERSION
                           " - natural frequencies and modal mass from a Nastran report \n"
                           "\n\n f06modes, by the f06modes maintainers\n"
                           " maintainers@users.noreply.c-seed-83b2dc46.example\n"
                           "\n\n The input file is a NX Nastran output file \n"
                           " from a SOL SEMODES analysis. \n";
const std::string PROMPT = "\n\n Enter the *.f06 filename \n";

// An output's name as the run prints it: with the folder it was asked to
// write into, joined as the system joins names.
std::string output_name(const ConsoleForm &form, const char *name) {
    // With no folder asked for, the outputs are named bare, as the run writes them into its
    // working directory.
    if (form.output_folder.empty())
        return name;
#ifdef _WIN32
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    // A trailing '/' counts as a separator even on Windows, so "out/" gives "out/fn.out" while
    // "out" gives "out\fn.out" there and "out/fn.out" elsewhere.
    const bool ends_in_separator = form.output_folder.back() == '/' || form.output_folder.back() == separator;
    return form.output_folder + (ends_in_separator ? "" : std::string(1, separator)) + name;
}

// Slot 0 is the report, never prefixed with the output folder; slots 1 to 7 are OUTPUT_NAMES and 8
// and up are SUMMARY_NAMES.
std::string slot_name(const std::string &report_name, int slot, const ConsoleForm &form) {
    if (slot == 0)
        return report_name;
    return output_name(form, slot <= 7 ? OUTPUT_NAMES[slot - 1] : SUMMARY_NAMES[slot - 8]);
}

// The slots a run opens: the report and the seven outputs, and the summary's two.
int slots_opened(const ConsoleForm &form) {
    // The report, seven outputs and, with --summary, modes.csv and modes.svg.
    return form.summary ? 10 : 8;
}

// Banner, the prompt when the name is typed, and the blank line before the
// progress lines.
std::string banner(const ConsoleForm &form) {
    // The final "\n" is the blank line that precedes the first "File: ... opened." line.
    return BANNER + (form.name_typed ? PROMPT : "") + "\n";
}

}  // namespace

// One "opened" line per slot, the report first; with_summary_lines and expected_console both build
// on this, so a change here moves every expected console.
std::string console_before_passes(const std::string &report_name, const ConsoleForm &form) {
    std::string console = banner(form);
    for (int slot = 0; slot < slots_opened(form); ++slot)
        console += " File: " + slot_name(report_name, slot, form) + " opened. \n";
    return console;
}

std::string console_after_passes(const ConsoleForm &form) {
    std::string console = "\n Output Files \n";
    // Starts at slot 1 so the report itself is not listed, which is also why the report name
    // passed is empty.
    for (int slot = 1; slot < slots_opened(form); ++slot)
        console += "\n " + slot_name("", slot, form) + " ";
    return console + (form.waits_for_key ? "\n\n press any key to continue \n" : "\n");
}

std::string expected_console(const std::string &report_name, const PassOutputs &passes,
                             const ConsoleForm &form) {
    // The passes appear in the fixed order ref 1 to ref 4, with the "in pf" and "find MEM" markers
    // inside them; "ref 5" and the summary appear only with --summary, just before the closing
    // text. The whole is passed through text_file once.
    return text_file(console_before_passes(report_name, form) + "\n ref 1 \n\n" + passes.fn_console +
                     "\n ref 2 \n\n" + "\n in pf \n" + passes.pf_console + "\n ref 3 \n\n" +
                     "\n find MEM \n" + passes.mem_console + "\n ref 4 \n\n" + passes.mass_console + "\n\n" +
                     (form.summary ? "\n ref 5 \n\n" + passes.summary_console : "") + passes.closing +
                     console_after_passes(form));
}

std::string failed_open_console(const std::string &report_name, int opened_slots, const ConsoleForm &form) {
    std::string console = banner(form);
    for (int slot = 0; slot < opened_slots; ++slot)
        console += " File: " + slot_name(report_name, slot, form) + " opened. \n";
    // The run stops after opened_slots slots, so the slot that failed is the next one, named in
    // the failure line, and no output list follows.
    return text_file(console + " Failed to open file: " + slot_name(report_name, opened_slots, form) + " \n");
}

/* ------------------------------------------------------- files ---- */

void expect_output_files(const fs::path &folder, const PassOutputs &expected,
                         const std::vector<std::string> &unread, bool summary) {
    // fn_mem.out and fn_mem_u.out are expected empty in every run.
    const std::string empty;
    // Each pair binds a reference to a member of expected (or to empty), so nothing is copied; the
    // order here does not matter, because each file is checked by name.
    const std::pair<const char *, const std::string &> files[] = {{"fn.out", expected.fn},
                                                                  {"pf.out", expected.pf},
                                                                  {"mem.out", expected.mem},
                                                                  {"mass.out", expected.mass},
                                                                  {"fn_mem_386.out", expected.fn_mem_386},
                                                                  {"fn_mem.out", empty},
                                                                  {"fn_mem_u.out", empty}};
    // expect_run passes the outputs it linked to /dev/full as unread, and those are skipped.
    const auto to_read = [&unread](const char *name) {
        return std::find(unread.begin(), unread.end(), name) == unread.end();
    };
    for (const auto &[name, bytes] : files) {
        if (to_read(name)) {
            EXPECT_TRUE(same_bytes(file_bytes(folder / name), text_file(bytes))) << name;
        }
    }
    if (summary) {
        if (to_read("modes.csv")) {
            EXPECT_TRUE(same_bytes(file_bytes(folder / "modes.csv"), text_file(expected.modes_csv)))
                << "modes.csv";
        }
        if (to_read("modes.svg")) {
            const std::string svg = file_bytes(folder / "modes.svg");
            // Only the start and the end of the SVG are checked, to show it was written whole.
            EXPECT_TRUE(svg.starts_with("<?xml") && svg.ends_with(text_file("</svg>\n")))
                << "modes.svg is whole";
        }
    } else {
        // Without --summary, a run must not create the summary files at all.
        for (const char *name : SUMMARY_NAMES)
            EXPECT_FALSE(fs::exists(folder / name)) << name << " without --summary";
    }
}

::testing::AssertionResult same_bytes(const std::string &actual, const std::string &expected) {
    if (actual == expected)
        return ::testing::AssertionSuccess();
    // at stops at the first differing byte, or at the shorter length when one text is a prefix of
    // the other.
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    // The window starts up to 40 bytes before the difference and spans 80: a difference at byte
    // 100 shows bytes 60 to 139, one at byte 10 shows bytes 0 to 79.
    const std::size_t from = at < 40 ? 0 : at - 40;
    return ::testing::AssertionFailure()
           << "sizes " << actual.size() << " and " << expected.size()
           << " expected, first difference at byte " << at
           << "\n  actual:   " << ::testing::PrintToString(actual.substr(from, 80))
           << "\n  expected: " << ::testing::PrintToString(expected.substr(from, 80));
}

/* --------------------------------------------------- bystanders ---- */

namespace {

bool is_output(const fs::path &relative) {
    // Only a top-level name can match, so "old/fn.out" is a bystander, not an output.
    for (const char *name : OUTPUT_NAMES)
        if (relative == name)
            return true;
    return false;
}

// Files a user may keep beside a report: none of them is any run's business.
void add_bystanders(const WorkDir &dir) {
    // A note, a backup and a subfolder copy named like an output, and a symlink where the platform
    // allows one: a run must leave every one of them untouched.
    dir.write("notes.txt", "model A, run 3\n");
    dir.write("fn.out.bak", "1 \t     9.99 \n");
    fs::create_directory(dir.path() / "old");
    dir.write("old/fn.out", "1 \t     8.88 \n");
#ifndef _WIN32
    fs::create_symlink("notes.txt", dir.path() / "latest");
#endif
}

// Everything in the directory, or everything but the seven outputs: for each
// entry its identity, type, size, modification time, and its bytes or link
// target.
std::map<std::string, std::string> surroundings(const fs::path &dir, bool with_outputs = false) {
    std::map<std::string, std::string> entries;
    // The default recursive iterator does not descend through directory symlinks, so "latest" is
    // described once, as a link.
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(dir)) {
        const fs::path relative = entry.path().lexically_relative(dir);
        if (!with_outputs && is_output(relative))
            continue;
        // symlink_status describes the link itself, not its target.
        const fs::file_status status = entry.symlink_status();
        std::string description = file_identity(entry.path());
        if (fs::is_symlink(status))
            description += " -> " + fs::read_symlink(entry.path()).string();
        else if (fs::is_regular_file(status))
            description += " " + file_bytes(entry.path());
        // Keyed by relative path, so snapshots taken before and after a run compare entry by
        // entry.
        entries[relative.string()] = description;
    }
    return entries;
}

void expect_same_surroundings(const std::map<std::string, std::string> &before,
                              const std::map<std::string, std::string> &after) {
    // This loop catches entries that were removed or changed; the next one catches new ones.
    // Outputs left out of both snapshots never count as having appeared.
    for (const auto &[name, was] : before) {
        const auto now = after.find(name);
        if (now == after.end())
            ADD_FAILURE() << name << " is gone";
        else
            EXPECT_TRUE(same_bytes(now->second, was)) << name << " changed";
    }
    for (const auto &entry : after)
        EXPECT_TRUE(before.contains(entry.first)) << entry.first << " appeared";
}

// What each output file is: its bytes, or that it is missing, a directory or
// a device.
std::array<std::string, 7> output_states(const WorkDir &dir) {
    std::array<std::string, 7> states;
    for (std::size_t slot = 0; slot < states.size(); ++slot) {
        const fs::path file = dir.path() / OUTPUT_NAMES[slot];
        // The directory test comes first. is_regular_file follows links, so a link to /dev/full
        // shows as "<device>", while a link to a regular file is read.
        if (fs::is_directory(file))
            states[slot] = "<directory>";
        else if (fs::exists(file) && !fs::is_regular_file(file))
            states[slot] = "<device>";
        else
            states[slot] = file_bytes(file);
    }
    return states;
}

// After a run that stopped at the slot it could not open: the outputs of the
// slots before it are empty, those of the others as they were.
void expect_outputs_up_to(const WorkDir &dir, int failing_slot, const std::array<std::string, 7> &before) {
    const std::array<std::string, 7> after = output_states(dir);
    for (int slot = 1; slot <= 7; ++slot) {
        const std::string &state = after[static_cast<std::size_t>(slot - 1)];
        // With failing_slot 3, fn.out and mass.out must now be empty, and mem.out onward must be
        // as they were before the run.
        EXPECT_EQ(state, slot < failing_slot ? "" : before[static_cast<std::size_t>(slot - 1)])
            << OUTPUT_NAMES[slot - 1];
    }
}

// The console a run must print with standard output set up as asked.
void expect_console(const std::string &console, const std::string &expected, Output out) {
    switch (out) {
    case Output::piped: EXPECT_TRUE(same_bytes(console, expected)) << "console"; break;
    // The reader stops early, so the run may print only part of the console, but at least some of
    // it, and what it prints must be the expected text's start.
    case Output::reader_leaves_early:
        EXPECT_FALSE(console.empty());
        EXPECT_TRUE(same_bytes(console, expected.substr(0, console.size()))) << "console";
        break;
    // Any other setup captures nothing on standard output.
    default: EXPECT_EQ(console, "");
    }
}

}  // namespace

/* ---------------------------------------------------------- runs ---- */

void expect_run(const std::string &report, const PassOutputs &expected, const RunSetup &setup) {
    WorkDir dir;
    dir.write(setup.report_name, report);
    expect_run(dir, expected, setup);
}

namespace {

// Standard error without the lines a coverage build's counters print when
// they cannot be written (past a file-size limit the test sets).
std::string without_coverage_errors(const std::string &errors) {
    std::string kept;
    for (std::size_t at = 0, end; at < errors.size(); at = end) {
        // find returns npos on an unterminated last line, and the min makes end the size: for
        // "a\nb" the lines are "a\n" and then "b".
        end = std::min(errors.find('\n', at), errors.size() - 1) + 1;
        const std::string line = errors.substr(at, end - at);
        if (!line.starts_with("libgcov profiling error:") && !line.starts_with("profiling:"))
            kept += line;
    }
    return kept;
}

// Sets up dir as asked, runs f06modes there, checks how the run ended, what
// it said on standard error and that the bystanders are untouched, and hands
// the run to check.
void run_and_check(const WorkDir &dir, const RunSetup &setup, int status, const std::string &errors,
                   const std::function<void(const RunResult &)> &check) {
    // Each listed output becomes a link to /dev/full before the run, so writing to it fails.
    for (const std::string &output : setup.on_full_device)
        fs::create_symlink("/dev/full", dir.path() / output);
    if (setup.bystanders)
        add_bystanders(dir);
    // Taken after the bystanders are added and without the outputs, which the run is expected to
    // write.
    const auto before = setup.bystanders ? surroundings(dir.path()) : std::map<std::string, std::string>{};
    RunOptions options = setup.run;
    // By default the name of the report is typed at the prompt.
    if (!options.input)
        options.input = setup.report_name + "\n";
    const RunResult run = run_f06modes(dir.path(), options);
    EXPECT_EQ(run.signal, 0) << "ended by a signal";
    EXPECT_EQ(run.status, status);
    // When standard output is closed with errors, standard error is not compared.
    if (setup.run.out != Output::closed_with_errors) {
        EXPECT_TRUE(same_bytes(without_coverage_errors(run.errors), text_file(errors))) << "standard error";
    }
    // The caller's checks come before the bystander comparison, so both are reported for every
    // run.
    check(run);
    if (setup.bystanders)
        expect_same_surroundings(before, surroundings(dir.path()));
}

}  // namespace

void expect_run(const WorkDir &dir, const PassOutputs &expected, const RunSetup &setup) {
    run_and_check(dir, setup, setup.status, expected.errors, [&](const RunResult &run) {
        expect_console(run.console, expected_console(setup.report_name, expected, setup.form), setup.run.out);
        // The outputs are read from the folder the run was asked to write into, relative to dir.
        expect_output_files(dir.path() / utf8_path(setup.form.output_folder), expected, setup.on_full_device,
                            setup.form.summary);
    });
}

RunResult run_leaving_files_alone(const WorkDir &dir, const RunOptions &options) {
    // Outputs are included here: the run may change nothing in dir.
    const auto before = surroundings(dir.path(), true);
    const RunResult run = run_f06modes(dir.path(), options);
    EXPECT_EQ(run.signal, 0) << "ended by a signal";
    expect_same_surroundings(before, surroundings(dir.path(), true));
    return run;
}

void expect_open_failure(const WorkDir &dir, int failing_slot, const RunSetup &setup) {
    // Taken before any links or bystanders are added; the run must end with status 1 and print
    // nothing on standard error.
    const std::array<std::string, 7> outputs_before = output_states(dir);
    run_and_check(dir, setup, 1, "", [&](const RunResult &run) {
        expect_console(run.console, failed_open_console(setup.report_name, failing_slot, setup.form),
                       setup.run.out);
        expect_outputs_up_to(dir, failing_slot, outputs_before);
    });
}
