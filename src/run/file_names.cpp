// SPDX-License-Identifier: MIT
// File names: held as given on POSIX systems, in UTF-8 on Windows.

#include "run/file_names.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#ifdef _WIN32

namespace {

// Sizes the result with a first call that has no buffer, then fills a string of that length with a
// second. With MB_ERR_INVALID_CHARS, invalid input makes the first call return 0, so the result is
// empty.
std::wstring wide_from(UINT code_page, DWORD flags, std::string_view text) {
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(code_page, flags, text.data(), size, wide.data(), length);
    return wide;
}

// An empty text converts to nothing either way, so it counts as UTF-8 before converting; for any
// other text, an empty result means it is not valid UTF-8.
bool is_utf8(std::string_view text) {
    return text.empty() || wide_from(CP_UTF8, MB_ERR_INVALID_CHARS, text).size() > 0;
}

}  // namespace

// Sizes and fills the result with two calls, as wide_from does, in the other direction.
std::string utf8_from_wide(std::wstring_view wide) {
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

// A name that fails the UTF-8 check is read in the ANSI code page, widened, and then encoded as
// UTF-8.
std::string held_name(std::string name) {
    return is_utf8(name) ? name : utf8_from_wide(wide_from(CP_ACP, 0, name));
}

std::filesystem::path native_path(const std::string &name) {
    return wide_from(CP_UTF8, 0, name);
}

// A character outside the Basic Multilingual Plane counts as two units.
std::size_t name_length(const std::string &name) {
    return wide_from(CP_UTF8, 0, name).size();
}

// The mode is widened too, since _wfopen takes both arguments as UTF-16.
std::FILE *open_named_file(const std::string &name, const char *mode) {
    return _wfopen(native_path(name).c_str(), wide_from(CP_UTF8, 0, mode).c_str());
}

std::string held_name_of(const std::filesystem::path &path) {
    return utf8_from_wide(path.native());
}

#else

std::string held_name(std::string name) {
    return name;
}

// Up to the first zero byte, as the system takes a name.
std::filesystem::path native_path(const std::string &name) {
    return name.c_str();
}

std::size_t name_length(const std::string &name) {
    return name.size();
}

std::FILE *open_named_file(const std::string &name, const char *mode) {
    return std::fopen(name.c_str(), mode);
}

std::string held_name_of(const std::filesystem::path &path) {
    return path.native();
}

#endif
