// The key wait of a run given its report on the command line, on Windows: in
// a console window of its own, as Windows gives a program that a report is
// dropped on, it waits for a key before the window closes; with --no-wait it
// does not. The console is a pseudo console, which the test types the key
// into; the program's standard output is a pipe the test reads (Wine's pseudo
// console gives a program no standard handles of its own).

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/report_sections.h"

namespace {

// The pseudo console API, which MinGW-w64's headers of Debian 12 lack.
using PseudoConsole = void *;
using CreatePseudoConsoleFunction = HRESULT(WINAPI *)(COORD, HANDLE, HANDLE, DWORD, PseudoConsole *);
using ClosePseudoConsoleFunction = void(WINAPI *)(PseudoConsole);
constexpr DWORD_PTR ATTRIBUTE_PSEUDOCONSOLE = 0x00020016;

template <class Function>
Function kernel32(const char *name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

constexpr int STEP_MS = 5000;
constexpr int KEY_TRIES = 60;  // half a second apart
const std::string KEY_PROMPT = "press any key to continue";

// One program run in a pseudo console of its own, in a directory.
class ConsoleWindow {
public:
    ConsoleWindow(const std::filesystem::path &dir, const std::vector<std::string> &command) {
        HANDLE console_in = nullptr;
        HANDLE console_out = nullptr;
        CreatePipe(&console_in, &to_console_, nullptr, 0);
        CreatePipe(&from_console_, &console_out, nullptr, 0);
        const auto create = kernel32<CreatePseudoConsoleFunction>("CreatePseudoConsole");
        if (create == nullptr || FAILED(create({120, 40}, console_in, console_out, 0, &console_)))
            throw std::runtime_error("no pseudo console");
        CloseHandle(console_in);
        CloseHandle(console_out);
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE program_out = nullptr;
        CreatePipe(&from_program_, &program_out, &inherited, 0);
        SetHandleInformation(from_program_, HANDLE_FLAG_INHERIT, 0);
        console_reader_ = std::thread([this] { drain(from_console_, nullptr); });
        program_reader_ = std::thread([this] { drain(from_program_, &output_); });

        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attributes_.resize(size);
        auto *list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes_.data());
        InitializeProcThreadAttributeList(list, 1, 0, &size);
        UpdateProcThreadAttribute(list, 0, ATTRIBUTE_PSEUDOCONSOLE, console_, sizeof console_, nullptr,
                                  nullptr);
        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof startup;
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdOutput = program_out;
        startup.StartupInfo.hStdError = program_out;
        startup.lpAttributeList = list;
        std::wstring line;
        for (const std::string &arg : command)
            line += (line.empty() ? L"\"" : L" \"") + utf8_path(arg).wstring() + L"\"";
        const bool started =
            CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT,
                           nullptr, dir.c_str(), &startup.StartupInfo, &process_);
        CloseHandle(program_out);
        if (!started)
            throw std::runtime_error("CreateProcess failed");
    }

    ~ConsoleWindow() {
        if (process_.hProcess != nullptr) {
            TerminateProcess(process_.hProcess, 1);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        kernel32<ClosePseudoConsoleFunction>("ClosePseudoConsole")(console_);
        CloseHandle(to_console_);
        console_reader_.join();
        program_reader_.join();
        CloseHandle(from_console_);
        CloseHandle(from_program_);
        DeleteProcThreadAttributeList(reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes_.data()));
    }

    ConsoleWindow(const ConsoleWindow &) = delete;
    ConsoleWindow &operator=(const ConsoleWindow &) = delete;

    void type(const std::string &bytes) const {
        DWORD written = 0;
        WriteFile(to_console_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }

    std::string output() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return output_;
    }

    bool wait_for_output(const std::string &text, int timeout_ms) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (output_.find(text) != std::string::npos)
                    return true;
            }
            Sleep(10);
        }
        return false;
    }

    // The exit status, or nothing while it still runs after timeout_ms.
    std::optional<DWORD> wait_exit(int timeout_ms) const {
        if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(timeout_ms)) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD status = 0;
        GetExitCodeProcess(process_.hProcess, &status);
        return status;
    }

private:
    // Reads the pipe to its end, into the text if given; the console's own
    // output must be read too, or it stops the program.
    void drain(HANDLE pipe, std::string *text) {
        char buffer[4096];
        for (DWORD n = 0; ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0;) {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (text != nullptr)
                text->append(buffer, n);
        }
    }

    HANDLE to_console_ = nullptr;
    HANDLE from_console_ = nullptr;
    HANDLE from_program_ = nullptr;
    PseudoConsole console_ = nullptr;
    std::vector<char> attributes_;
    PROCESS_INFORMATION process_{};
    std::thread console_reader_;
    std::thread program_reader_;
    mutable std::mutex mutex_;
    std::string output_;
};

// A report dropped on the program: its window would close as the run ends.
TEST(ConsoleWindowOfItsOwn, ReportNamedWaitsForAKey) {
    WorkDir dir;
    dir.write("振動.f06", FULL_REPORT);
    ConsoleWindow window(dir.path(), {F06MODES, (dir.path() / utf8_path("振動.f06")).string()});
    ASSERT_TRUE(window.wait_for_output(KEY_PROMPT, STEP_MS)) << "no key prompt: " << window.output();
    EXPECT_FALSE(window.wait_exit(300).has_value()) << "ended without a key";
    // The wait drops what was typed before it began, and Wine's first console
    // of a fresh prefix takes seconds to pass keys on: the key is typed again
    // until the wait takes it, as a user would press it again.
    std::optional<DWORD> status;
    for (int tries = 0; tries < KEY_TRIES && !status; ++tries) {
        window.type("k");
        status = window.wait_exit(500);
    }
    ASSERT_TRUE(status.has_value()) << "still waiting after the key";
    EXPECT_EQ(*status, 0u);
    EXPECT_EQ(dir.read("fn.out"), text_file(EIGEN_FN));
}

TEST(ConsoleWindowOfItsOwn, NoWaitEndsByItself) {
    WorkDir dir;
    dir.write(REPORT_NAME, FULL_REPORT);
    ConsoleWindow window(dir.path(), {F06MODES, "--no-wait", REPORT_NAME});
    const std::optional<DWORD> status = window.wait_exit(STEP_MS);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 0u);
    EXPECT_FALSE(window.wait_for_output(KEY_PROMPT, 100));
    EXPECT_EQ(dir.read("fn.out"), text_file(EIGEN_FN));
}

}  // namespace
