// SPDX-License-Identifier: MIT
// The file slot table: the report (slot 0), the seven output files (slots 1
// to 7) and, with --summary, modes.csv and modes.svg (slots 8 and 9), their
// names and their open streams, for the whole run. A slot this run does not
// use has no name.
#pragma once

#include <array>
#include <cstdio>
#include <string>

struct FileSlot {
    std::string name;             // the typed report name, a fixed output name, or none: not used
    std::FILE *stream = nullptr;  // open stream, or none before opening and after closing
    bool read_failed = false;     // a read of the report failed; kept when a rewind clears the stream's flag
};

enum : int {
    SLOT_REPORT,
    SLOT_FN,
    SLOT_MASS,
    SLOT_MEM,
    SLOT_PF,
    SLOT_FN_MEM,
    SLOT_FN_MEM_U,
    SLOT_FN_MEM_386,
    SLOT_MODES_CSV,
    SLOT_MODES_SVG,
    SLOT_COUNT
};

// Longest report name taken at the prompt; a longer word is refused, never cut.
inline constexpr std::size_t NAME_MAX_LENGTH = 259;

extern std::array<FileSlot, SLOT_COUNT> file_slots;

// Set once a slot's stream saw a failed read, write, flush or close.
extern bool file_error_seen;

// Makes the folder the outputs go into, with its parents, when it is missing.
// Returns the folder to name the outputs with: empty when it is the current
// one. When it cannot be made, says why on standard error and ends the
// process with status 1, having created no file.
std::string make_output_folder(const std::string &folder);

// Opens the report named in slot 0 and creates the seven outputs, and with
// summary modes.csv and modes.svg after them, in output_folder (empty: the
// current folder), printing a progress line for each. On the first failure
// prints the failure line and ends the process with status 1.
void open_file_slots(const std::string &output_folder, bool summary);

// Closes one slot's stream, if it has one, and reports an I/O error it saw.
void close_slot(int slot);

// Closes every slot that still holds a stream, in slot order.
void close_file_slots();
