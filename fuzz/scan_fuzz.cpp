// libFuzzer target over the report scanner: arbitrary bytes as a report,
// driven through reads, marker tests, heading searches with watched markers,
// skims, offsets and returns to them, rewinds, table lines read over their
// pages (the look past a page header and the return from it), line parses
// and word conversions. Every step is checked against the tests' model of the
// report's lines (tests/support/report_model.h), and the whole run is done
// once on the line-by-line path and again on each skimming scan path this
// processor has (SSE2, and AVX's encoding of it): all must stop at the same
// lines with the same results and counts.
//
// Input layout: the report is the front of the input; the operations are
// taken from its end (FuzzedDataProvider's integers come from the back). A
// layout byte may put filler lines before the report, so that the report
// stands around the end of the scanner's first read-ahead block.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/file_slots.h"
#include "scan/report_scan.h"
#include "scan/skim.h"
#include "support/report_model.h"

namespace {

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "scan_fuzz: invariant broken: %s\n", what);
        std::abort();
    }
}

/* ------------------------------------------------------------ model ---- */

constexpr int LARGE_LIMIT = 10'000'000;  // the passes' heading search limit
constexpr int MAX_OPERATIONS = 48;
constexpr int MAX_DRAIN_READS = 4000;
const std::string INITIAL_LINE = "initial line\n";

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

void check_line(const ReportModel &model) {
    const std::string &line = model.line();
    check(line.size() <= LINE_READ_MAX, "model line of at most 199 bytes");
    check(std::memchr(report_line.data(), '\0', report_line.size()) != nullptr,
          "report_line zero-terminated within 200 bytes");
    check(std::memcmp(report_line.data(), line.data(), line.size()) == 0 && report_line[line.size()] == '\0',
          "report_line holds the report's bytes at the read position");
}

void check_words() {
    for (const WordField &word : report_words)
        check(std::memchr(word.data(), '\0', word.size()) != nullptr,
              "word field zero-terminated within 20 bytes");
}

// The line parse's conversions, as the scanner's header states them, over
// the visible part of a line.
struct ParseModel {
    std::string_view text;
    std::size_t at = 0;

