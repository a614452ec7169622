// f06modes with a report that cannot be read past one byte, for the
// end-to-end tests of read faults: this build is linked with
// -Wl,--wrap=fopen, so the program's fopen comes here. When the environment
// names a byte in F06_READ_FAULT_AT, the report (the one file opened for
// binary reading) fails every read from that byte on, or only the first
// there when F06_READ_FAULT_ONCE is set too; every other open is the C
// library's own.

#include <cstdlib>
#include <cstring>

#include "faulty_stream.h"

extern "C" std::FILE *__real_fopen(const char *name, const char *mode);

extern "C" std::FILE *__wrap_fopen(const char *name, const char *mode) {
    std::FILE *file = __real_fopen(name, mode);
    const char *fault_at = std::getenv("F06_READ_FAULT_AT");
    if (file == nullptr || fault_at == nullptr || std::strcmp(mode, "rb") != 0)
        return file;
    const std::size_t at = std::strtoull(fault_at, nullptr, 10);
    return std::getenv("F06_READ_FAULT_ONCE") != nullptr ? fail_read_once_at(file, at)
                                                         : fail_reads_from(file, at);
}
