// SPDX-License-Identifier: MIT
// The file slot table and the routines that open and close its streams.

#include "run/file_slots.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "run/file_names.h"

std::array<FileSlot, SLOT_COUNT> file_slots;
bool file_error_seen = false;

namespace {

constexpr std::array<const char *, SLOT_COUNT> OUTPUT_NAMES = {
    "",           "fn.out",       "mass.out",       "mem.out",   "pf.out",
    "fn_mem.out", "fn_mem_u.out", "fn_mem_386.out", "modes.csv", "modes.svg",
};

// Whether the name may be opened as the report: a name that fits, a regular
// file (a FIFO would block the open, and neither it nor a directory can be
// rewound), and not one of the outputs, which would be emptied before it is
// read. Whether it can be read, the open tells.
bool may_open_as_report(const std::string &name) {
    namespace fs = std::filesystem;
    if (name_length(name) > NAME_MAX_LENGTH)
        return false;
    std::error_code ignored;
    const fs::path report = native_path(name);
    if (!fs::is_regular_file(report, ignored))
        return false;
    for (int slot = SLOT_FN; slot < SLOT_COUNT; ++slot)
        if (fs::equivalent(report, native_path(file_slots[slot].name), ignored))
            return false;
    return true;
}

// The output's name: bare in the current folder, else with the folder's.
std::string output_name(const std::string &folder, const char *name) {
    if (folder.empty())
        return name;
    return held_name_of(native_path(folder) / name);
}

[[noreturn]] void fail_to_open(const FileSlot &slot) {
    std::printf(" Failed to open file: %s \n", slot.name.c_str());
    std::exit(1);  // flushes standard output and the outputs opened so far
}

}  // namespace

std::string make_output_folder(const std::string &folder) {
    namespace fs = std::filesystem;
    const fs::path path = native_path(folder);
    std::error_code error;
    fs::create_directories(path, error);
    if (!error && !fs::is_directory(path, error))
        error = std::make_error_code(std::errc::not_a_directory);
    if (error) {
        std::fprintf(stderr, "f06modes: cannot make the output folder '%s': %s\n", folder.c_str(),
                     error.message().c_str());
        std::exit(1);
    }
    return fs::equivalent(path, ".", error) ? "" : folder;
}

void open_file_slots(const std::string &output_folder, bool summary) {
    const int used_slots = summary ? SLOT_COUNT : SLOT_MODES_CSV;
    for (int slot = SLOT_FN; slot < used_slots; ++slot)
        file_slots[slot].name = output_name(output_folder, OUTPUT_NAMES[slot]);
    FileSlot &report = file_slots[SLOT_REPORT];
    if (may_open_as_report(report.name))
        report.stream = open_named_file(report.name, "rb");
    // The scanner reads the report in blocks of its own, straight from the file.
    if (report.stream != nullptr)
        std::setvbuf(report.stream, nullptr, _IONBF, 0);

    std::printf("\n");
    for (int slot = 0; slot < used_slots; ++slot) {
        FileSlot &entry = file_slots[slot];
        if (slot != SLOT_REPORT)
            entry.stream = open_named_file(entry.name, "w");
        if (entry.stream == nullptr)
            fail_to_open(entry);
        std::printf(" File: %s opened. \n", entry.name.c_str());
    }
}

void close_slot(int slot) {
    FileSlot &entry = file_slots[slot];
    if (entry.stream == nullptr)
        return;
    const bool stream_failed = std::ferror(entry.stream) != 0;
    const bool close_failed = std::fclose(entry.stream) != 0;
    entry.stream = nullptr;
    if (entry.read_failed || stream_failed || close_failed) {
        file_error_seen = true;
        std::printf(" Failed to %s file: %s \n", slot == SLOT_REPORT ? "read" : "write", entry.name.c_str());
    }
}

void close_file_slots() {
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        close_slot(slot);
}