    void skip_blanks() {
        while (at < text.size() && blank(text[at]))
            ++at;
    }
    std::size_t digits_from(std::size_t from) const {
        std::size_t end = from;
        while (end < text.size() && digit(text[end]))
            ++end;
        return end - from;
    }
    std::optional<std::string> word() {
        skip_blanks();
        const std::size_t start = at;
        while (at < text.size() && !blank(text[at]))
            ++at;
        if (at == start)
            return std::nullopt;
        return std::string(text.substr(start, std::min<std::size_t>(at - start, WORD_MAX)));
    }
    std::optional<int> whole() {
        skip_blanks();
        std::size_t from = at;
        const bool negative = from < text.size() && text[from] == '-';
        if (from < text.size() && (text[from] == '+' || text[from] == '-'))
            ++from;
        const std::size_t count = digits_from(from);
        if (count == 0)
            return std::nullopt;
        long long magnitude = 0;
        for (std::size_t i = from; i < from + count; ++i)
            magnitude = std::min(magnitude * 10 + (text[i] - '0'), 10'000'000'000LL);
        at = from + count;
        const long long value = negative ? -magnitude : magnitude;
        return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
    }
    // Length of the number at `at`: sign, digits with at most one point, and
    // an exponent (one of the letters) only when digits follow it.
    std::size_t number_length(std::string_view letters) const {
        std::size_t end = at;
        if (end < text.size() && (text[end] == '+' || text[end] == '-'))
            ++end;
        const std::size_t whole_digits = digits_from(end);
        end += whole_digits;
        std::size_t fraction_digits = 0;
        if (end < text.size() && text[end] == '.') {
            fraction_digits = digits_from(end + 1);
            if (whole_digits + fraction_digits > 0)
                end += 1 + fraction_digits;
        }
        if (whole_digits + fraction_digits == 0)
            return 0;
        if (end < text.size() && letters.find(text[end]) != std::string_view::npos) {
            std::size_t exponent = end + 1;
            if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
                ++exponent;
            const std::size_t count = digits_from(exponent);
            if (count > 0)
                end = exponent + count;
        }
        return end - at;
    }
    static double value_of(std::string_view number) {
        std::string copy(number);
        std::replace_if(
            copy.begin(), copy.end(), [](char c) { return c == 'd' || c == 'D'; }, 'e');
        return std::strtod(copy.c_str(), nullptr);
    }
    std::optional<double> real() {
        skip_blanks();
        const std::size_t length = number_length("eE");
        if (length == 0)
            return std::nullopt;
        const double value = value_of(text.substr(at, length));
        at += length;
        return value;
    }
};

double model_word_to_number(const WordField &word) {
    ParseModel parse{std::string_view(word.data())};
    parse.skip_blanks();
    return ParseModel::value_of(parse.text.substr(parse.at, parse.number_length("eEdD")));
}

bool same_double(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

/* ------------------------------------------------------- operations ---- */

const std::array<const char *, 19> MARKERS = {
    "NX",
    "PAGE",
    "MAX",
    "SIMCENTER",
    "E+",
    "E-",
    "TOTAL",
    "FRACTION",
    "WEIGHT",
    "CYCLES",
    "BEFORE AUGMENTATION OF RESIDUAL VECTORS",
    "X-C.G.",
    "MODAL EFFECTIVE",
    "MODAL PARTICIPATION FACTORS",
    "R E A L   E I G E N V A L U E S",
    "SUPERELEMENT",
    "WTMASS",
    "W E I G H T",
    "DEGREES OF FREEDOM SET =",
};

enum class Kind {
    Read,
    Search,
    Has,
    Rewind,
    ParseWords,
    ParseLine,
    WordToNumber,
    SetWord,
    ClearWords,
    Advance,
    Skim,
    Offset,
    ReturnTo,
    TableLine
};
constexpr int KIND_COUNT = 14;

enum Target { INT_TARGET, REAL_TARGET, WORD_TARGET };

struct Operation {
    Kind kind = Kind::Read;
    std::string marker;                // Search, Has, Skim (the first)
    std::vector<std::string> watched;  // Search, Skim (the others)
    int searched = 0;                  // Search: the count on entry
    int limit = 0;                     // Search; Skim: the most lines
    int count = 0;                     // Read: reads; ParseWords: fields; Advance: bytes short of the report;
                                       // ReturnTo: which offset taken before
    std::vector<Target> targets;       // ParseLine
    int field = 0;                     // WordToNumber, SetWord
    std::string word;                  // SetWord
    bool new_table = false;            // TableLine: a table starts here
    bool all_pages = false;            // TableLine
    bool totals_go_on = false;         // TableLine, for a new table
};

// A marker the passes use, or one of up to MARKER_MAX bytes from the input,
// which may hold newlines, up to the first zero byte.
std::string choose_marker(FuzzedDataProvider &input) {
    const auto pick = input.ConsumeIntegralInRange<std::size_t>(0, MARKERS.size() + 3);
    if (pick < MARKERS.size())
        return MARKERS[pick];
    std::string marker;
    const auto length = input.ConsumeIntegralInRange<std::size_t>(1, MARKER_MAX);
    for (std::size_t i = 0; i < length; ++i)
        marker.push_back(input.ConsumeIntegral<char>());
    marker.resize(std::min(marker.size(), marker.find('\0')));
    return marker.empty() ? "NX" : marker;
}

// A marker a search may take: up to its first newline.
std::string choose_search_marker(FuzzedDataProvider &input) {
    std::string marker = choose_marker(input);
    marker.resize(std::min(marker.size(), marker.find('\n')));
    return marker.empty() ? "NX" : marker;
}

// A heading and up to three watched markers.
void choose_search_markers(FuzzedDataProvider &input, Operation &op) {
    op.marker = choose_search_marker(input);
    for (int n = input.ConsumeIntegralInRange(0, 3); n > 0; --n)
        op.watched.push_back(choose_search_marker(input));
}

Operation decode(FuzzedDataProvider &input) {
    Operation op;
    op.kind = static_cast<Kind>(input.ConsumeIntegralInRange(0, KIND_COUNT - 1));
    switch (op.kind) {
    case Kind::Read: op.count = input.ConsumeIntegralInRange(1, 8); break;
    case Kind::Search: {
        choose_search_markers(input, op);
        switch (input.ConsumeIntegralInRange(0, 2)) {
        case 0: op.limit = input.ConsumeIntegralInRange(0, 8); break;
        case 1: op.limit = input.ConsumeIntegralInRange(9, 600); break;
        default: op.limit = LARGE_LIMIT; break;
        }
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0: op.searched = 0; break;
        case 1: op.searched = input.ConsumeIntegralInRange(0, 8); break;
        case 2: op.searched = op.limit - input.ConsumeIntegralInRange(0, 3); break;
        default: op.searched = op.limit + input.ConsumeIntegralInRange(0, 2); break;
        }
        break;
    }
    case Kind::Has: op.marker = choose_marker(input); break;
    case Kind::ParseWords: op.count = input.ConsumeIntegralInRange(0, WORD_COUNT); break;
    case Kind::ParseLine:
        for (int n = input.ConsumeIntegralInRange(0, 8); n > 0; --n)
            op.targets.push_back(static_cast<Target>(input.ConsumeIntegralInRange(0, 2)));
        break;
    case Kind::WordToNumber: op.field = input.ConsumeIntegralInRange(0, WORD_COUNT - 1); break;
    case Kind::SetWord:
        op.field = input.ConsumeIntegralInRange(0, WORD_COUNT - 1);
        for (int n = input.ConsumeIntegralInRange(0, WORD_MAX); n > 0; --n)
            op.word.push_back(input.ConsumeIntegral<char>());
        break;
    case Kind::Advance: op.count = input.ConsumeIntegralInRange(0, 400); break;
    case Kind::Skim:
        choose_search_markers(input, op);
        op.limit = input.ConsumeBool() ? input.ConsumeIntegralInRange(-2, 600) : LARGE_LIMIT;
        break;
    case Kind::ReturnTo: op.count = input.ConsumeIntegralInRange(0, 15); break;
    case Kind::TableLine:
        op.new_table = input.ConsumeBool();
        op.all_pages = input.ConsumeBool();
        op.totals_go_on = input.ConsumeBool();
        break;
    case Kind::Offset:
    case Kind::Rewind:
    case Kind::ClearWords: break;
    }
    return op;
}

// What one operation left behind, compared between the two runs.
struct Step {
    int result = 0;
    int searched = 0;
    std::string line;
    bool operator==(const Step &) const = default;
};

// The markers of a search or skim, as the scanner takes them.
std::vector<const char *> watched_markers(const Operation &op) {
    std::vector<const char *> watched;
    for (const std::string &marker : op.watched)
        watched.push_back(marker.c_str());
    return watched;
}

std::vector<std::string_view> skim_markers(const Operation &op) {
    std::vector<std::string_view> markers = {op.marker};
    markers.insert(markers.end(), op.watched.begin(), op.watched.end());
    return markers;
}

/* ----------------------------------------------------------- runner ---- */

// The report, and its bytes followed by the MARKER_MAX - 1 that a skim may
// read past them.
struct Report {
    std::string_view bytes;
    std::vector<char> padded;
};

class Runner {
public:
    Runner(const Report &report, std::size_t report_start)
        : report_(report), model_(report.bytes), report_start_(report_start) {
        model_.set_line(INITIAL_LINE);
    }

