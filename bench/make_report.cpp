// Writes a synthetic NX Nastran-like .f06 report of any size, for timing
// f06modes on reports far larger than any kept as test data.
//
//   make_report --lines N [--crlf] [--modes M] [--sections-at LINE | --no-sections] -o PATH
//
// The report is pages of 55 lines, each led by a page header whose first byte
// is '1' and which names NX NASTRAN and the page number; the pages hold
// eigenvector (displacement) and QUAD4 stress output. With sections, pages
// starting at line LINE hold, in the order NX Nastran prints them for a
// normal-modes run with MEFFMASS(ALL): the real eigenvalue table, the modal
// effective mass summary (with the A-SET rigid body mass matrix), the
// translational and rotational effective mass fraction tables, the modal
// participation factors, the modal effective mass (with its TOTAL row) and
// the grid point weight generator's mass block. Each table has a row for
// each of the M modes, 50 rows a page: every page after its first starts
// with the page top and the column headings again, as NX Nastran prints
// them. The tables agree with one another: each mode's effective mass is its
// fraction of the rigid body mass, and its participation factor the square
// root of its effective mass (generalized masses of 1). Without sections no
// line holds any heading the program looks for. The output is the same on
// every run (fixed seed).
//
// The bench makes each report once and keeps it, so this is written plainly
// rather than fast: snprintf for every number, stdio's buffer for the writes.

#include <array>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Options {
    std::uint64_t lines = 100000;
    bool crlf = false;
    int modes = 40;
    bool sections = true;
    std::uint64_t sections_at = 1;
    std::string output;
};

[[noreturn]] void usage_error(const char *message) {
    std::fprintf(stderr,
                 "make_report: %s\n"
                 "usage: make_report [--lines N] [--crlf] [--modes M]"
                 " [--sections-at LINE | --no-sections] -o PATH\n"
                 "  --lines N          lines in the report (default 100000)\n"
                 "  --crlf             CR LF line ends (default LF)\n"
                 "  --modes M          modes in the sections' tables, 50 rows a page\n"
                 "                     (default 40, at most 1000000)\n"
                 "  --sections-at LINE the sections start at this line (default 1)\n"
                 "  --no-sections      no eigenvalue, effective mass summary or fraction,\n"
                 "                     participation, effective mass or weight generator\n"
                 "                     section anywhere\n"
                 "  -o, --output PATH  where to write the report\n",
                 message);
    std::exit(2);
}

std::uint64_t parse_count(const char *text, const char *option) {
    char *end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || value == 0)
        usage_error((std::string(option) + " needs a positive whole number").c_str());
    return value;
}

Options parse_options(int argc, char **argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--lines" && has_value)
            options.lines = parse_count(argv[++i], "--lines");
        else if (arg == "--sections-at" && has_value)
            options.sections_at = parse_count(argv[++i], "--sections-at"), options.sections = true;
        else if (arg == "--modes" && has_value) {
            const std::uint64_t modes = parse_count(argv[++i], "--modes");
            if (modes > 1000000)
                usage_error("--modes is at most 1000000");
            options.modes = static_cast<int>(modes);
        } else if (arg == "--no-sections")
            options.sections = false;
        else if (arg == "--crlf")
            options.crlf = true;
        else if ((arg == "-o" || arg == "--output") && has_value)
            options.output = argv[++i];
        else
            usage_error(("unknown option or missing value: " + std::string(arg)).c_str());
    }
    if (options.output.empty())
        usage_error("no output path (-o PATH)");
    return options;
}

// SplitMix64: tiny, fast and the same on every platform and library.
class Random {
public:
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }

private:
    std::uint64_t state_ = 0x0F06F06F06F06F06ULL;
};

// Appends text to a line under construction.
void put(std::string &line, std::string_view text) {
    line.append(text);
}

void pad_to(std::string &line, std::size_t width) {
    if (line.size() < width)
        line.append(width - line.size(), ' ');
}

// Appends value in C's %E format, right-aligned in width columns.
void put_e(std::string &line, double value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%*E", width, value);
    line.append(text);
}

// Appends value right-aligned in width columns.
void put_int(std::string &line, std::uint64_t value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%*" PRIu64, width, value);
    line.append(text);
}

