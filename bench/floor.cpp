// The reading floor, a baseline for timing f06modes: read() of the report in
// the scanner's block size and nothing else, BYTES bytes in all, going back to
// the first byte whenever the report ends, as the passes' rewinds do. No
// search can be faster than getting the same bytes out of the page cache.
// bench/throughput.sh passes the number of bytes f06modes read from the report.
//
//   floor REPORT BYTES [OFFSET]
//
// The blocks are read OFFSET bytes past a 64-byte boundary, 16 by default as
// in the scanner; `floor REPORT BYTES 0` shows what an aligned place costs.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "scan/report_scan.h"

namespace {

constexpr std::size_t OFFSET_MAX = 4096;
alignas(64) char buffer[OFFSET_MAX + REPORT_BLOCK_SIZE];

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: floor REPORT BYTES [OFFSET]\n");
        return 2;
    }
    const int report = open(argv[1], O_RDONLY);
    if (report < 0) {
        std::perror(argv[1]);
        return 1;
    }
    const long long wanted = std::atoll(argv[2]);
    const std::size_t offset = argc == 4 ? std::strtoul(argv[3], nullptr, 10) : 16;
    if (offset > OFFSET_MAX) {
        std::fprintf(stderr, "floor: OFFSET is at most %zu\n", OFFSET_MAX);
        return 2;
    }
    char *const block = buffer + offset;
    long long total = 0;
    while (total < wanted) {
        const ssize_t got = read(report, block, REPORT_BLOCK_SIZE);
        if (got < 0) {
            std::perror(argv[1]);
            return 1;
        }
        if (got == 0 && (total == 0 || lseek(report, 0, SEEK_SET) != 0))
            break;
        total += got;
    }
    close(report);
    std::printf("%lld bytes read\n", total);
    return 0;
}
