// SPDX-License-Identifier: MIT
// The run sequence: everything outside the passes.

#include "run/run_session.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "passes/modal_effective_mass.h"
#include "passes/mode_summary.h"
#include "passes/natural_frequencies.h"
#include "passes/participation_factors.h"
#include "passes/rigid_body_mass.h"
#include "run/console.h"
#include "run/file_names.h"
#include "run/file_slots.h"
#include "scan/report_scan.h"

namespace {

// F06MODES_VERSION comes from the build: the version in project() of CMakeLists.txt.
// The prompt's line only when the name is to be typed.
void print_banner(bool with_prompt) {
    std::printf("\n f06modes " F06MODES_VERSION
                " - natural frequencies and modal mass from a Nastran report \n");
    std::printf(
        "\n\n f06modes, by the f06modes maintainers\n"
        " maintainers@users.noreply.c-seed-83b2dc46.example\n");
    std::printf("\n\n The input file is a NX Nastran output file \n");
    std::printf(" from a SOL SEMODES analysis. \n");
    if (with_prompt)
        std::printf("\n\n Enter the *.f06 filename \n");
}

bool is_blank(int c) {
    return c != EOF && std::isspace(c) != 0;
}

// The first word on standard input, as scanf's "%s" takes it: leading white
// space skipped, then everything up to the next white space. Empty at the end
// of the input. Never cut: a name too long to use is refused whole.
std::string read_word() {
    int c = read_typed_byte();
    while (is_blank(c))
        c = read_typed_byte();
    std::string word;
    for (; c != EOF && !is_blank(c); c = read_typed_byte())
        word.push_back(static_cast<char>(c));
    return held_name(word);
}

void print_output_list() {
    std::printf("\n Output Files \n");
    for (int slot = SLOT_FN; slot < SLOT_COUNT; ++slot)
        if (!file_slots[slot].name.empty())
            std::printf("\n %s ", file_slots[slot].name.c_str());
}

// A report named on the command line ends the run by itself, as scripts and
// terminals expect, unless the console window is the program's own (a report
// dropped on it), which would close before the engineer reads it.
bool waits_for_key(const Options &options) {
    return !options.no_wait && (!options.report || console_window_is_own());
}

}  // namespace

int run_session(const Options &options) {
    prepare_console();
    const std::string output_folder = options.output_dir ? make_output_folder(*options.output_dir) : "";
    print_banner(!options.report);
    std::fflush(stdout);
    file_slots[SLOT_REPORT].name = options.report ? *options.report : read_word();
    open_file_slots(output_folder, options.summary);
    all_pages = options.all_pages;

    std::printf("\n ref 1 \n\n");
    pass_natural_frequencies();
    std::printf("\n ref 2 \n\n");
    pass_participation_factors();
    std::printf("\n ref 3 \n\n");
    pass_modal_effective_mass();
    std::printf("\n ref 4 \n\n");
    pass_rigid_body_mass();
    if (options.summary) {
        std::printf("\n ref 5 \n\n");
        pass_mode_summary();
    }
    close_file_slots();

    print_output_list();
    if (waits_for_key(options)) {
        std::printf("\n\n press any key to continue \n");
        std::fflush(stdout);
        wait_for_key();
    } else {
        std::printf("\n");
    }
    return file_error_seen ? 1 : 0;
}