// Appends a random number in Nastran's E format ("-2.468851E-03"),
// right-aligned in width columns: seven digits, the exponent between min_exp
// and max_exp.
void put_random_e(std::string &line, Random &random, int width, int min_exp, int max_exp,
                  bool may_be_negative) {
    const std::uint64_t bits = random.next();
    const double digits = static_cast<double>(1000000 + (bits >> 8) % 9000000) / 1e6;
    const int exponent = min_exp + static_cast<int>((bits >> 1) % (max_exp - min_exp + 1));
    const double value = digits * std::pow(10.0, exponent);
    put_e(line, may_be_negative && (bits & 1) != 0 ? -value : value, width);
}

constexpr int PAGE_LINES = 55;
constexpr int PAGE_ROWS = 50;  // mode rows on a page of a section's table
constexpr int RIGID_MODES = 6;
constexpr double PI = 3.14159265358979323846;

// The plate: 40 by 30 in, its mass (lbf s^2/in) at its centre of gravity,
// as the weight generator prints them.
constexpr double RIGID_MASS = 2.59e-01;
constexpr std::array<double, 3> CG = {2.0e+01, 1.5e+01, -6.0e-01};
constexpr double PLATE_X = 40.0;
constexpr double PLATE_Y = 30.0;

using Matrix6 = std::array<std::array<double, 6>, 6>;

// The page header and the two lines under it, as NX Nastran prints them.
std::vector<std::string> page_header(std::uint64_t page) {
    std::string header = "1    BENCH PLATE MODEL";
    pad_to(header, 74);
    put(header, "JANUARY  14, 2025  NX NASTRAN  6/15/22   PAGE ");
    put_int(header, page, 6);
    std::string title = "      MODAL ANALYSIS, FREE-FREE PLATE";
    pad_to(title, 132);
    std::string subcase = "0";
    pad_to(subcase, 112);
    put(subcase, "SUBCASE 1");
    pad_to(subcase, 132);
    return {header, title, subcase};
}

double frequency(int mode) {
    return mode <= RIGID_MODES
               ? 1.0e-4 * mode
               : 12.5 + 7.75 * (mode - RIGID_MODES) + 0.125 * (mode - RIGID_MODES) * (mode - RIGID_MODES);
}

// The rigid body mass matrix about the origin (T1 T2 T3 R1 R2 R3) and each
// mode's fraction of its diagonal, in each direction. The modes' fractions
// sum to a little under 1, as for a mode set cut off at some frequency:
// the rigid-like first six hold next to nothing, the others shares that
// fall with the mode, one mode in four of each direction ten times as much.
class MassModel {
public:
    explicit MassModel(int modes) : modes_(modes) {
        const double m = RIGID_MASS;
        const double x = CG[0], y = CG[1], z = CG[2];
        const std::array<double, 3> inertia_at_cg = {m * PLATE_Y * PLATE_Y / 12, m * PLATE_X * PLATE_X / 12,
                                                     m * (PLATE_X * PLATE_X + PLATE_Y * PLATE_Y) / 12};
        const double r2 = x * x + y * y + z * z;
        for (int i = 0; i < 3; ++i) {
            rigid_[i][i] = m;
            for (int j = 0; j < 3; ++j)
                rigid_[3 + i][3 + j] = (i == j ? inertia_at_cg[i] + m * r2 : 0.0) - m * CG[i] * CG[j];
        }
        // m times the centre of gravity's cross product: T1-R2 m z, T1-R3 -m y,
        // T2-R1 -m z, T2-R3 m x, T3-R1 m y, T3-R2 -m x.
        const std::array<std::array<double, 3>, 3> coupling = {
            {{0, m * z, -m * y}, {-m * z, 0, m * x}, {m * y, -m * x, 0}}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                rigid_[i][3 + j] = rigid_[3 + j][i] = coupling[i][j];
        for (int direction = 0; direction < 6; ++direction) {
            double sum = 0;
            for (int mode = 1; mode <= modes_; ++mode)
                sum += weight(mode, direction);
            scale_[direction] = (0.995 - 0.003 * direction) / sum;
            total_[direction] = scale_[direction] * sum;
        }
    }

    int modes() const { return modes_; }
    const Matrix6 &rigid() const { return rigid_; }
    double fraction(int mode, int direction) const { return scale_[direction] * weight(mode, direction); }
    double effective_mass(int mode, int direction) const {
        return fraction(mode, direction) * rigid_[direction][direction];
    }
    // The sum of all modes' fractions.
    double total_fraction(int direction) const { return total_[direction]; }

private:
    static double weight(int mode, int direction) {
        if (mode <= RIGID_MODES)
            return 1.0e-9 * (1 + (mode + direction) % 5);
        const int elastic = mode - RIGID_MODES;
        return ((elastic + direction) % 4 == 0 ? 10.0 : 1.0) / std::pow(elastic, 1.6);
    }

    int modes_;
    Matrix6 rigid_{};
    std::array<double, 6> scale_{};
    std::array<double, 6> total_{};
};

// The sections' lines, page after page.
struct Sections {
    std::vector<std::string> lines;
    std::uint64_t first_page;
    std::uint64_t next_page;

