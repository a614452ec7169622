// SPDX-License-Identifier: MIT
// modes.svg from the table of modes: plain SVG 1.1 elements, sizes in
// pixels, numbers written as the C locale writes them, whatever the locale.

#include "summary/modes_svg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace {

/* ------------------------------------------------------------ layout ---- */

constexpr double WIDTH = 960;
constexpr double PLOT_LEFT = 76;  // room for the fraction axis' labels
constexpr double PLOT_RIGHT = WIDTH - 24;
constexpr double PLOT_WIDTH = PLOT_RIGHT - PLOT_LEFT;
constexpr double HEADER_HEIGHT = 84;  // title, summary line, legend
constexpr double PANEL_HEAD = 28;     // the panel's name, and labels above the tallest bars
constexpr double PLOT_HEIGHT = 150;
constexpr double MARKS_HEIGHT = 90;  // the one panel of a table without fractions
constexpr double PANEL_GAP = 8;
constexpr double AXIS_HEIGHT = 50;  // tick labels and the axis' title
constexpr double LABEL_HEIGHT = 11;
constexpr double LABEL_CHARACTER = 6.2;  // width of a character of a label, at most

constexpr const char *BAR_COLOUR = "#3b6ea8";
constexpr const char *SUM_COLOUR = "#d9731a";
constexpr const char *ENOUGH_COLOUR = "#b03030";
constexpr const char *GRID_COLOUR = "#dddddd";
constexpr const char *FRAME_COLOUR = "#888888";

constexpr int PANEL_DIRECTIONS = 3;  // T1, T2, T3

/* ------------------------------------------------------------- text ---- */

// A coordinate, to a tenth of a pixel.
std::string at(double value) {
    return fixed(value, 1);
}

// The number of bytes of the UTF-8 sequence that text begins with, 0 when it
// begins with none XML may hold.
std::size_t utf8_length(std::string_view text) {
    const auto byte = [&text](std::size_t n) { return static_cast<unsigned char>(text[n]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC2 || lead > 0xF4 || text.size() < length)
        return 0;
    for (std::size_t n = 1; n < length; ++n)
        if ((byte(n) & 0xC0) != 0x80)
            return 0;
    // Overlong forms, surrogates, beyond U+10FFFF, and U+FFFE and U+FFFF.
    const unsigned char second = byte(1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F) ||
        (lead == 0xEF && second == 0xBF && byte(2) >= 0xBE))
        return 0;
    return length;
}

// Text as XML character data: markup characters escaped, and each byte that
// is not part of a character XML may hold replaced by U+FFFD.
std::string xml_text(std::string_view text) {
    std::string escaped;
    for (std::size_t next = 0; next < text.size();) {
        const std::size_t length = utf8_length(text.substr(next));
        if (length == 0) {
            escaped += "\xEF\xBF\xBD";
            ++next;
            continue;
        }
        switch (text[next]) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped.append(text.substr(next, length));
        }
        next += length;
    }
    return escaped;
}

// A <text> element; anchor is start, middle or end.
std::string text_element(double x, double y, std::string_view content, const char *anchor = "start",
                         std::string_view style = "") {
    return "<text x=\"" + at(x) + "\" y=\"" + at(y) + "\" text-anchor=\"" + anchor + "\"" +
           (style.empty() ? "" : " ") + std::string(style) + ">" + xml_text(content) + "</text>\n";
}

std::string line_element(double x1, double y1, double x2, double y2, const char *colour,
                         std::string_view style = "") {
    return "<line x1=\"" + at(x1) + "\" y1=\"" + at(y1) + "\" x2=\"" + at(x2) + "\" y2=\"" + at(y2) +
           "\" stroke=\"" + colour + "\"" + (style.empty() ? "" : " ") + std::string(style) + "/>\n";
}

// The summary line without its blanks and line end.
std::string trimmed(const std::string &line) {
    const std::size_t first = line.find_first_not_of(' ');
    const std::size_t last = line.find_last_not_of(" \n");
    return first == std::string::npos ? "" : line.substr(first, last - first + 1);
}