    Step run(const Operation &op) {
        Step step;
        switch (op.kind) {
        case Kind::Read:
            for (int n = 0; n < op.count; ++n)
                step.result += read_checked() ? 1 : 0;
            break;
        case Kind::Search:
            step.searched = op.searched;
            step.result = static_cast<int>(search(op, step.searched));
            break;
        case Kind::Skim: step.result = skim(op); break;
        case Kind::Offset:
            step.result = static_cast<int>(next_line_offset());
            check(next_line_offset() == static_cast<std::int64_t>(model_.position()), "offset as the model");
            offsets_.push_back(next_line_offset());
            break;
        case Kind::ReturnTo:
            if (!offsets_.empty()) {
                const std::int64_t offset = offsets_[static_cast<std::size_t>(op.count) % offsets_.size()];
                return_to_offset(offset);
                model_.move_to(static_cast<std::size_t>(offset));
            }
            break;
        case Kind::Has:
            step.result = line_has(op.marker.c_str()) ? 1 : 0;
            check(step.result == (model_.has(op.marker) ? 1 : 0), "line_has as the model");
            check(line_has_page_header() == model_.page_header(), "line_has_page_header as the model");
            break;
        case Kind::Rewind:
            rewind_report();
            model_.rewind();
            break;
        case Kind::ParseWords: step.result = parse_words(op.count); break;
        case Kind::ParseLine: step.result = parse_line(op.targets); break;
        case Kind::WordToNumber: word_to_number_checked(report_words[op.field]); break;
        case Kind::SetWord:
            report_words[op.field] = {};
            std::copy(op.word.begin(), op.word.end(), report_words[op.field].begin());
            word_to_number_checked(report_words[op.field]);
            break;
        case Kind::ClearWords:
            clear_report_words();
            for (const WordField &word : report_words)
                check(word == WordField{}, "cleared word fields are empty");
            break;
        case Kind::TableLine: step.result = table_line(op); break;
        case Kind::Advance:
            // Reads on to a little before the report, through the filler.
            while (model_.position() + static_cast<std::size_t>(op.count) < report_start_ && read_checked()) {
            }
            break;
        }
        check_line(model_);
        check_words();
        step.line = model_.line();
        return step;
    }

