// SPDX-License-Identifier: MIT
// The console on POSIX systems. The key wait reads the controlling terminal,
// so the rest of the line the name was typed on, or a name piped in, never
// ends it.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <initializer_list>

#include "run/console.h"

namespace {

constexpr int ESCAPE = 0x1b;
// The bytes of one key's escape sequence arrive together; a lone Esc is
// followed by nothing within this time.
constexpr int SEQUENCE_GAP_MS = 100;

int tty = -1;
termios saved_settings;

// A signal from outside the terminal (kill, hangup) must not leave it raw.
void restore_and_reraise(int signal) {
    tcsetattr(tty, TCSANOW, &saved_settings);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The next byte from the terminal within timeout_ms (-1: no limit), or -1.
int read_byte(int timeout_ms) {
    pollfd ready{tty, POLLIN, 0};
    unsigned char byte = 0;
    if (poll(&ready, 1, timeout_ms) <= 0 || read(tty, &byte, 1) != 1)
        return -1;
    return byte;
}

// Consumes the rest of the sequence that follows an Esc, so that nothing of
// it is left for the shell. True when it was no key but a report that a
// terminal with focus or mouse reporting left on sends by itself:
//   CSI   = "[" param* final            param: 0x20..0x3F, final: 0x40..0x7E
//   SS3   = "O" final
//   Alt   = any one byte
//   Linux console F1 to F5 = "[[" letter
//   focus = "[I" | "[O"
//   mouse = "[M" byte byte byte | "[" param+ ("M" | "m")
bool skipped_terminal_report() {
    const int introducer = read_byte(SEQUENCE_GAP_MS);
    if (introducer == 'O') {
        read_byte(SEQUENCE_GAP_MS);
        return false;
    }
    if (introducer != '[')
        return false;
    int c = read_byte(SEQUENCE_GAP_MS);
    if (c == '[') {
        read_byte(SEQUENCE_GAP_MS);
        return false;
    }
    if (c == 'I' || c == 'O')
        return true;
    if (c == 'M') {
        for (int coordinate = 0; coordinate < 3; ++coordinate)
            read_byte(SEQUENCE_GAP_MS);
        return true;
    }
    bool has_params = false;
    for (; c >= 0x20 && c <= 0x3F; c = read_byte(SEQUENCE_GAP_MS))
        has_params = true;
    return has_params && (c == 'M' || c == 'm');
}

// The controlling terminal, its settings saved; -1 when the process has none.
int open_terminal() {
    const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal >= 0 && tcgetattr(terminal, &saved_settings) == 0)
        return terminal;
    close(terminal);  // when it opened; nothing to do when it did not
    return -1;
}

}  // namespace

void prepare_console() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (fcntl(fd, F_GETFD) == -1)
            open("/dev/null", O_RDWR);  // takes the lowest free descriptor: fd
    // A write to a gone reader or past the file-size limit fails; it is
    // reported when its file is closed.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

int read_typed_byte() {
    return std::getchar();
}

bool console_window_is_own() {
    return false;
}

int wait_for_key() {
    tty = open_terminal();
    if (tty < 0)
        return 0;
    // One byte at a time, no echo; Ctrl-C, Ctrl-Z and Ctrl-S are keys too.
    termios raw = saved_settings;
    raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~(IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM})
        std::signal(signal, restore_and_reraise);
    tcsetattr(tty, TCSAFLUSH, &raw);

    int key = read_byte(-1);
    while (key == ESCAPE && skipped_terminal_report())
        key = read_byte(-1);

    // Flushing drops whatever of the key may still have arrived late.
    tcsetattr(tty, TCSAFLUSH, &saved_settings);
    close(tty);
    return key < 0 ? 0 : key;
}
