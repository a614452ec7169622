// Reports of more than 4 GiB: a table that runs across 4 GiB and sections
// that stand beyond the reach of every search. The reports are sparse files,
// made in a moment; reading them takes a while, so these tests carry the
// label "slow".

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/report_sections.h"

namespace fs = std::filesystem;

namespace {

constexpr off_t FAR_OFFSET = (off_t{4} << 30) + 4096;

// A report of head at the first byte, zero bytes up to FAR_OFFSET and far
// there, made with holes so that it takes almost no disk space. Returns
// false when the file system cannot leave holes.
bool make_sparse_report(const fs::path &file, const std::string &head, const std::string &far) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
                         ::pwrite(fd, far.data(), far.size(), FAR_OFFSET) == static_cast<ssize_t>(far.size());
    struct stat info {};
    const bool stated = ::fstat(fd, &info) == 0;
    ::close(fd);
    EXPECT_TRUE(written && stated);
    EXPECT_EQ(info.st_size, FAR_OFFSET + static_cast<off_t>(far.size()));
    return info.st_blocks * 512 < (16 << 20);
}

// The zero bytes read as report lines of 199 zero bytes, which are empty to
// every marker test and copy: the eigenvalue table goes on across them (it
// has no line bound), while the other searches run out at their limits,
// all well before 4 GiB.
TEST(HugeReport, TableAcrossFourGibibytesAndSearchesRunningOut) {
    const std::string far_mass =
        MASS_MARKER + MASS_X + "                  Y            9.000000E+00      0.000000E+00\n";
    // The first byte of far ends the last run of zeros as a line of its own.
    const std::string far = "\n" + EIGEN_ROW_2 + PAGE + PF_TABLE + MEM_TABLE + far_mass;
    WorkDir dir;
    const fs::path report = dir.path() / REPORT_NAME;
    if (!make_sparse_report(report, MASS_BLOCK + EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS + EIGEN_ROW_1,
                            far)) {
        fs::remove(report);
        GTEST_SKIP() << "the file system here does not keep holes in files";
    }
    // Rows on either side of 4 GiB; the participation factor table after
    // them; the effective mass search gives up after 10,000,000 lines of
    // zeros; the mass block at the first byte is found after the rewind.
    expect_run(dir, {.fn_console = EIGEN_CONSOLE + EIGEN_ROW_2_CONSOLE,
                     .fn = EIGEN_FN + EIGEN_ROW_2_FN,
                     .pf_console = PF_CONSOLE,
                     .pf = PF_OUT,
                     .mass_console = MASS_CONSOLE,
                     .mass = MASS_OUT});
    fs::remove(report);
    EXPECT_FALSE(fs::exists(report));
}

TEST(HugeReport, EverySectionBeyondFourGibibytesIsOutOfReach) {
    const std::string far = "\n" + EIGEN_TABLE + PF_TABLE + MEM_TABLE + MASS_BLOCK;
    WorkDir dir;
    const fs::path report = dir.path() / REPORT_NAME;
    if (!make_sparse_report(report, "0  preamble\n", far)) {
        fs::remove(report);
        GTEST_SKIP() << "the file system here does not keep holes in files";
    }
    expect_run(dir, {});
    fs::remove(report);
    EXPECT_FALSE(fs::exists(report));
}

}  // namespace