/* -------------------------------------------------- frequency axis ---- */

// Linear, from 0 Hz to its last tick, a tick every step.
struct FrequencyAxis {
    double step;
    int ticks;     // after the one at 0 Hz
    int decimals;  // of the ticks' labels
    double top() const { return ticks * step; }
};

// The axis spans frequencies of these magnitudes, or 1 Hz when the highest
// is below them: no model has modes beyond, and within them the axis'
// numbers stay finite and its step above 0.
constexpr double LOWEST_SPANNED = 1e-300;
constexpr double HIGHEST_SPANNED = 1e300;

// The highest frequency the axis spans.
double spanned_frequency(const ModeTable &table) {
    double highest = 0;
    for (const ModeRow &row : table.rows)
        highest = std::max(highest, field_value(row[CYCLES_HZ]));
    return highest < LOWEST_SPANNED ? 1 : std::min(highest, HIGHEST_SPANNED);
}

// Round ticks, 1, 2 or 5 times a power of ten apart, six of them or fewer,
// up to the first at or past the highest frequency. Powers of ten are made by
// multiplying, so that every platform draws the same ticks.
FrequencyAxis frequency_axis(const ModeTable &table) {
    const double highest = spanned_frequency(table);
    const double rough = highest / 6;
    double power = 1;
    int decimals = 0;
    while (power * 10 <= rough)
        power *= 10;
    while (power > rough) {
        power /= 10;
        ++decimals;
    }
    constexpr std::array<double, 4> MULTIPLES = {1, 2, 5, 10};  // 10 when none before it does
    const double multiple =
        *std::find_if(MULTIPLES.begin(), MULTIPLES.end() - 1, [&](double m) { return power * m >= rough; });
    if (multiple == 10 && decimals > 0)
        --decimals;
    const double step = power * multiple;
    return {step, static_cast<int>(std::ceil(highest / step)), decimals};
}

double x_of(const FrequencyAxis &axis, double hz) {
    return PLOT_LEFT + std::clamp(hz, 0.0, axis.top()) / axis.top() * PLOT_WIDTH;
}

// The ticks' vertical grid lines over a plot.
std::string frequency_grid(const FrequencyAxis &axis, double top, double bottom) {
    std::string grid;
    for (int tick = 1; tick < axis.ticks; ++tick)
        grid += line_element(x_of(axis, tick * axis.step), top, x_of(axis, tick * axis.step), bottom,
                             GRID_COLOUR);
    return grid;
}

// The ticks' labels under the last plot, and the axis' title.
std::string frequency_labels(const FrequencyAxis &axis, double bottom) {
    std::string labels;
    for (int tick = 0; tick <= axis.ticks; ++tick)
        labels += text_element(x_of(axis, tick * axis.step), bottom + 16,
                               fixed(tick * axis.step, axis.decimals), "middle", "class=\"tick\"");
    return labels + text_element(PLOT_LEFT + PLOT_WIDTH / 2, bottom + 38, "frequency (Hz)", "middle");
}

/* ------------------------------------------------------------ panels ---- */

// Where a panel's plot stands, and its fraction axis, 0 to 100 %.
struct Plot {
    double top;
    double bottom;
    double y_of(double fraction) const { return bottom - std::clamp(fraction, 0.0, 1.0) * (bottom - top); }
};

std::string plot_frame(const Plot &plot, const FrequencyAxis &axis) {
    return "<rect x=\"" + at(PLOT_LEFT) + "\" y=\"" + at(plot.top) + "\" width=\"" + at(PLOT_WIDTH) +
           "\" height=\"" + at(plot.bottom - plot.top) + "\" fill=\"#ffffff\" stroke=\"" + FRAME_COLOUR +
           "\"/>\n" + frequency_grid(axis, plot.top, plot.bottom);
}

