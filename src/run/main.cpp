// SPDX-License-Identifier: MIT
// f06modes: natural frequencies, participation factors, effective mass and
// rigid-body mass from an NX Nastran normal-modes report.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "run/options.h"
#include "run/run_session.h"

#ifdef _WIN32
#include "run/file_names.h"
#endif

namespace {

// F06MODES_VERSION comes from the build: the version in project() of CMakeLists.txt.
int answer(const CommandLine &line) {
    switch (line.request) {
    case Request::help: std::fputs(USAGE, stdout); return 0;
    case Request::version: std::puts("f06modes " F06MODES_VERSION); return 0;
    case Request::usage_error:
        std::fprintf(stderr, "f06modes: %s\nTry 'f06modes --help'.\n", line.problem.c_str());
        return EXIT_USAGE;
    case Request::run: break;
    }
    return run_session(line.options);
}

}  // namespace

#ifdef _WIN32
// Windows hands the arguments over in UTF-16 here, whatever its code pages;
// the program holds names in UTF-8.
int wmain(int argc, wchar_t *wide_argv[]) {
    std::vector<std::string> arguments(static_cast<std::size_t>(argc));
    std::transform(wide_argv, wide_argv + argc, arguments.begin(), utf8_from_wide);
    std::vector<char *> argv(arguments.size() + 1, nullptr);
    std::transform(arguments.begin(), arguments.end(), argv.begin(),
                   [](std::string &arg) { return arg.data(); });
    return answer(parse_command_line(argc, argv.data()));
}
#else
int main(int argc, char *argv[]) {
    return answer(parse_command_line(argc, argv));
}
#endif
