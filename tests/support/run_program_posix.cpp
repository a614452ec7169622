// Running the program on POSIX systems: fork, a new session, pipes or closed
// streams as asked, then exec in the working directory.

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "run_program.h"

namespace fs = std::filesystem;

WorkDir::WorkDir() {
    std::string pattern = (fs::temp_directory_path() / "f06modes-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

std::string text_file(const std::string &text) {
    return text;
}

fs::path utf8_path(const std::string &name) {
    return name;
}

std::string file_identity(const fs::path &entry) {
    struct stat info {};
    EXPECT_EQ(::lstat(entry.c_str(), &info), 0) << entry;
    return std::to_string(info.st_ino) + " " + std::to_string(info.st_mode) + " " +
           std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec);
}

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        read = ends[0];
        write = ends[1];
    }
};

void close_once(int &fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Standard input, output and error as asked. Every other descriptor of the
// test closes on exec.
void set_up_streams(const fs::path &dir, const RunOptions &options, const Pipe &to_child,
                    const Pipe &from_child, const Pipe &errors_from_child) {
    if (options.in == Input::piped || options.in == Input::piped_held_open) {
        dup2(to_child.read, STDIN_FILENO);
    } else if (options.in == Input::directory) {
        const int folder = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        dup2(folder, STDIN_FILENO);
        close(folder);
    } else {
        close(STDIN_FILENO);
    }
    if (options.out == Output::closed || options.out == Output::closed_with_errors)
        close(STDOUT_FILENO);
    else
        dup2(from_child.write, STDOUT_FILENO);
    if (options.out == Output::closed_with_errors)
        close(STDERR_FILENO);
    else
        dup2(errors_from_child.write, STDERR_FILENO);
}

// In the child: no terminal, the signal set-up a shell gives a program (the
// test runner ignores SIGPIPE, and an ignored signal stays ignored across
// exec), the limits and streams asked for, then the program.
[[noreturn]] void exec_program(const fs::path &dir, const RunOptions &options, const Pipe &to_child,
                               const Pipe &from_child, const Pipe &errors_from_child) {
    setsid();
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (options.file_size_limit > 0) {
        const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                           static_cast<rlim_t>(options.file_size_limit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    set_up_streams(dir, options, to_child, from_child, errors_from_child);
    for (const std::string &variable : options.environment)
        putenv(const_cast<char *>(variable.c_str()));
    std::vector<char *> argv;
    for (const std::string &arg : options.command)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    if (chdir(dir.c_str()) == 0)
        execv(argv[0], argv.data());
    _exit(127);
}

// Feeds the input and drains standard output and error at the same time,
// until both have ended and the input is all in (or the program has stopped
// taking it).
void exchange(const RunOptions &options, int input_fd, int console_fd, int errors_fd, RunResult &result) {
    fcntl(input_fd, F_SETFL, O_NONBLOCK);
    const std::string input = options.input.value_or("");
    std::size_t sent = 0;
    const auto all_sent = [&] { return sent == input.size(); };
    if (all_sent() && options.in != Input::piped_held_open)
        close_once(input_fd);
    while (console_fd >= 0 || errors_fd >= 0 || (input_fd >= 0 && !all_sent())) {
        pollfd ready[3];
        nfds_t count = 0;
        if (console_fd >= 0)
            ready[count++] = {console_fd, POLLIN, 0};
        if (errors_fd >= 0)
            ready[count++] = {errors_fd, POLLIN, 0};
        if (input_fd >= 0 && !all_sent())
            ready[count++] = {input_fd, POLLOUT, 0};
        if (poll(ready, count, -1) < 0)
            break;
        for (nfds_t n = 0; n < count; ++n) {
            if (ready[n].revents == 0)
                continue;
            if (ready[n].fd == console_fd || ready[n].fd == errors_fd) {
                const bool is_console = ready[n].fd == console_fd;
                char buffer[65536];
                const ssize_t got = ::read(ready[n].fd, buffer, sizeof buffer);
                if (got > 0)
                    (is_console ? result.console : result.errors)
                        .append(buffer, static_cast<std::size_t>(got));
                if (got <= 0 || (is_console && options.out == Output::reader_leaves_early))
                    close_once(is_console ? console_fd : errors_fd);
            } else {
                const ssize_t put = ::write(input_fd, input.data() + sent, input.size() - sent);
                if (put > 0)
                    sent += static_cast<std::size_t>(put);
                // The program ended, or closed its input, before taking it all.
                if (put < 0 && errno != EAGAIN)
                    close_once(input_fd);
                else if (all_sent() && options.in != Input::piped_held_open)
                    close_once(input_fd);
            }
        }
    }
    close_once(input_fd);
    close_once(console_fd);
    close_once(errors_fd);
}

}  // namespace

RunResult run_f06modes(const fs::path &dir, const RunOptions &options) {
    std::signal(SIGPIPE, SIG_IGN);  // the program may end before it reads all input
    Pipe to_child;
    Pipe from_child;
    Pipe errors_from_child;
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0)
        exec_program(dir, options, to_child, from_child, errors_from_child);
    close(to_child.read);
    close(from_child.write);
    close(errors_from_child.write);
    int input_fd = to_child.write;
    int console_fd = from_child.read;
    int errors_fd = errors_from_child.read;
    if (options.in != Input::piped && options.in != Input::piped_held_open)
        close_once(input_fd);
    if (options.out == Output::reader_gone)
        close_once(console_fd);

    RunResult result;
    exchange(options, input_fd, console_fd, errors_fd, result);
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}
