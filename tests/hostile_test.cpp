// Hostile inputs and environments end to end: binary reports, one line of
// 50 MB, zero bytes and bytes above 0x7F in lines, names with control and
// non-ASCII bytes, no standard input, standard output closed or a pipe whose
// reader goes away, a megabyte typed while a megabyte is echoed, a report
// whose reads fail. Every run must leave everything in its working directory
// but the seven outputs exactly as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "scan/report_scan.h"
#include "support/report_sections.h"

using namespace std::string_literals;

namespace {

// Every run here keeps files of a user's beside the report, which it must
// leave exactly as they were.
const RunSetup WITH_BYSTANDERS{.bystanders = true};

const char *const HEADING_MARKERS[] = {"R E A L   E I G E N V A L U E S", "MODAL PARTICIPATION FACTORS",
                                       "MODAL EFFECTIVE", "X-C.G."};

/* ---------------------------------------------------- binary reports ---- */

// Random bytes of every value, with zero bytes, 0x1A, carriage returns and
// bytes above 0x7F sure to be among them.
std::string random_bytes(std::mt19937 &random, std::size_t count) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes = "\0\x1a\r\r\n\xff\x80\x7f\x1a\0\x1a"s;
    while (bytes.size() < count)
        bytes += static_cast<char>(byte(random));
    for (const char *marker : HEADING_MARKERS)
        EXPECT_EQ(bytes.find(marker), std::string::npos) << "the random bytes hold " << marker;
    return bytes;
}