    explicit Sections(std::uint64_t page) : first_page(page), next_page(page) {}

    void page_top() {
        for (auto &line : page_header(next_page++))
            lines.push_back(std::move(line));
    }
    void add(std::string line) { lines.push_back(std::move(line)); }
    void add_lines(const std::vector<std::string> &more) {
        lines.insert(lines.end(), more.begin(), more.end());
    }
    std::uint64_t pages() const { return next_page - first_page; }
};

// A table of one row per mode, PAGE_ROWS rows a page, each page started by
// the page top: on the first, first_heading's lines follow it, on each later
// one next_heading's. row(mode) gives the row.
template <class Row>
void add_table(Sections &sections, int modes, const std::vector<std::string> &first_heading,
               const std::vector<std::string> &next_heading, Row row) {
    for (int mode = 1; mode <= modes; ++mode) {
        if ((mode - 1) % PAGE_ROWS == 0) {
            sections.page_top();
            sections.add_lines(mode == 1 ? first_heading : next_heading);
        }
        sections.add(row(mode));
    }
}

// "       1    1.774807E+00" and six values: the rows of the participation
// factor, effective mass and fraction tables.
std::string modal_row(int mode, const std::array<double, 6> &values) {
    std::string row;
    put_int(row, static_cast<std::uint64_t>(mode), 8);
    put(row, "    ");
    put_e(row, frequency(mode), 12);
    for (const double value : values)
        put_e(row, value, 18);
    return row;
}

// The table repeats its heading (the line after a blank) on every page.
void add_eigenvalue_table(Sections &sections, const MassModel &model) {
    const std::vector<std::string> heading = {
        " ",
        "                                              R E A L   E I G E N V A L U E S",
        "   MODE    EXTRACTION      EIGENVALUE            RADIANS             CYCLES"
        "            GENERALIZED         GENERALIZED",
        "    NO.       ORDER                                                        "
        "               MASS              STIFFNESS",
    };
    add_table(sections, model.modes(), heading, heading, [](int mode) {
        const double radians = 2.0 * PI * frequency(mode);
        std::string row;
        put_int(row, static_cast<std::uint64_t>(mode), 9);
        put_int(row, static_cast<std::uint64_t>(mode), 10);
        put_e(row, radians * radians, 20);
        put_e(row, radians, 20);
        put_e(row, frequency(mode), 20);
        put_e(row, 1.0, 20);
        put_e(row, radians * radians, 20);
        return row;
    });
}

// "                       *   7.181204E+03 -1.140308E-06 ... *" between two
// lines of "***".
void add_matrix(Sections &sections, const Matrix6 &matrix) {
    std::string border(23, ' ');
    put(border, "***");
    pad_to(border, 108);
    put(border, "***");
    sections.add(border);
    for (const auto &values : matrix) {
        std::string row(23, ' ');
        put(row, "* ");
        for (const double value : values)
            put_e(row, value, 14);
        put(row, " *");
        sections.add(row);
    }
    sections.add(border);
}

// The effective mass summary page: the total fractions, the effective mass
// matrix (the rigid body masses times the total fractions) and the rigid
// body mass matrix.
void add_effective_mass_summary(Sections &sections, const MassModel &model) {
    sections.page_top();
    sections.add_lines(
        {"", "                                       M O D A L   E F F E C T I V E   M A S S   S U M M A R Y",
         "", "", "", "                                                    TOTAL EFFECTIVE MASS FRACTION",
         "                                         REFERENCE POINT AT ORIGIN OF BASIC COORDINATE SYSTEM", "",
         "",
         "                        T1                T2                T3                R1                R2"
         "                R3"});
    std::string totals;
    for (int direction = 0; direction < 6; ++direction)
        put_e(totals, model.total_fraction(direction), direction == 0 ? 31 : 18);
    sections.add(totals);
    sections.add_lines(
        {"", "", "", "", "                                                        EFFECTIVE MASS MATRIX   "});
    Matrix6 effective{};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            effective[i][j] =
                model.rigid()[i][j] * std::sqrt(model.total_fraction(i) * model.total_fraction(j));
    add_matrix(sections, effective);
    sections.add_lines(
        {"", "                                                     A-SET RIGID BODY MASS MATRIX"});
    add_matrix(sections, model.rigid());
    sections.add("");
}

// The translational (first 0) or rotational (first 3) effective mass
// fractions: each mode's fraction and the running sum of them.
void add_fractions(Sections &sections, const MassModel &model, int first) {
    const std::string columns = first == 0 ? "    MODE    FREQUENCY                      T1"
                                             "                                  T2"
                                             "                                  T3"
                                           : "    MODE    FREQUENCY                      R1"
                                             "                                  R2"
                                             "                                  R3";
    const std::string numbers =
        "     NO.                        FRACTION            SUM             FRACTION"
        "            SUM             FRACTION            SUM";
    std::array<double, 3> sums{};
    add_table(sections, model.modes(),
              {"", "                                                    MODAL EFFECTIVE MASS FRACTION", "",
               columns, numbers, ""},
              {"", columns, numbers, ""}, [&](int mode) {
                  std::array<double, 6> values{};
                  for (int i = 0; i < 3; ++i) {
                      values[2 * i] = model.fraction(mode, first + i);
                      sums[i] += values[2 * i];
                      values[2 * i + 1] = sums[i];
                  }
                  return modal_row(mode, values);
              });
    sections.add("");
}

// The headings of the participation factor and effective mass tables: on
// the table's first page and on the later ones.
std::vector<std::string> modal_heading(const char *heading) {
    return {"",
            heading,
            "",
            "    MODE     FREQUENCY               T1                T2                T3"
            "                R1                R2                R3",
            "     NO.",
            ""};
}
std::vector<std::string> modal_next_heading() {
    std::vector<std::string> heading = modal_heading("");
    heading.erase(heading.begin(), heading.begin() + 2);
    return heading;
}

// Each mode's participation factor: the square root of its effective mass,
// some of them negative.
void add_participation_factors(Sections &sections, const MassModel &model) {
    add_table(
        sections, model.modes(),
        modal_heading("                                                     MODAL PARTICIPATION FACTORS"),
        modal_next_heading(), [&](int mode) {
            std::array<double, 6> values{};
            for (int direction = 0; direction < 6; ++direction) {
                values[direction] = std::sqrt(model.effective_mass(mode, direction));
                if ((mode + direction) % 3 == 0)
                    values[direction] = -values[direction];
            }
            return modal_row(mode, values);
        });
    sections.add("");
}

void add_effective_mass(Sections &sections, const MassModel &model) {
    std::array<double, 6> totals{};
    add_table(
        sections, model.modes(),
        modal_heading("                                                         MODAL EFFECTIVE MASS   "),
        modal_next_heading(), [&](int mode) {
            std::array<double, 6> values{};
            for (int direction = 0; direction < 6; ++direction) {
                values[direction] = model.effective_mass(mode, direction);
                totals[direction] += values[direction];
            }
            return modal_row(mode, values);
        });
    sections.add("");
    std::string total = "                  TOTAL";
    put_e(total, totals[0], 19);
    for (int column = 1; column < 6; ++column)
        put_e(total, totals[column], 18);
    sections.add(total);
    sections.add_lines({"", ""});
}

// The weight generator's title and its mass block: the lines the rigid-body
// mass pass reads (the M O, S and I(S) matrices around them are left out).
void add_weight_generator(Sections &sections) {
    const double m = RIGID_MASS;
    const double x = CG[0], y = CG[1], z = CG[2];
    sections.page_top();
    sections.add(
        "                                           O U T P U T   F R O M   G R I D   P O I N T"
        "   W E I G H T   G E N E R A T O R");
    sections.add("0                                                     REFERENCE POINT =        0");
    sections.add("                               DIRECTION");
    sections.add(
        "                          MASS AXIS SYSTEM (S)     MASS              X-C.G.        Y-C.G.        "
        "Z-C.G.");
    const char *axes[3] = {"X", "Y", "Z"};
    const double cg[3][3] = {{0.0, y, z}, {x, 0.0, z}, {x, y, 0.0}};
    for (int axis = 0; axis < 3; ++axis) {
        std::string row(34, ' ');
        put(row, axes[axis]);
        put_e(row, m, 24);
        put_e(row, cg[axis][0], 18);
        put_e(row, cg[axis][1], 14);
        put_e(row, cg[axis][2], 14);
        sections.add(row);
    }
    sections.add("");
}

// The sections' pages, in the order NX Nastran prints them; the first page
// is numbered page.
Sections section_pages(std::uint64_t page, int modes) {
    const MassModel model(modes);
    Sections sections(page);
    add_eigenvalue_table(sections, model);
    add_effective_mass_summary(sections, model);
    add_fractions(sections, model, 0);
    add_fractions(sections, model, 3);
    add_participation_factors(sections, model);
    add_effective_mass(sections, model);
    add_weight_generator(sections);
    return sections;
}

// Writes the report's lines through the file's buffer and counts them.
class ReportWriter {
public:
    ReportWriter(std::FILE *file, bool crlf) : file_(file), eol_(crlf ? "\r\n" : "\n") {}