// The fraction axis' grid lines and labels, every 25 %.
std::string fraction_grid(const Plot &plot) {
    std::string grid;
    for (int percent = 0; percent <= 100; percent += 25) {
        const double y = plot.y_of(percent / 100.0);
        if (percent > 0 && percent < 100)
            grid += line_element(PLOT_LEFT, y, PLOT_RIGHT, y, GRID_COLOUR);
        grid += text_element(PLOT_LEFT - 6, y + 4, std::to_string(percent) + " %", "end");
    }
    return grid;
}

// Bars no wider than the room a mode would have if the modes stood evenly.
double bar_width(const ModeTable &table) {
    return std::clamp(PLOT_WIDTH / (2.0 * static_cast<double>(table.rows.size())), 1.0, 8.0);
}

// A bar for each mode with a fraction, as high as its fraction.
std::string fraction_bars(const ModeTable &table, const FrequencyAxis &axis, const Plot &plot,
                          int direction) {
    const std::size_t fraction = FRACTION_T1 + direction;
    const std::size_t sum = SUM_T1 + direction;
    const double width = bar_width(table);
    std::string bars = "<g fill=\"" + std::string(BAR_COLOUR) + "\">\n";
    for (const ModeRow &row : table.rows) {
        if (row[fraction].empty())
            continue;
        const double hz = field_value(row[CYCLES_HZ]);
        const double top = plot.y_of(field_value(row[fraction]));
        std::string title = "mode " + row[MODE] + ", " + fixed(hz, 2) + " Hz: fraction " +
                            fixed(100 * field_value(row[fraction]), 2) + " %";
        if (!row[sum].empty())
            title += ", sum " + fixed(100 * field_value(row[sum]), 2) + " %";
        bars += "<rect class=\"bar\" x=\"" + at(x_of(axis, hz) - width / 2) + "\" y=\"" + at(top) +
                "\" width=\"" + at(width) + "\" height=\"" + at(plot.bottom - top) + "\"><title>" +
                xml_text(title) + "</title></rect>\n";
    }
    return bars + "</g>\n";
}

// The running sum as a step line: level between the modes, up at each.
std::string sum_steps(const ModeTable &table, const FrequencyAxis &axis, const Plot &plot, int direction) {
    const std::size_t sum = SUM_T1 + direction;
    std::string path = "<path class=\"sum\" d=\"M" + at(PLOT_LEFT) + " " + at(plot.bottom);
    for (const ModeRow &row : table.rows) {
        if (row[sum].empty())
            continue;
        path.append("H").append(at(x_of(axis, field_value(row[CYCLES_HZ]))));
        path.append("V").append(at(plot.y_of(field_value(row[sum]))));
    }
    path.append("H").append(at(PLOT_RIGHT));
    return path + "\" fill=\"none\" stroke=\"" + SUM_COLOUR + "\" stroke-width=\"1.5\"/>\n";
}

// The dashed line at 90 %, and where the sum reaches it: the mode marked on
// the step line and named beside it; or that it is not reached.
std::string enough_mass(const ModeTable &table, const FrequencyAxis &axis, const Plot &plot,
                        const MassVerdict &verdict) {
    const double line_y = plot.y_of(ENOUGH_MASS);
    std::string drawn = line_element(PLOT_LEFT, line_y, PLOT_RIGHT, line_y, ENOUGH_COLOUR,
                                     "class=\"enough\" stroke-dasharray=\"6 4\"");
    if (!verdict.reached_at)
        return drawn + text_element(PLOT_RIGHT - 6, line_y - 5,
                                    "90 % not reached: " + fixed(100 * verdict.last_sum, 2) + " %", "end",
                                    "class=\"not-reached\" fill=\"" + std::string(ENOUGH_COLOUR) + "\"");
    const ModeRow &row = table.rows[*verdict.reached_at];
    const double hz = field_value(row[CYCLES_HZ]);
    const double x = x_of(axis, hz);
    const double y = plot.y_of(field_value(row[SUM_T1 + verdict.direction]));
    const std::string label = "90 % at mode " + row[MODE] + " (" + fixed(hz, 2) + " Hz)";
    const bool room_on_right = x + 8 + LABEL_CHARACTER * static_cast<double>(label.size()) < PLOT_RIGHT;
    return drawn + line_element(x, plot.top, x, plot.bottom, ENOUGH_COLOUR, "stroke-dasharray=\"2 3\"") +
           "<circle class=\"reached\" cx=\"" + at(x) + "\" cy=\"" + at(y) + "\" r=\"4\" fill=\"" +
           ENOUGH_COLOUR + "\"/>\n" +
           text_element(room_on_right ? x + 8 : x - 8, line_y + 15, label, room_on_right ? "start" : "end",
                        "class=\"reached\" fill=\"" + std::string(ENOUGH_COLOUR) + "\"");
}

