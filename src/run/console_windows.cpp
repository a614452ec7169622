// SPDX-License-Identifier: MIT
// The console on Windows. The key wait reads the console itself (CONIN$),
// so the rest of the line the name was typed on, or a name piped in, never
// ends it. Every key is one input record: an arrow or function key leaves
// nothing behind for the next program.

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "run/console.h"
#include "run/console_windows_keys.h"
#include "run/file_names.h"

namespace {

constexpr int ESCAPE = 0x1b;

HANDLE console_input = INVALID_HANDLE_VALUE;
DWORD saved_mode = 0;
UINT saved_output_code_page = 0;

// What was typed at the console and not yet handed on, in UTF-8.
std::string typed;
std::size_t typed_next = 0;

void restore_output_code_page() {
    SetConsoleOutputCP(saved_output_code_page);
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// Reads what the user types at the console as UTF-16, never splitting a
// character in two; false at the end of the input (Ctrl+Z, as a text stream
// reads it).
bool read_console_text(HANDLE input) {
    wchar_t chunk[257];
    DWORD got = 0;
    if (!ReadConsoleW(input, chunk, 256, &got, nullptr) || got == 0)
        return false;
    if (IS_HIGH_SURROGATE(chunk[got - 1])) {
        DWORD low = 0;
        ReadConsoleW(input, chunk + got, 1, &low, nullptr);
        got += low;
    }
    const std::wstring_view text(chunk, got);
    const std::size_t end = text.find(L'\x1a');
    if (end == 0)
        return false;
    typed = utf8_from_wide(text.substr(0, end));
    typed_next = 0;
    return true;
}

// Whether a Windows program started this one. Under Wine, a program started
// from a Unix shell has none, and its console is that shell's terminal.
bool has_windows_parent() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return true;
    PROCESSENTRY32W process{};
    process.dwSize = sizeof(process);
    DWORD parent = 0;
    for (BOOL listed = Process32FirstW(snapshot, &process); listed;
         listed = Process32NextW(snapshot, &process))
        if (process.th32ProcessID == GetCurrentProcessId())
            parent = process.th32ParentProcessID;
    CloseHandle(snapshot);
    return parent != 0;
}

// Ctrl+Break or a closing console must not leave the console without echo.
BOOL WINAPI restore_on_signal(DWORD) {
    SetConsoleMode(console_input, saved_mode);
    return FALSE;  // the default handling goes on
}

// The key's character byte; a key without one (arrow, function, editing key)
// gives Esc, the first byte a terminal sends for it.
int key_byte(const KEY_EVENT_RECORD &key) {
    const auto byte = static_cast<unsigned char>(key.uChar.AsciiChar);
    return byte != 0 ? byte : ESCAPE;
}

}  // namespace

bool ends_key_wait(const INPUT_RECORD &record) {
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown)
        return false;
    switch (record.Event.KeyEvent.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN: return false;
    default: return true;
    }
}

// Standard streams need no repair here: the C runtime keeps descriptors 0 to
// 2 for them even when the process has no such handle, and a gone reader
// fails a write instead of ending the process.
void prepare_console() {
    // A name on a drive without a disk fails the open instead of raising a
    // dialog box.
    SetErrorMode(SEM_FAILCRITICALERRORS);
    // Names are held in UTF-8 and printed so: the console shows them in any
    // code page, and gets its own back when the program ends.
    if (is_console(GetStdHandle(STD_OUTPUT_HANDLE))) {
        saved_output_code_page = GetConsoleOutputCP();
        if (saved_output_code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
            std::atexit(restore_output_code_page);
    }
}

int read_typed_byte() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!is_console(input))
        return std::getchar();
    if (typed_next == typed.size() && !read_console_text(input))
        return EOF;
    return static_cast<unsigned char>(typed[typed_next++]);
}

// A console that only this program uses was opened for it, unless it is the
// Unix terminal that Wine runs a program from, which stays open.
bool console_window_is_own() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1 && has_windows_parent();
}

int wait_for_key() {
    console_input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (console_input == INVALID_HANDLE_VALUE)
        return 0;
    if (!GetConsoleMode(console_input, &saved_mode)) {
        CloseHandle(console_input);
        return 0;
    }
    // Key by key, no echo; Ctrl+C is a key too.
    SetConsoleCtrlHandler(restore_on_signal, TRUE);
    SetConsoleMode(console_input,
                   saved_mode & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT));
    FlushConsoleInputBuffer(console_input);

    int key = 0;
    INPUT_RECORD record;
    DWORD read = 0;
    while (ReadConsoleInputA(console_input, &record, 1, &read) && read == 1) {
        if (ends_key_wait(record)) {
            key = key_byte(record.Event.KeyEvent);
            break;
        }
    }

    // Flushing drops the key's release and whatever else arrived meanwhile.
    FlushConsoleInputBuffer(console_input);
    SetConsoleMode(console_input, saved_mode);
    SetConsoleCtrlHandler(restore_on_signal, FALSE);
    CloseHandle(console_input);
    return key;
}
