// The one way the tests start f06modes: in a working directory of their own,
// with standard input and output set up as a user's shell, script or
// pipeline would, and without a terminal or console (a new session on POSIX
// systems, a detached process on Windows), so that the key wait ends at once.
// The platform code is in run_program_posix.cpp and run_program_windows.cpp.
#pragma once

#include <gtest/gtest.h>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Skips the rest of a test on Windows, which lacks what it needs.
#ifdef _WIN32
#define POSIX_ONLY(needs) GTEST_SKIP() << "needs " needs
#else
#define POSIX_ONLY(needs) static_cast<void>(0)
#endif

// A fresh, empty working directory under the system's temporary directory,
// removed when the object goes.
class WorkDir {
public:
    WorkDir();
    ~WorkDir();
    WorkDir(const WorkDir &) = delete;
    WorkDir &operator=(const WorkDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    // Writes a file of exactly these bytes into the directory.
    void write(const std::string &name, const std::string &bytes) const;
    // The bytes of a file in the directory; fails the test when it is missing.
    std::string read(const std::string &name) const;

private:
    std::filesystem::path path_;
};

// The bytes of a file, or "<missing>" when it cannot be read.
std::string file_bytes(const std::filesystem::path &file);

// Standard input of the program: a pipe that the test writes the input into
// and then closes; the same pipe held open until the program ends; closed;
// or a directory, which every read fails on. Only a pipe on Windows.
enum class Input { piped, piped_held_open, closed, directory };

// Standard output of the program: a pipe read to its end; closed; closed
// with standard error; a pipe whose reader has gone before the run; a pipe
// whose reader leaves after its first read, as `head -1` does. Only a pipe
// on Windows.
enum class Output { piped, closed, closed_with_errors, reader_gone, reader_leaves_early };

struct RunOptions {
    // What is typed on standard input: nothing when not given, but expect_run
    // types the report's name and a newline then.
    std::optional<std::string> input{};
    Input in = Input::piped;
    Output out = Output::piped;
    // Largest file the program may write, in bytes (`ulimit -f`); 0: none.
    long file_size_limit = 0;
    // The program and its arguments; f06modes itself unless a test builds a
    // variant of it.
    std::vector<std::string> command = {F06MODES};
    // NAME=VALUE pairs added to the program's environment.
    std::vector<std::string> environment{};
};

struct RunResult {
    int status = -1;      // exit status, or -1 when ended by a signal
    int signal = 0;       // the signal that ended it, if one did
    std::string console;  // what was read of standard output
    std::string errors;   // what was read of standard error
};

// Runs the program in dir. Standard input is fed while standard output and
// error are drained, so neither side waits for the other however much each
// holds.
RunResult run_f06modes(const std::filesystem::path &dir, const RunOptions &options);

// Runs f06modes in dir with the input typed on a piped standard input.
RunResult run_f06modes(const std::filesystem::path &dir, const std::string &input);

// The same text with every line feed preceded by a carriage return.
std::string crlf(const std::string &text);

// The bytes a text stream writes for this text: on Windows each "\n" becomes
// "\r\n" (so a copied report line ending in "\r\n" becomes "\r\r\n");
// elsewhere the text itself.
std::string text_file(const std::string &text);

// A name the program holds (UTF-8 on Windows) as a path of the system's own.
std::filesystem::path utf8_path(const std::string &name);

// What describes a directory entry besides its bytes: on POSIX systems its
// inode (so that a file replaced by another of the same content shows),
// mode, size and modification time; on Windows its type, size and time.
std::string file_identity(const std::filesystem::path &entry);
