// SPDX-License-Identifier: MIT
// File names as the program holds them: on POSIX systems the bytes as given;
// on Windows UTF-8, whatever code page the console or the system uses, turned
// into the system's own UTF-16 only where a file is opened or looked at.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

// The name as the program holds it. On Windows a name that is not UTF-8 (a
// name piped in by a program that writes the ANSI code page) is converted
// from that code page; elsewhere, and for UTF-8, the name itself.
std::string held_name(std::string name);

// The name as a path of the system's own.
std::filesystem::path native_path(const std::string &name);

// The name's length as the system counts it: bytes on POSIX systems, UTF-16
// units on Windows.
std::size_t name_length(const std::string &name);

// std::fopen of a held name.
std::FILE *open_named_file(const std::string &name, const char *mode);

// The path's name as the program holds it.
std::string held_name_of(const std::filesystem::path &path);

#ifdef _WIN32
// UTF-16, as Windows hands arguments and console input over, in UTF-8.
std::string utf8_from_wide(std::wstring_view wide);
#endif