// A label's box, to keep labels apart.
struct LabelBox {
    double left;
    double right;
    double baseline;
    bool overlaps(const LabelBox &other) const {
        return left < other.right && other.left < right && std::abs(baseline - other.baseline) < LABEL_HEIGHT;
    }
};

// The numbers of the modes of 5 % or more above their bars, each raised a
// line for as long as it would cover one placed before it.
std::string large_mode_labels(const ModeTable &table, const FrequencyAxis &axis, const Plot &plot,
                              const MassVerdict &verdict, double highest_baseline) {
    std::vector<LabelBox> placed;
    std::string labels = "<g font-size=\"10\" text-anchor=\"middle\">\n";
    for (const std::size_t row : verdict.large) {
        const ModeRow &mode = table.rows[row];
        const double x = x_of(axis, field_value(mode[CYCLES_HZ]));
        const double half = LABEL_CHARACTER * static_cast<double>(mode[MODE].size()) / 2 + 1;
        LabelBox box{x - half, x + half, plot.y_of(field_value(mode[FRACTION_T1 + verdict.direction])) - 3};
        while (box.baseline > highest_baseline &&
               std::any_of(placed.begin(), placed.end(),
                           [&box](const LabelBox &other) { return box.overlaps(other); }))
            box.baseline -= LABEL_HEIGHT;
        placed.push_back(box);
        labels += "<text class=\"large\" x=\"" + at(x) + "\" y=\"" + at(box.baseline) + "\">" +
                  xml_text(mode[MODE]) + "</text>\n";
    }
    return labels + "</g>\n";
}

// The panel of a direction, from top down: its name, and its plot.
std::string direction_panel(const ModeTable &table, const FrequencyAxis &axis, double top, int direction) {
    const Plot plot{top + PANEL_HEAD, top + PANEL_HEAD + PLOT_HEIGHT};
    const char *name = DIRECTION_NAMES[static_cast<std::size_t>(direction)];
    std::string panel =
        "<g class=\"panel\">\n" +
        text_element(PLOT_LEFT - 6, top + 16, name, "end", "font-size=\"14\" font-weight=\"bold\"") +
        plot_frame(plot, axis) + fraction_grid(plot);
    const std::optional<MassVerdict> verdict = mass_verdict(table, direction);
    if (!verdict)
        return panel +
               text_element(PLOT_LEFT + PLOT_WIDTH / 2, plot.y_of(0.5),
                            std::string("no effective mass fractions for ") + name, "middle") +
               "</g>\n";
    return panel + fraction_bars(table, axis, plot, direction) + sum_steps(table, axis, plot, direction) +
           enough_mass(table, axis, plot, *verdict) +
           large_mode_labels(table, axis, plot, *verdict, top + 10) + "</g>\n";
}