    void line(std::string_view text) {
        if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() ||
            std::fwrite(eol_.data(), 1, eol_.size(), file_) != eol_.size()) {
            std::perror("make_report: write");
            std::exit(1);
        }
        ++lines_;
        bytes_ += text.size() + eol_.size();
    }

    std::uint64_t lines() const { return lines_; }
    std::uint64_t bytes() const { return bytes_; }

private:
    std::FILE *file_;
    std::string_view eol_;
    std::uint64_t lines_ = 0;
    std::uint64_t bytes_ = 0;
};

// Page after page of eigenvector and QUAD4 stress output, one line at a time.
class Filler {
public:
    // The next filler line; a new page starts after 55 lines or after restart().
    void next(std::string &line) {
        line.clear();
        if (row_ == PAGE_LINES)
            row_ = 0;
        if (row_ == 0)
            start_page();
        if (row_ < static_cast<int>(page_top_.size()))
            line = page_top_[static_cast<std::size_t>(row_)];
        else if (stress_page_)
            stress_row(line);
        else
            point_row(line);
        ++row_;
    }

    // Makes the next line a page header.
    void restart() { row_ = 0; }

    std::uint64_t next_page() const { return page_; }
    void skip_pages(std::uint64_t count) { page_ += count; }

private:
    void start_page() {
        page_top_ = page_header(page_++);
        // One page in three is stress output; the rest are mode shapes.
        stress_page_ = random_.below(3) == 0;
        if (stress_page_) {
            page_top_.emplace_back(
                "                         S T R E S S E S   I N   Q U A D R I L A T E R A L"
                "   E L E M E N T S   ( Q U A D 4 )");
            page_top_.emplace_back(
                "  ELEMENT      FIBER               STRESSES IN ELEMENT COORD SYSTEM"
                "             PRINCIPAL STRESSES (ZERO SHEAR)");
            page_top_.emplace_back(
                "    ID.       DISTANCE           NORMAL-X       NORMAL-Y      SHEAR-XY"
                "       ANGLE         MAJOR           MINOR        VON MISES");
            return;
        }
        if (++pages_of_mode_ == 40)
            pages_of_mode_ = 0, ++mode_, point_ = 100;
        const double cycles_value = frequency(static_cast<int>(mode_ % 1000));
        std::string eigenvalue = "      EIGENVALUE =";
        put_e(eigenvalue, (2.0 * PI * cycles_value) * (2.0 * PI * cycles_value), 14);
        std::string cycles = "          CYCLES =";
        put_e(cycles, cycles_value, 14);
        put(cycles, "         R E A L   E I G E N V E C T O R   N O .");
        put_int(cycles, mode_, 11);
        page_top_.push_back(eigenvalue);
        page_top_.push_back(cycles);
        page_top_.emplace_back(" ");
        page_top_.emplace_back(
            "      POINT ID.   TYPE          T1             T2             T3"
            "             R1             R2             R3");
    }

