// Running the program on Windows: a detached process (no console, so the key
// wait ends at once) with pipes for standard input and output.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <thread>

#include "run_program.h"

namespace fs = std::filesystem;

WorkDir::WorkDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name =
            "f06modes-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(random());
        path_ = fs::temp_directory_path() / name;
        if (fs::create_directory(path_))
            return;
    }
    throw std::runtime_error("no fresh temporary directory");
}

std::string text_file(const std::string &text) {
    return crlf(text);
}

fs::path utf8_path(const std::string &name) {
    return fs::path(std::u8string(name.begin(), name.end()));
}

std::string file_identity(const fs::path &entry) {
    const fs::file_status status = fs::symlink_status(entry);
    std::string description = std::to_string(static_cast<int>(status.type()));
    if (fs::is_regular_file(status))
        description += " " + std::to_string(fs::file_size(entry)) + " " +
                       std::to_string(fs::last_write_time(entry).time_since_epoch().count());
    return description;
}

namespace {

// A pipe whose end for the child is inherited and whose end for the test is not.
struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    explicit Pipe(bool child_reads) {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        if (!CreatePipe(&read, &write, &inherited, 0))
            throw std::runtime_error("CreatePipe failed");
        SetHandleInformation(child_reads ? write : read, HANDLE_FLAG_INHERIT, 0);
    }
};

std::wstring command_line(const std::vector<std::string> &command) {
    std::wstring line;
    for (const std::string &arg : command)
        line += (line.empty() ? L"\"" : L" \"") + utf8_path(arg).wstring() + L"\"";
    return line;
}

// Everything the pipe holds until its writer closes it.
std::string drain(HANDLE pipe) {
    std::string bytes;
    char buffer[65536];
    for (DWORD n = 0; ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0;)
        bytes.append(buffer, n);
    CloseHandle(pipe);
    return bytes;
}

}  // namespace

RunResult run_f06modes(const fs::path &dir, const RunOptions &options) {
    if (options.in != Input::piped || options.out != Output::piped || options.file_size_limit != 0 ||
        !options.environment.empty())
        throw std::invalid_argument("only piped input and output on Windows");
    Pipe to_child(true);
    Pipe from_child(false);
    Pipe errors_from_child(false);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = to_child.read;
    startup.hStdOutput = from_child.write;
    startup.hStdError = errors_from_child.write;
    const std::wstring program = utf8_path(options.command.front()).wstring();
    std::wstring line = command_line(options.command);
    PROCESS_INFORMATION child{};
    const bool started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        DETACHED_PROCESS, nullptr, dir.c_str(), &startup, &child);
    CloseHandle(to_child.read);
    CloseHandle(from_child.write);
    CloseHandle(errors_from_child.write);
    if (!started) {
        CloseHandle(to_child.write);
        CloseHandle(from_child.read);
        CloseHandle(errors_from_child.read);
        throw std::runtime_error("CreateProcess failed");
    }

    // The program may end before it reads all input, or write its console
    // before it does: the input goes in while the console comes out.
    const std::string input = options.input.value_or("");
    std::thread writer([&input, &to_child] {
        for (std::size_t sent = 0; sent < input.size();) {
            DWORD n = 0;
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(input.size() - sent, 65536));
            if (!WriteFile(to_child.write, input.data() + sent, chunk, &n, nullptr) || n == 0)
                break;
            sent += n;
        }
        CloseHandle(to_child.write);
    });
    RunResult result;
    std::thread errors_reader(
        [&result, &errors_from_child] { result.errors = drain(errors_from_child.read); });
    result.console = drain(from_child.read);
    errors_reader.join();
    writer.join();

    DWORD status = 0;
    WaitForSingleObject(child.hProcess, INFINITE);
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    result.status = static_cast<int>(status);
    return result;
}
