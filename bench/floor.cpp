// The reading floor, a baseline for timing f06modes: read() of the report in
// the scanner's block size and nothing else, BYTES bytes in all, going back to
// the first byte whenever the report ends, as the passes' rewinds do. No
// search can be faster than getting the same bytes out of the page cache.
// bench/run.sh passes the number of bytes f06modes read from the report.
//
//   floor REPORT BYTES

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "scan/report_scan.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: floor REPORT BYTES\n");
        return 2;
    }
    const int report = open(argv[1], O_RDONLY);
    if (report < 0) {
        std::perror(argv[1]);
        return 1;
    }
    const long long wanted = std::atoll(argv[2]);
    std::vector<char> block(REPORT_BLOCK_SIZE);
    long long total = 0;
    while (total < wanted) {
        const ssize_t got = read(report, block.data(), REPORT_BLOCK_SIZE);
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