    // "           101      G      2.248901E-02  ...", sometimes with a zero
    // rotation ("0.0") or padded with blanks to the 132-column page width.
    void point_row(std::string &line) {
        const std::uint64_t kind = random_.below(8);
        put_int(line, ++point_, 14);
        put(line, "      G   ");
        const int numbers = kind == 0 ? 5 : 6;
        for (int i = 0; i < numbers; ++i)
            put_random_e(line, random_, 15, -9, 1, true);
        if (kind == 0)
            put(line, "   0.0");
        else if (kind == 1)
            pad_to(line, 114 + random_.below(19));
    }

    // An element's two fibre rows: "0      1001  -5.000000E-02 ..." then the top fibre.
    void stress_row(std::string &line) {
        const bool bottom = (row_ - static_cast<int>(page_top_.size())) % 2 == 0;
        if (bottom) {
            line.push_back('0');
            put_int(line, ++element_, 9);
            put(line, "   -5.000000E-02");
        } else {
            put(line, "                5.000000E-02");
        }
        for (int i = 0; i < 3; ++i)
            put_random_e(line, random_, 15, -2, 4, true);
        line.append("   ");
        put_int(line, random_.below(90), 4);
        line.push_back('.');
        put_int(line, 1000 + random_.below(9000), 4);
        put_random_e(line, random_, 16, -2, 4, true);
        put_random_e(line, random_, 15, -2, 4, true);
        put_random_e(line, random_, 15, 0, 4, false);
    }

