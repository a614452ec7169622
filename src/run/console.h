// SPDX-License-Identifier: MIT
// The console's platform part: one source per platform.
#pragma once

// Makes the console and the files safe to write for the whole run: a closed
// standard stream is opened on the null device, so no file the run opens
// takes its place; and a console that goes away (a pipe whose reader has
// gone), or a file that grows past the file-size limit, fails the write
// instead of ending the process halfway through the files.
void prepare_console();

// The next byte typed on standard input, or EOF. On Windows a console's
// input is read as typed, whatever its code page, and handed on in UTF-8.
int read_typed_byte();

// Whether the console window is the program's own: on Windows, one opened
// for it alone (a report dropped on the program, "Open with"), which closes
// when it ends. Never on other systems, nor under Wine from a Unix terminal.
bool console_window_is_own();

// Waits for one key press on the console itself (not standard input), with
// no echo and no Enter, and restores the console afterwards. Returns the
// key's first byte, or 0 at once when the process has no console.
int wait_for_key();