// The one panel of a table without fractions: a mark at each mode's
// frequency, and why there is nothing more.
std::string marks_panel(const ModeTable &table, const FrequencyAxis &axis, double top,
                        const std::string &why) {
    const Plot plot{top + PANEL_HEAD, top + PANEL_HEAD + MARKS_HEIGHT};
    std::string panel =
        "<g class=\"panel\">\n" +
        text_element(PLOT_LEFT - 6, top + 16, "modes", "end", "font-size=\"14\" font-weight=\"bold\"") +
        plot_frame(plot, axis) + "<g stroke=\"" + std::string(BAR_COLOUR) + "\">\n";
    for (const ModeRow &row : table.rows) {
        const double hz = field_value(row[CYCLES_HZ]);
        const double x = x_of(axis, hz);
        panel += "<line class=\"mode\" x1=\"" + at(x) + "\" y1=\"" + at(plot.bottom) + "\" x2=\"" + at(x) +
                 "\" y2=\"" + at(plot.bottom - 30) + "\"><title>" +
                 xml_text("mode " + row[MODE] + ", " + fixed(hz, 2) + " Hz") + "</title></line>\n";
    }
    return panel + "</g>\n" + text_element(PLOT_LEFT + PLOT_WIDTH / 2, plot.top + 30, why, "middle") +
           "</g>\n";
}

/* ------------------------------------------------------------ header ---- */

std::string legend(double y) {
    const double x = PLOT_LEFT;
    return "<rect x=\"" + at(x) + "\" y=\"" + at(y - 9) + "\" width=\"8\" height=\"10\" fill=\"" +
           BAR_COLOUR + "\"/>\n" + text_element(x + 14, y, "effective mass fraction of a mode") +
           line_element(x + 230, y - 4, x + 256, y - 4, SUM_COLOUR, "stroke-width=\"1.5\"") +
           text_element(x + 262, y, "running sum") +
           line_element(x + 360, y - 4, x + 386, y - 4, ENOUGH_COLOUR, "stroke-dasharray=\"6 4\"") +
           text_element(x + 392, y, "90 %: enough modes") +
           text_element(x + 560, y, "1 2 3: modes of 5 % or more");
}

std::string svg_start(double height, const std::string &report_name) {
    const std::string size = at(height);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
           at(WIDTH) + "\" height=\"" + size + "\" viewBox=\"0 0 " + at(WIDTH) + " " + size +
           "\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#222222\">\n" + "<title>" +
           xml_text("Modes of " + report_name) + "</title>\n" + "<rect width=\"" + at(WIDTH) +
           "\" height=\"" + size + "\" fill=\"#ffffff\"/>\n";
}

std::string header(const std::string &report_name, const std::string &first_line) {
    return text_element(16, 26, report_name, "start", "font-size=\"17\" font-weight=\"bold\"") +
           text_element(16, 48, trimmed(first_line), "start", "font-size=\"13\"");
}

bool has_fractions(const ModeTable &table) {
    for (int direction = 0; direction < DIRECTION_COUNT; ++direction)
        if (mass_verdict(table, direction))
            return true;
    return false;
}

}  // namespace

std::string modes_svg(const ModeTable &table, const std::string &report_name) {
    const std::vector<std::string> lines = summary_lines(table);
    if (table.rows.empty())
        return svg_start(HEADER_HEIGHT - 20, report_name) + header(report_name, lines.front()) + "</svg>\n";
    const FrequencyAxis axis = frequency_axis(table);
    if (!has_fractions(table)) {
        const double bottom = HEADER_HEIGHT + PANEL_HEAD + MARKS_HEIGHT;
        return svg_start(bottom + AXIS_HEIGHT, report_name) + header(report_name, lines.front()) +
               marks_panel(table, axis, HEADER_HEIGHT, trimmed(lines.back())) +
               frequency_labels(axis, bottom) + "</svg>\n";
    }
    const double panel_height = PANEL_HEAD + PLOT_HEIGHT + PANEL_GAP;
    const double bottom = HEADER_HEIGHT + PANEL_DIRECTIONS * panel_height - PANEL_GAP;
    std::string svg = svg_start(bottom + AXIS_HEIGHT, report_name) + header(report_name, lines.front()) +
                      legend(HEADER_HEIGHT - 14);
    for (int direction = 0; direction < PANEL_DIRECTIONS; ++direction)
        svg += direction_panel(table, axis, HEADER_HEIGHT + direction * panel_height, direction);
    return svg + frequency_labels(axis, bottom) + "</svg>\n";
}
