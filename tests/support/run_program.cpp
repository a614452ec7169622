// The parts of running the program that are the same on every platform.

#include "run_program.h"

#include <fstream>
#include <sstream>

WorkDir::~WorkDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WorkDir::write(const std::string &name, const std::string &bytes) const {
    std::ofstream(path_ / utf8_path(name), std::ios::binary) << bytes;
}

std::string WorkDir::read(const std::string &name) const {
    const std::string bytes = file_bytes(path_ / utf8_path(name));
    EXPECT_NE(bytes, "<missing>") << name;
    return bytes;
}

std::string file_bytes(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string crlf(const std::string &text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

RunResult run_f06modes(const std::filesystem::path &dir, const std::string &input) {
    return run_f06modes(dir, RunOptions{.input = input});
}
