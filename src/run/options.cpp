// SPDX-License-Identifier: MIT
// The command line, parsed with getopt_long into Options.

#include "run/options.h"

#include <getopt.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

const char *const USAGE =
    "Usage: f06modes [OPTION]... [REPORT]\n"
    "Write the natural frequencies, modal participation factors, modal effective\n"
    "mass and rigid-body mass of an NX Nastran normal-modes report (.f06) into\n"
    "seven text files.\n"
    "\n"
    "With no REPORT, ask for its name (the first word typed) and wait for a key at\n"
    "the end. With REPORT, taken whole (blanks and all), end without waiting.\n"
    "\n"
    "  -o, --output-dir=DIR  write the output files into DIR, made with its parents\n"
    "                          when missing (default: the current folder)\n"
    "  -a, --all-pages       read each table over all its pages (default: the\n"
    "                          first page only, with a note when there are more)\n"
    "  -s, --summary         also write modes.csv and modes.svg: every mode with its\n"
    "                          effective mass, and per direction whether the\n"
    "                          modes reach 90 % of the mass\n"
    "      --no-wait         do not wait for a key at the end\n"
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the version and exit\n"
    "\n"
    "Files written, each created or emptied by every run:\n"
    "  fn.out          the natural frequency of each mode, in Hz\n"
    "  pf.out          the modal participation factor table, as printed\n"
    "  mem.out         the modal effective mass table, as printed\n"
    "  fn_mem_386.out  the effective mass of each mode and the total, times 386\n"
    "  mass.out        the rigid-body mass block and the mass in pounds mass\n"
    "  fn_mem.out      empty, kept for scripts that expect it\n"
    "  fn_mem_u.out    empty, kept for scripts that expect it\n"
    "With --summary, also:\n"
    "  modes.csv       each mode with its effective mass, fraction and sum\n"
    "  modes.svg       the fractions and sums of T1, T2 and T3 over frequency\n"
    "\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  a file could not be opened, read or written, or DIR could not be made\n"
    "  2  the command line was wrong\n"
    "\n"
    "On Windows, /? shows this help too.\n";

namespace {

constexpr int NO_WAIT = 256;  // long-only options take values past any character
constexpr int OPERAND = 1;    // getopt_long's value for a report name, in "-" mode

// "-" hands over the operands in order, so options may follow the report
// whatever POSIXLY_CORRECT says; ":" tells a missing value from an unknown option.
constexpr const char *SHORT_OPTIONS = "-:o:ashV";
constexpr option LONG_OPTIONS[] = {
    {"output-dir", required_argument, nullptr, 'o'},
    {"all-pages", no_argument, nullptr, 'a'},
    {"summary", no_argument, nullptr, 's'},
    {"no-wait", no_argument, nullptr, NO_WAIT},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

CommandLine usage_error(std::string problem) {
    return {.request = Request::usage_error, .problem = std::move(problem)};
}

// The option as the user wrote it, without any "=value".
std::string written_option(const char *argument) {
    const std::string_view text = argument;
    return std::string(text.substr(0, text.find('=')));
}

// Every option has a long name: the table knows them all.
bool is_known_option(int value) {
    return std::any_of(std::begin(LONG_OPTIONS), std::end(LONG_OPTIONS),
                       [value](const option &known) { return known.name != nullptr && known.val == value; });
}

// What is wrong with the argument getopt_long just refused. Only its value
// can be wrong with -o; glibc and the BSD getopt_long of MinGW-w64 return
// different characters for a value given to an option without one.
CommandLine option_problem(const char *const argv[]) {
    const char *argument = argv[optind - 1];
    const bool is_long = std::strncmp(argument, "--", 2) == 0;
    const std::string name =
        is_long ? written_option(argument) : std::string("-") + static_cast<char>(optopt);
    if (optopt == 'o')
        return usage_error("option '" + name + "' needs a folder");
    if (is_known_option(optopt))
        return usage_error("option '" + name + "' takes no value");
    return usage_error("unknown option '" + name + "'");
}

bool asks_for_windows_help(int argc, char *const argv[]) {
#ifdef _WIN32
    for (int n = 1; n < argc && std::strcmp(argv[n], "--") != 0; ++n)
        if (std::strcmp(argv[n], "/?") == 0)
            return true;
#else
    static_cast<void>(argc);
    static_cast<void>(argv);
#endif
    return false;
}

}  // namespace

CommandLine parse_command_line(int argc, char *argv[]) {
    if (asks_for_windows_help(argc, argv))
        return {.request = Request::help};
    CommandLine line;
    std::vector<std::string> reports;
    opterr = 0;  // the problem is told in one line of our own
    optind = 0;  // a fresh scan, also when parsed before
    for (int result; (result = getopt_long(argc, argv, SHORT_OPTIONS, LONG_OPTIONS, nullptr)) != -1;) {
        switch (result) {
        case OPERAND: reports.emplace_back(optarg); break;
        case 'o':
            if (*optarg == '\0')
                return usage_error("an empty name is no output folder");
            line.options.output_dir = optarg;
            break;
        case 'a': line.options.all_pages = true; break;
        case 's': line.options.summary = true; break;
        case NO_WAIT: line.options.no_wait = true; break;
        case 'h': return {.request = Request::help};
        case 'V': return {.request = Request::version};
        default: return option_problem(argv);
        }
    }
    for (int n = optind; n < argc; ++n)  // after "--"
        reports.emplace_back(argv[n]);
    if (reports.size() > 1)
        return usage_error("more than one report: '" + reports[0] + "' and '" + reports[1] + "'");
    if (!reports.empty())
        line.options.report = reports.front();
    return line;
}
