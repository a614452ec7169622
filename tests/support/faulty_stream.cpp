// Streams whose reads fail at one byte, built with glibc's fopencookie.

#include "faulty_stream.h"

#include <algorithm>
#include <cerrno>

namespace {

struct FaultyStream {
    std::FILE *stream;
    std::size_t fault_at;
    bool fails_once;
    std::size_t position = 0;
    bool failed = false;
};

ssize_t read_faulty(void *cookie, char *buffer, std::size_t size) {
    auto *faulty = static_cast<FaultyStream *>(cookie);
    const bool past_fault = faulty->position >= faulty->fault_at;
    if (past_fault && !(faulty->fails_once && faulty->failed)) {
        faulty->failed = true;
        errno = EIO;
        return -1;
    }
    // A read stops short of the faulty byte, as a disk's read stops at a bad sector.
    const std::size_t wanted = past_fault ? size : std::min(size, faulty->fault_at - faulty->position);
    const std::size_t got = std::fread(buffer, 1, wanted, faulty->stream);
    faulty->position += got;
    return static_cast<ssize_t>(got);
}

int seek_faulty(void *cookie, off64_t *offset, int whence) {
    auto *faulty = static_cast<FaultyStream *>(cookie);
    if (whence != SEEK_SET || std::fseek(faulty->stream, static_cast<long>(*offset), SEEK_SET) != 0)
        return -1;
    faulty->position = static_cast<std::size_t>(*offset);
    return 0;
}

int close_faulty(void *cookie) {
    auto *faulty = static_cast<FaultyStream *>(cookie);
    const int closed = std::fclose(faulty->stream);
    delete faulty;
    return closed;
}

std::FILE *wrap(std::FILE *stream, std::size_t fault_at, bool fails_once) {
    return fopencookie(new FaultyStream{stream, fault_at, fails_once}, "rb",
                       {.read = read_faulty, .write = nullptr, .seek = seek_faulty, .close = close_faulty});
}

}  // namespace

std::FILE *fail_reads_from(std::FILE *stream, std::size_t fault_at) {
    return wrap(stream, fault_at, false);
}

std::FILE *fail_read_once_at(std::FILE *stream, std::size_t fault_at) {
    return wrap(stream, fault_at, true);
}