    // Reads to the end (within a bound), each line as the model gives it.
    void drain() {
        for (int n = 0; n < MAX_DRAIN_READS && read_checked(); ++n) {
        }
        if (model_.at_end())
            check(!read_checked(), "no line after the end");
    }

private:
    bool read_checked() {
        const bool read = read_report_line();
        check(read == model_.read(), "read_report_line yields a line exactly when the model does");
        check_line(model_);
        return read;
    }

    Found search(const Operation &op, int &searched) {
        const std::vector<const char *> watched = watched_markers(op);
        int expected_searched = searched;
        const Found expected = model_.search(op.marker, expected_searched, op.limit, watched);
        const Found found = search_report(op.marker.c_str(), searched, op.limit, watched);
        check(found == expected, "search result as the model");
        check(searched == expected_searched, "search count as the model");
        check(searched <= std::max(op.limit, op.searched), "search count within its limit");
        return found;
    }

    // One skim from the read position, checked against its contract: whole
    // lines, each one read, none holding a marker, at most the limit. It
    // moves nothing. The run on the line-by-line path skims with SSE2.
    int skim(const Operation &op) {
        const std::vector<std::string_view> markers = skim_markers(op);
        const char *begin = report_.padded.data() + model_.position();
        const Skimmed passed = skim_lines(begin, report_.padded.data() + report_.bytes.size(), markers,
                                          op.limit, std::max(scan_path, ScanPath::sse2));
        check(passed.lines >= 0 && passed.lines <= std::max(op.limit, 0), "skim within its limit");
        ReportModel lines(report_.bytes);
        lines.move_to(model_.position());
        for (int line = 0; line < passed.lines; ++line) {
            check(lines.read() && lines.line().ends_with('\n'), "skim passes whole lines of one read");
            for (const std::string_view marker : markers)
                check(!lines.has(marker), "skim passes no line holding a marker");
        }
        check(passed.bytes == lines.position() - model_.position(), "skim's bytes are its lines'");
        return passed.lines;
    }

