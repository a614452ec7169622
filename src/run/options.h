// SPDX-License-Identifier: MIT
// The command line: what a run is asked to do, parsed in one place.
#pragma once

#include <optional>
#include <string>

// How one run goes, beyond the report itself.
struct Options {
    std::optional<std::string> report;      // named on the command line; else typed at the prompt
    std::optional<std::string> output_dir;  // where the output files go; else the current folder
    bool no_wait = false;                   // never wait for a key at the end
    bool all_pages = false;                 // tables over all their pages, not the first only
    bool summary = false;                   // also modes.csv, modes.svg and the verdict on the modes
};

// What the command line asks for.
enum class Request { run, help, version, usage_error };

struct CommandLine {
    Request request = Request::run;
    Options options{};
    std::string problem{};  // for usage_error: what is wrong, in one line
};

// Parses the arguments GNU style (getopt_long):
//   f06modes [-o DIR | --output-dir DIR | --output-dir=DIR] [-a | --all-pages]
//            [-s | --summary] [--no-wait] [-h | --help] [-V | --version] [--] [REPORT]
// options before or after the report, "--" ending them. On Windows "/?"
// asks for help too. Arguments are UTF-8 on Windows.
CommandLine parse_command_line(int argc, char *argv[]);

// The usage text that --help prints: synopsis, options, files, exit statuses.
extern const char *const USAGE;

// Exit statuses besides 0 (done) and 1 (a file could not be opened, read or
// written).
inline constexpr int EXIT_USAGE = 2;