// No byte but the newline means anything to a read: a 0x1A does not end the
// report, and a zero byte only hides the rest of its line. Every line of
// random bytes is an ordinary search line or table line.
TEST(HostileReport, BinaryBytesAreOrdinaryLines) {
    std::mt19937 random(20261211);
    struct Case {
        const char *what;
        std::string report;
        PassOutputs expected;
    };
    const std::string garbage_1 = random_bytes(random, 65536);
    const std::string garbage_2 = random_bytes(random, 65536);
    const std::string garbage_3 = random_bytes(random, 65536);
    const std::vector<Case> cases = {
        {"random bytes only", random_bytes(random, 1 << 20), {}},
        {"sections among random bytes",
         garbage_1 + "\x1a\n" + EIGEN_TABLE + garbage_2 + "\x1a\n" + MASS_BLOCK + garbage_3,
         {.fn_console = EIGEN_CONSOLE, .fn = EIGEN_FN, .mass_console = MASS_CONSOLE, .mass = MASS_OUT}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expect_run(c.report, c.expected, WITH_BYSTANDERS);
    }
}

// 50,000,000 bytes without a newline are 251,256 report lines of 199 bytes
// and one of the last 56. Every pass reads them as it reads any lines.
TEST(HostileReport, OneLineOf50MegabytesIsReadIn199BytePieces) {
    constexpr std::size_t LENGTH = 50'000'000;
    constexpr std::size_t PIECE = 199;
    std::string line;
    line.reserve(LENGTH);
    while (line.size() < LENGTH)
        line += "abcdefghijklmnopqrstuvwxyz";
    line.resize(LENGTH);
    const auto place = [&line](std::size_t at, const std::string &text) {
        line.replace(at, text.size(), text);
    };
    // Split between two pieces: not seen.
    place(1000 * PIECE - 3, "X-C.G.");
    // The next piece holds no CYCLES: echoed, and the search goes on.
    place(5000 * PIECE, "R E A L   E I G E N V A L U E S ");
    place(150'000 * PIECE + 20, " MODAL EFFECTIVE ");
    place(200'000 * PIECE + 50, " X-C.G. ");
    place(200'002 * PIECE, "Y 2.0E+00 ");
    // The natural frequency pass read the whole line: nothing is left to
    // search for the participation factors.
    place(220'000 * PIECE, "MODAL PARTICIPATION FACTORS ");
    const auto piece = [&line](std::size_t n) { return line.substr(n * PIECE, PIECE); };
    ASSERT_EQ(line.size() - 251'256 * PIECE, 56u);

    PassOutputs expected{.fn_console = heading_echo(piece(5000)),
                         .mem_console = echoed(piece(150'000)),
                         .mem = kept(piece(150'000), piece(150'001), piece(150'002))};
    // After the two dropped pieces, 501 table lines: no row, no end marker.
    for (std::size_t n = 150'005; n < 150'005 + 501; ++n)
        expected.mem += copied(piece(n));
    const std::string mass_line = "\n\n mass =      772.080 lbm\n";
    expected.mass_console = echoed(piece(200'000), piece(200'001), piece(200'002)) + mass_line;
    expected.mass = copied(piece(200'000), piece(200'001), piece(200'002)) + mass_line;
    expect_run(line, expected, WITH_BYSTANDERS);
}

// A zero byte ends a line for every marker test, parse and copy; the read
// still moves past the rest of it. A byte above 0x7F is an ordinary
// character, never white space.
TEST(HostileReport, ZeroBytesHideTheRestOfTheirLineAndHighBytesAreOrdinary) {
    const std::string eigen_heading = "\xff\xfe  R E A L   E I G E N V A L U E S  \xe9\n";
    const std::string pf_heading = "\xa0MODAL PARTICIPATION FACTORS\xa0\n";
    const std::string mem_heading = "  MODAL EFFECTIVE MASS \xb5\n";
    const std::string mem_row_3 =
        "       3    3.0E+00    1.0E+00    1.0E+00    1.0E+00    1.0E+00    1.0E+00    1.0E+00";
    const std::string mem_total =
        "   TOTAL\xb0    1.0E+00    1.0E+00    1.0E+00    1.0E+00    1.0E+00    1.0E+00\n";
    const std::string mass_marker = "\xc3\xa9 MASS X-C.G. \xff\n";
    const std::string mass_x = "   X   1.0E+00\n";
    // 0xA0 joins its neighbours into one word: the second word is 5.0E-01.
    const std::string mass_y =
        "   Y\xa0"
        "9.0E+00   5.0E-01\n";
    const std::string report =
        "  \0R E A L   E I G E N V A L U E S\n"s + eigen_heading + EIGEN_COLUMNS + EIGEN_UNITS + EIGEN_ROW_1 +
        // Hidden row markers: not a row.
        "        2\0        2    4.0E+00    2.0E+00    2.0E+00    1.0E+00    4.0E+00\n"s +
        // A hidden end marker: a row, and the table goes on.
        "        3         3    9.0E+00    3.0E+00    3.0E+00    1.0E+00    9.0E+00\0NX\n"s +
        "   4\xc3\xa9    4    1.6E+01    4.0E+00    4.5\xb0"
        "E+00    1.0E+00    1.6E+01\n" +
        "        5         5    2.5E+01\xa0"
        "5.0E+00    6.0E+00    1.0E+00    2.5E+01\n" +
        "\0   NX\n"s + PAGE + pf_heading + PF_SKIPPED + "   1   \xe9\xe8 row\0 hidden NX\n"s + "\0NX\n"s +
        "   2   \xff\xfe\n" + PAGE + "\0MODAL EFFECTIVE MASS\n"s + mem_heading + "\n" +
        "    MODE\0 hidden\n"s + NO_LINE + "\n" + MEM_ROW_1 + "       2\0    2.0E+00    2.0E+00   NX\n"s +
        mem_row_3 + "\0NX\n"s + mem_total + PAGE + "\0X-C.G.\n"s + mass_marker + mass_x + mass_y;

    const std::string fn_rows[][2] = {
        {"1", "    1.00"}, {"3", "    3.00"}, {"4\xc3\xa9", "    4.50"}, {"5", "    1.00"}};
    PassOutputs expected{.fn_console = heading_echo(eigen_heading)};
    for (const auto &[mode, frequency] : fn_rows) {
        expected.fn += fn_line(mode, frequency);
        expected.fn_console += fn_console_line(mode, frequency);
    }
    // The copies end at the zero byte, line end and all.
    const std::string pf_lines[] = {pf_heading, "   1   \xe9\xe8 row", "", "   2   \xff\xfe\n"};
    expected.pf_console = echoed(pf_lines[0], pf_lines[1], pf_lines[2], pf_lines[3]);
    expected.pf = copied(pf_lines[0], pf_lines[1], pf_lines[2], pf_lines[3]);
    expected.mem_console = echoed(mem_heading);
    expected.mem = kept(mem_heading, "\n", "    MODE") + copied(MEM_ROW_1, "       2", mem_row_3, mem_total);
    const std::string all_386 = "386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \t 386.0000 \n";
    expected.fn_mem_386 = MEM_ROW_1_386 + "3 \t     3.00 \t " + all_386 + "\n TOTAL\xb0 \t\t\t " + all_386;
    const std::string mass_line = "\n\n mass =      193.020 lbm\n";
    expected.mass_console = echoed(mass_marker, mass_x, mass_y) + mass_line;
    expected.mass = copied(mass_marker, mass_x, mass_y) + mass_line;
    expect_run(report, expected, WITH_BYSTANDERS);
}

/* ------------------------------------------------------ report names ---- */

// The name is the first word of the input: any bytes up to white space
// (blank, tab, newline, vertical tab, form feed, carriage return). A zero
// byte ends the name as a string.
TEST(HostileName, ControlAndNonAsciiBytesAreNameCharacters) {
    struct Case {
        const char *what;
        std::string input;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"control and UTF-8 bytes", "r\x01\xc3\xa9.f06\n", "r\x01\xc3\xa9.f06"},
        {"DEL, 0xA0 and 0x85 between vertical tabs and form feeds", "\v\f r\x7f\xa0\x85.f06\vrest\n",
         "r\x7f\xa0\x85.f06"},
        {"an escape sequence, ended by CR LF", "\x1b[1mr.f06\r\n", "\x1b[1mr.f06"},
        {"a zero byte", "r\0.f06\n"s, "r"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expect_run(EIGEN_TABLE, {.fn_console = EIGEN_CONSOLE, .fn = EIGEN_FN},
                   {.report_name = c.name, .run = {.input = c.input}, .bystanders = true});
    }
}

/* ------------------------------------------- standard input and output ---- */

TEST(HostileConsole, NoStandardInputIsAnEmptyName) {
    for (const Input in : {Input::closed, Input::directory}) {
        SCOPED_TRACE(in == Input::closed ? "standard input closed" : "standard input a directory");
        WorkDir dir;
        dir.write(REPORT_NAME, EIGEN_TABLE);
        expect_open_failure(dir, 0, {.report_name = "", .run = {.in = in}, .bystanders = true});
    }
}

// 20,000 rows put far more on the console than a pipe holds, so the writes
// after the reader has gone really fail.
TEST(HostileConsole, EveryFileIsWrittenWhateverBecomesOfStandardOutput) {
    std::string report = EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS;
    PassOutputs expected = FULL_OUTPUTS;
    expected.fn_console = heading_echo(EIGEN_HEADING);
    expected.fn = "";
    for (int n = 1; n <= 20'000; ++n) {
        const std::string mode = std::to_string(n);
        const std::string frequency = mode + ".25";
        report += "   " + mode + "   " + mode + "   1.0E+00   1.0E+00   " + frequency +
                  "E+00   1.0E+00   1.0E+00\n";
        const std::string printed = std::string(8 - frequency.size(), ' ') + frequency;
        expected.fn += fn_line(mode, printed);
        expected.fn_console += fn_console_line(mode, printed);
    }
    report += PAGE + PF_TABLE + MEM_TABLE + MASS_BLOCK;
    ASSERT_GT(expected_console(REPORT_NAME, expected).size(), 300'000u);

    struct Case {
        const char *what;
        Output out;
    };
    const Case cases[] = {
        {"a pipe read to its end", Output::piped},
        {"closed", Output::closed},
        {"closed, and standard error too", Output::closed_with_errors},
        {"a pipe whose reader is gone before the run", Output::reader_gone},
        {"a pipe whose reader leaves after its first read", Output::reader_leaves_early},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expect_run(report, expected, {.run = {.out = c.out}, .bystanders = true});
    }
}

// The typed line goes on for a megabyte after the name, which the program
// never reads, while the eigenvalue table fills the console with another
// megabyte: a runner that fed all the input before it read the console would
// wait for ever, and so would the program.
TEST(HostileConsole, MegabyteTypedWhileAMegabyteIsEchoed) {
    std::string report = EIGEN_HEADING + EIGEN_COLUMNS + EIGEN_UNITS;
    PassOutputs expected{.fn_console = heading_echo(EIGEN_HEADING)};
    for (int n = 1; n <= 80'000; ++n) {
        const std::string mode = std::to_string(n);
        report += "   " + mode + "   " + mode + "   1.0E+00   1.0E+00   2.5E+00   1.0E+00   1.0E+00\n";
        expected.fn += fn_line(mode, "    2.50");
        expected.fn_console += fn_console_line(mode, "    2.50");
    }
    ASSERT_GT(expected.fn_console.size(), 1u << 20);
    const std::string typed = REPORT_NAME + " " + std::string(1 << 20, 'w') + "\n";
    expect_run(report + PAGE, expected, {.run = {.input = typed}, .bystanders = true});
}

/* ------------------------------------------------------ read faults ---- */

// The report's reads fail from one byte on, as on a disk with a bad sector.
// From that byte every pass goes on as at the end of the report (after a
// rewind the report is read again from its first byte, up to the same one),
// every file is complete with what was read, and the failure is told when
// the report is closed, before the output files are. A read that fails only
// once is told all the same.
TEST(HostileDisk, ReadFailingFromOneByteOnEndsTheReportThere) {
    // The mass block begins the second read block.
    const std::string head = EIGEN_TABLE + PF_TABLE + MEM_TABLE;
    std::string padding;
    while (head.size() + padding.size() < REPORT_BLOCK_SIZE)
        padding += std::string(
                       std::min<std::size_t>(99, REPORT_BLOCK_SIZE - head.size() - padding.size() - 1), '.') +
                   "\n";
    const std::string report = head + padding + MASS_BLOCK;
    ASSERT_EQ(report.find(MASS_BLOCK), REPORT_BLOCK_SIZE);

    const std::size_t after_mode_1 = EIGEN_TABLE.size() - PAGE.size();
    const std::size_t in_pf_row_1 = EIGEN_TABLE.size() + PF_HEADING.size() + PF_SKIPPED.size() + 20;
    const std::string pf_row_start = PF_ROW_1.substr(0, 20);
    PassOutputs all_but_mass = FULL_OUTPUTS;
    all_but_mass.mass_console = all_but_mass.mass = "";
    struct Case {
        const char *what;
        std::size_t fault_at;
        PassOutputs expected;
        bool fails_once = false;
    };
    const std::vector<Case> cases = {
        {"at the first byte", 0, {}},
        // The block's read goes on past the failed read and delivers every
        // byte; the stream's error flag, cleared by the rewind before the
        // participation factor search, is all that tells of it.
        {"once, after the first mode row", after_mode_1, FULL_OUTPUTS, true},
        {"after the first mode row", after_mode_1, {.fn_console = EIGEN_CONSOLE, .fn = EIGEN_FN}},
        {"inside a table line",
         in_pf_row_1,
         {.fn_console = EIGEN_CONSOLE,
          .fn = EIGEN_FN,
          .pf_console = echoed(PF_HEADING, pf_row_start),
          .pf = copied(PF_HEADING, pf_row_start)}},
        {"at the end of the first read block", REPORT_BLOCK_SIZE, all_but_mass},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        c.expected.closing = " Failed to read file: " + REPORT_NAME + " \n";
        std::vector<std::string> environment = {"F06_READ_FAULT_AT=" + std::to_string(c.fault_at)};
        if (c.fails_once)
            environment.push_back("F06_READ_FAULT_ONCE=1");
        expect_run(report, c.expected,
                   {.run = {.command = {F06MODES_READ_FAULT}, .environment = environment},
                    .status = 1,
                    .bystanders = true});
    }
}

}  // namespace