    Random random_;
    std::vector<std::string> page_top_;
    int row_ = 0;
    bool stress_page_ = false;
    std::uint64_t page_ = 1;
    std::uint64_t mode_ = 1;
    int pages_of_mode_ = 0;
    std::uint64_t point_ = 100;
    std::uint64_t element_ = 1000;
};

}  // namespace

int main(int argc, char **argv) {
    const Options options = parse_options(argc, argv);
    const std::uint64_t section_lines = section_pages(1, options.modes).lines.size();
    if (options.sections && options.sections_at - 1 + section_lines > options.lines) {
        std::fprintf(stderr,
                     "make_report: the %" PRIu64 " section lines do not fit in %" PRIu64
                     " lines from line %" PRIu64 "\n",
                     section_lines, options.lines, options.sections_at);
        return 2;
    }
    // Written under another name first, so that a run cut short leaves no
    // report of the wrong size under the right name.
    const std::string partial = options.output + ".part";
    std::FILE *file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "make_report: cannot create %s: %s\n", partial.c_str(), std::strerror(errno));
        return 1;
    }
    ReportWriter writer(file, options.crlf);
    Filler filler;
    std::string line;
    while (writer.lines() < options.lines) {
        if (options.sections && writer.lines() + 1 == options.sections_at) {
            const Sections sections = section_pages(filler.next_page(), options.modes);
            for (const auto &section_line : sections.lines)
                writer.line(section_line);
            filler.skip_pages(sections.pages());
            filler.restart();
            continue;
        }
        filler.next(line);
        writer.line(line);
    }
    if (std::fclose(file) != 0 || std::rename(partial.c_str(), options.output.c_str()) != 0) {
        std::fprintf(stderr, "make_report: cannot finish %s: %s\n", options.output.c_str(),
                     std::strerror(errno));
        return 1;
    }
    std::printf("%s: %" PRIu64 " lines, %" PRIu64 " bytes", options.output.c_str(), writer.lines(),
                writer.bytes());
    if (options.sections)
        std::printf("; the sections from line %" PRIu64 "\n", options.sections_at);
    else
        std::printf("; no sections\n");
    return 0;
}