    // One line of a table, the look past a page header included, as the
    // model reads it: the same line, read position and table state.
    int table_line(const Operation &op) {
        if (op.new_table) {
            table_ = TablePages{.left_out = "", .totals_go_on = op.totals_go_on};
            modelled_table_ = ReportModel::Table{.totals_go_on = op.totals_go_on};
        }
        all_pages = op.all_pages;
        const bool read = read_table_line(table_);
        all_pages = false;
        check(read == model_.table_line(modelled_table_, op.all_pages), "table line read as the model");
        check(next_line_offset() == static_cast<std::int64_t>(model_.position()),
              "read position after a table line as the model");
        check(table_.last_mode == modelled_table_.last_mode, "last mode row taken as the model");
        check(table_.more_pages == modelled_table_.more_pages, "pages left out as the model");
        return (read ? 1 : 0) + (table_.more_pages ? 2 : 0);
    }

    int parse_words(int count) {
        const auto before = report_words;
        const int filled = parse_report_words(count);
        check(filled >= 0 && filled <= count, "word parse count within 0..fields");
        ParseModel parse{model_.visible()};
        int expected = 0;
        for (int field = 0; field < count; ++field) {
            const std::optional<std::string> word = parse.word();
            if (!word)
                break;
            ++expected;
            check(std::string_view(report_words[field].data()) == *word, "word field as the model");
        }
        check(filled == expected, "word parse count as the model");
        for (int field = filled; field < WORD_COUNT; ++field)
            check(report_words[field] == before[field], "unfilled word fields keep their words");
        return filled;
    }

    int parse_line(const std::vector<Target> &kinds) {
        constexpr int SENTINEL_INT = 0x5a5a5a5a;
        constexpr double SENTINEL_REAL = -12345.625;
        std::array<int, 8> ints;
        std::array<double, 8> reals;
        std::array<WordField, 8> words;
        ints.fill(SENTINEL_INT);
        reals.fill(SENTINEL_REAL);
        for (WordField &word : words)
            word.fill('Q');
        std::array<ParseTarget, 8> targets;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            switch (kinds[i]) {
            case INT_TARGET: targets[i] = &ints[i]; break;
            case REAL_TARGET: targets[i] = &reals[i]; break;
            case WORD_TARGET: targets[i] = &words[i]; break;
            }
        }
        const int filled = parse_targets(targets, static_cast<int>(kinds.size()));
        check(filled >= 0 && filled <= static_cast<int>(kinds.size()), "line parse count within 0..targets");

        ParseModel parse{model_.visible()};
        int expected = 0;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            bool took = false;
            if (kinds[i] == INT_TARGET) {
                const std::optional<int> value = parse.whole();
                took = value.has_value();
                if (took && static_cast<int>(i) < filled)
                    check(ints[i] == *value, "%d value as the model");
            } else if (kinds[i] == REAL_TARGET) {
                const std::optional<double> value = parse.real();
                took = value.has_value();
                if (took && static_cast<int>(i) < filled)
                    check(same_double(reals[i], *value), "%lf value as the model");
            } else {
                const std::optional<std::string> value = parse.word();
                took = value.has_value();
                if (took && static_cast<int>(i) < filled) {
                    check(std::memchr(words[i].data(), '\0', words[i].size()) != nullptr,
                          "%s target zero-terminated within 20 bytes");
                    check(std::string_view(words[i].data()) == *value, "%s word as the model");
                }
            }
            if (!took)
                break;
            ++expected;
        }
        check(filled == expected, "line parse count as the model");
        for (std::size_t i = static_cast<std::size_t>(filled); i < 8; ++i) {
            check(ints[i] == SENTINEL_INT, "unfilled %d target keeps its value");
            check(same_double(reals[i], SENTINEL_REAL), "unfilled %lf target keeps its value");
            check(std::all_of(words[i].begin(), words[i].end(), [](char c) { return c == 'Q'; }),
                  "unfilled %s target keeps its bytes");
        }
        return filled;
    }

    // parse_report_line takes an initializer list: one call per length.
    static int parse_targets(const std::array<ParseTarget, 8> &t, int count) {
        switch (count) {
        case 0: return parse_report_line({});
        case 1: return parse_report_line({t[0]});
        case 2: return parse_report_line({t[0], t[1]});
        case 3: return parse_report_line({t[0], t[1], t[2]});
        case 4: return parse_report_line({t[0], t[1], t[2], t[3]});
        case 5: return parse_report_line({t[0], t[1], t[2], t[3], t[4]});
        case 6: return parse_report_line({t[0], t[1], t[2], t[3], t[4], t[5]});
        case 7: return parse_report_line({t[0], t[1], t[2], t[3], t[4], t[5], t[6]});
        default: return parse_report_line({t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]});
        }
    }

    static void word_to_number_checked(const WordField &word) {
        const double value = word_to_number(word);
        check(!std::isnan(value), "word_to_number gives a number");
        check(same_double(value, model_word_to_number(word)), "word_to_number as the model");
    }

    const Report &report_;
    ReportModel model_;
    std::size_t report_start_;
    std::vector<std::int64_t> offsets_;  // taken by Offset, for ReturnTo
    TablePages table_{.left_out = ""};
    ReportModel::Table modelled_table_{};
};

// Filler lines that put the report around the end of the first block: lines
// of 64 bytes (passed over by the skim), 199 (one read, but long enough for
// the skim to leave to the line-by-line read), 200 (one read and a lone
// newline) or 250 (two reads), ending `short_of_block` bytes before it.
std::string filler(int layout) {
    if (layout < 128)
        return "";
    const int choice = layout - 128;
    const std::size_t short_of_block = static_cast<std::size_t>(choice % 32) * 13;
    const std::size_t line_length = std::array<std::size_t, 4>{64, 199, 200, 250}[choice / 32];
    std::string line(line_length - 1, '.');
    line += '\n';
    std::string text;
    const std::size_t size = REPORT_BLOCK_SIZE - short_of_block;
    while (text.size() < size)
        text += line;
    text.resize(size);
    return text;
}

// Runs the operations with the heading search on one scan path.
std::vector<Step> run_all(const Report &report, std::size_t report_start, const std::vector<Operation> &ops,
                          ScanPath path) {
    scan_path = path;
    report_line = {};
    std::memcpy(report_line.data(), INITIAL_LINE.data(), INITIAL_LINE.size());
    clear_report_words();
    rewind_report();
    Runner runner(report, report_start);
    std::vector<Step> steps;
    steps.reserve(ops.size());
    for (const Operation &op : ops)
        steps.push_back(runner.run(op));
    runner.drain();
    return steps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const int layout = input.ConsumeIntegral<std::uint8_t>();
    std::vector<Operation> ops(static_cast<std::size_t>(input.ConsumeIntegralInRange(0, MAX_OPERATIONS)));
    for (Operation &op : ops)
        op = decode(input);
    const std::string padding = filler(layout);
    const std::string bytes = padding + input.ConsumeRemainingBytesAsString();
    Report report{bytes, std::vector<char>(bytes.size() + MARKER_MAX - 1, 'Z')};
    std::copy(bytes.begin(), bytes.end(), report.padded.begin());

    char empty = 0;
    std::FILE *stream =
        ::fmemopen(bytes.empty() ? &empty : const_cast<char *>(bytes.data()), bytes.size(), "rb");
    check(stream != nullptr, "fmemopen");
    file_slots[SLOT_REPORT] = FileSlot{"fuzz report", stream, false};

    const std::vector<Step> line_by_line = run_all(report, padding.size(), ops, ScanPath::line_by_line);
    for (const ScanPath path : {ScanPath::sse2, ScanPath::avx})
        if (path <= widest_scan_path())
            check(run_all(report, padding.size(), ops, path) == line_by_line,
                  "search_report on each skimming path ends where the line-by-line path ends");
    check(!file_slots[SLOT_REPORT].read_failed, "no read error on the report");

    std::fclose(stream);
    file_slots[SLOT_REPORT] = FileSlot{};
    return 0;
}
