// The table of modes without a report: what modes.csv holds, the summary
// lines, and the picture modes.svg, read back with an XML parser and its
// parts counted.

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "summary/mode_table.h"
#include "summary/modes_csv.h"
#include "summary/modes_svg.h"

namespace {

using Fields = std::vector<std::pair<int, std::string>>;  // column, field

// A row of the eigenvalue table of this mode and frequency, with the fields
// given.
ModeRow mode_row(const std::string &mode, const std::string &hz, const Fields &fields = {}) {
    ModeRow row{};
    row[MODE] = mode;
    row[EXTRACTION_ORDER] = mode;
    row[EIGENVALUE] = "3.947842E+01";
    row[RADIANS] = "6.283185E+00";
    row[CYCLES_HZ] = hz;
    row[GENERALIZED_MASS] = "1.000000E+00";
    row[GENERALIZED_STIFFNESS] = "3.947842E+01";
    for (const auto &[column, field] : fields)
        row[column] = field;
    return row;
}

// T1's fraction and sum.
Fields t1(const std::string &fraction, const std::string &sum) {
    return {{FRACTION_T1, fraction}, {SUM_T1, sum}};
}

/* ------------------------------------------------------------- CSV ---- */

const std::string HEADER =
    "mode,extraction_order,eigenvalue,radians,cycles_hz,generalized_mass,generalized_stiffness,meff_t1,meff_"
    "t2,"
    "meff_t3,meff_r1,meff_r2,meff_r3,fraction_t1,fraction_t2,fraction_t3,fraction_r1,fraction_r2,fraction_r3,"
    "sum_t1,sum_t2,sum_t3,sum_r1,sum_r2,sum_r3\n";

TEST(ModesCsv, FieldsAsRfc4180WritesThem) {
    const struct {
        const char *what;
        ModeTable table;
        std::string rows;
    } cases[] = {
        {"no row", {}, ""},
        {"the eigenvalue row alone",
         {{mode_row("1", "1.0E+00")}},
         "1,1,3.947842E+01,6.283185E+00,1.0E+00,1.000000E+00,3.947842E+01,,,,,,,,,,,,,,,,,,\n"},
        {"a mass and a sum",
         {{mode_row("7", "2.0E+00", {{MEFF_T1 + 2, "4.5E-01"}, {SUM_T1 + 5, "1.0E+00"}})}},
         "7,7,3.947842E+01,6.283185E+00,2.0E+00,1.000000E+00,3.947842E+01,,,4.5E-01,,,,,,,,,,,,,,,1.0E+00\n"},
        {"a comma, a double quote, both",
         {{mode_row("1,2", "say \"3\"", {{MEFF_T1, "\"a,b\""}})}},
         "\"1,2\",\"1,2\",3.947842E+01,6.283185E+00,\"say "
         "\"\"3\"\"\",1.000000E+00,3.947842E+01,\"\"\"a,b\"\"\""
         ",,,,,,,,,,,,,,,,,\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(modes_csv(c.table), HEADER + c.rows);
    }
}

/* --------------------------------------------------- summary lines ---- */

TEST(SummaryLines, ReadTheFieldsAsWritten) {
    const std::string no_fractions =
        " no effective mass fractions in the report: MEFFMASS(ALL) = YES in the case control prints them \n";
    const struct {
        const char *what;
        ModeTable table;
        std::vector<std::string> lines;
    } cases[] = {
        {"no row", {}, {" no eigenvalue table in the report \n"}},
        {"no sum",
         {{mode_row("1", "2.5E-01"), mode_row("2", "1.234567E+03")}},
         {" 2 modes, 0.25 to 1234.57 Hz \n", no_fractions}},
        {"fractions without sums say nothing",
         {{mode_row("1", "1.0", {{FRACTION_T1, "0.5"}})}},
         {" 1 modes, 1.00 to 1.00 Hz \n", no_fractions}},
        {"the last sum the column holds, from the middle row",
         {{mode_row("1", "1.0"), mode_row("2", "2.0", t1("0.25", "0.25")), mode_row("3", "3.0")}},
         {" 3 modes, 1.00 to 3.00 Hz \n", " T1  90 % not reached, 25.00 % in 3 modes; 5 % or more: 2 \n"}},
        {"0.9 written plainly reaches it; 5.0D-02 reads as 5 %",
         {{mode_row("1", "1.0", t1("0.85", "0.85")), mode_row("2", "2.0", t1("5.0D-02", "0.9"))}},
         {" 2 modes, 1.00 to 2.00 Hz \n",
          " T1  90 % at mode 2 (2.00 Hz), 90.00 % in 2 modes; 5 % or more: 1 2 \n"}},
        {"just under 0.9 and just under 5 %",
         {{mode_row("1", "1.0", t1("4.999999E-02", "8.999999E-01"))}},
         {" 1 modes, 1.00 to 1.00 Hz \n", " T1  90 % not reached, 90.00 % in 1 modes; 5 % or more: none \n"}},
        {"a sum that is no number reads as 0",
         {{mode_row("1", "1.0", t1("", "n/a"))}},
         {" 1 modes, 1.00 to 1.00 Hz \n", " T1  90 % not reached, 0.00 % in 1 modes; 5 % or more: none \n"}},
        {"R3 alone, its mode word as printed",
         {{mode_row("0004", "4.0", {{FRACTION_T1 + 5, "0.95"}, {SUM_T1 + 5, "0.95"}})}},
         {" 1 modes, 4.00 to 4.00 Hz \n",
          " R3  90 % at mode 0004 (4.00 Hz), 95.00 % in 1 modes; 5 % or more: 0004 \n"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(summary_lines(c.table), c.lines);
    }
}

/* ------------------------------------------------------------- SVG ---- */

// The picture read back: the parsed document, and the elements of a class.
struct Picture {
    tinyxml2::XMLDocument document;
    explicit Picture(const std::string &svg) { document.Parse(svg.c_str(), svg.size()); }

    const tinyxml2::XMLElement *root() const { return document.RootElement(); }

    // Each element, depth first.
    static void visit(const tinyxml2::XMLElement *element,
                      const std::function<void(const tinyxml2::XMLElement &)> &act) {
        for (; element != nullptr; element = element->NextSiblingElement()) {
            act(*element);
            visit(element->FirstChildElement(), act);
        }
    }
    static std::vector<const tinyxml2::XMLElement *> of_class(const tinyxml2::XMLElement *under,
                                                              const char *name) {
        std::vector<const tinyxml2::XMLElement *> found;
        visit(under->FirstChildElement(), [&](const tinyxml2::XMLElement &element) {
            const char *class_name = element.Attribute("class");
            if (class_name != nullptr && std::string(class_name) == name)
                found.push_back(&element);
        });
        return found;
    }
    std::vector<const tinyxml2::XMLElement *> panels() const { return of_class(root(), "panel"); }
};

std::string text_of(const tinyxml2::XMLElement *element) {
    const char *text = element->GetText();
    return text != nullptr ? text : "";
}

// Modes 1 to 3 at 10, 20 and 40 Hz: T1 reaches 90 % at mode 2, T2 does not;
// T3 and the rotations have no fractions.
ModeTable three_modes() {
    return {{mode_row("1", "1.0E+01", t1("6.0E-01", "6.0E-01")),
             mode_row("2", "2.0E+01",
                      {{FRACTION_T1, "3.5E-01"},
                       {SUM_T1, "9.5E-01"},
                       {FRACTION_T1 + 1, "4.0E-02"},
                       {SUM_T1 + 1, "4.0E-02"}}),
             mode_row("3", "4.0E+01",
                      {{FRACTION_T1, "1.0E-02"},
                       {SUM_T1, "9.6E-01"},
                       {FRACTION_T1 + 1, "0.1"},
                       {SUM_T1 + 1, "0.14"}})}};
}

// What must hold of every picture: one SVG 1.1 root of a set size, nothing
// that runs or is fetched, only a generic font, and every element in view.
void expect_self_contained(const std::string &svg) {
    Picture picture(svg);
    ASSERT_EQ(picture.document.ErrorID(), tinyxml2::XML_SUCCESS) << picture.document.ErrorStr();
    const tinyxml2::XMLElement *svg_element = picture.root();
    EXPECT_STREQ(svg_element->Name(), "svg");
    EXPECT_STREQ(svg_element->Attribute("xmlns"), "http://www.w3.org/2000/svg");
    EXPECT_STREQ(svg_element->Attribute("version"), "1.1");
    EXPECT_STREQ(svg_element->Attribute("font-family"), "sans-serif");
    const double width = svg_element->DoubleAttribute("width");
    const double height = svg_element->DoubleAttribute("height");
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    EXPECT_EQ(std::string(svg_element->Attribute("viewBox")),
              "0 0 " + std::string(svg_element->Attribute("width")) + " " + svg_element->Attribute("height"));
    Picture::visit(svg_element, [&](const tinyxml2::XMLElement &element) {
        const std::string name = element.Name();
        EXPECT_TRUE(name != "script" && name != "image" && name != "foreignObject" && name != "style" &&
                    name != "use" && name != "a")
            << name;
        EXPECT_EQ(element.Attribute("href"), nullptr);
        EXPECT_EQ(element.Attribute("xlink:href"), nullptr);
        EXPECT_EQ(element.Attribute("style"), nullptr);
        for (const char *x : {"x", "x1", "x2", "cx"}) {
            if (element.Attribute(x) != nullptr) {
                EXPECT_TRUE(element.DoubleAttribute(x) >= 0 && element.DoubleAttribute(x) <= width)
                    << name << " " << x;
            }
        }
        for (const char *y : {"y", "y1", "y2", "cy"}) {
            if (element.Attribute(y) != nullptr) {
                EXPECT_TRUE(element.DoubleAttribute(y) >= 0 && element.DoubleAttribute(y) <= height)
                    << name << " " << y;
            }
        }
    });
    EXPECT_EQ(svg.find("url("), std::string::npos);
}

TEST(ModesSvg, ThreePanelsOfBarsSumsAndTheNinetyPercentLine) {
    const std::string svg = modes_svg(three_modes(), "wing.f06");
    expect_self_contained(svg);
    Picture picture(svg);
    std::vector<std::string> texts;
    Picture::visit(picture.root(), [&](const tinyxml2::XMLElement &element) {
        if (std::string(element.Name()) == "text")
            texts.push_back(text_of(&element));
    });
    EXPECT_EQ(texts.at(0), "wing.f06");
    EXPECT_EQ(texts.at(1), "3 modes, 10.00 to 40.00 Hz");

    const auto panels = picture.panels();
    ASSERT_EQ(panels.size(), 3U);
    // T1: three bars, 90 % reached at mode 2; T2: the bars of modes 2 and 3,
    // not reached; T3: none.
    const struct {
        std::size_t bars, large, reached, not_reached, lines_90;
        std::vector<std::string> labels;
    } expected[] = {{3, 2, 2, 0, 1, {"1", "2"}}, {2, 1, 0, 1, 1, {"3"}}, {0, 0, 0, 0, 0, {}}};
    for (std::size_t panel = 0; panel < 3; ++panel) {
        SCOPED_TRACE(DIRECTION_NAMES[panel]);
        EXPECT_EQ(Picture::of_class(panels[panel], "bar").size(), expected[panel].bars);
        EXPECT_EQ(Picture::of_class(panels[panel], "reached").size(), expected[panel].reached);
        EXPECT_EQ(Picture::of_class(panels[panel], "not-reached").size(), expected[panel].not_reached);
        EXPECT_EQ(Picture::of_class(panels[panel], "enough").size(), expected[panel].lines_90);
        std::vector<std::string> labels;
        for (const auto *label : Picture::of_class(panels[panel], "large"))
            labels.push_back(text_of(label));
        EXPECT_EQ(labels, expected[panel].labels);
    }
    const auto t1_bars = Picture::of_class(panels[0], "bar");
    EXPECT_EQ(text_of(t1_bars[1]->FirstChildElement("title")),
              "mode 2, 20.00 Hz: fraction 35.00 %, sum 95.00 %");
    EXPECT_EQ(text_of(Picture::of_class(panels[0], "reached")[1]), "90 % at mode 2 (20.00 Hz)");
    EXPECT_EQ(text_of(Picture::of_class(panels[1], "not-reached")[0]), "90 % not reached: 14.00 %");
    // The bars stand at their frequencies on a linear axis: 20 Hz from mode 2
    // to mode 3, twice the 10 Hz from mode 1 to mode 2.
    const auto middle = [](const tinyxml2::XMLElement *bar) {
        return bar->DoubleAttribute("x") + bar->DoubleAttribute("width") / 2;
    };
    EXPECT_NEAR((middle(t1_bars[2]) - middle(t1_bars[1])) / (middle(t1_bars[1]) - middle(t1_bars[0])), 2.0,
                0.01);
    // The bars are as high as their fractions.
    EXPECT_NEAR(t1_bars[0]->DoubleAttribute("height") / t1_bars[1]->DoubleAttribute("height"), 0.6 / 0.35,
                0.01);
}

TEST(ModesSvg, WithoutFractionsOnePanelOfTheModes) {
    const ModeTable table{{mode_row("1", "1.0E+01"), mode_row("2", "2.0E+01")}};
    const std::string svg = modes_svg(table, "plate.f06");
    expect_self_contained(svg);
    Picture picture(svg);
    const auto panels = picture.panels();
    ASSERT_EQ(panels.size(), 1U);
    EXPECT_EQ(Picture::of_class(panels[0], "mode").size(), 2U);
    EXPECT_EQ(Picture::of_class(panels[0], "bar").size(), 0U);
    EXPECT_NE(
        svg.find(">no effective mass fractions in the report: MEFFMASS(ALL) = YES in the case control prints "
                 "them</text>"),
        std::string::npos);
}

TEST(ModesSvg, WithoutAnEigenvalueTableTheLineAlone) {
    const std::string svg = modes_svg({}, "empty.f06");
    expect_self_contained(svg);
    Picture picture(svg);
    EXPECT_TRUE(picture.panels().empty());
    EXPECT_NE(svg.find(">no eigenvalue table in the report</text>"), std::string::npos);
}

// Names and mode words come from files and reports: markup and bytes that
// are not UTF-8 must not break the file.
TEST(ModesSvg, TextFromTheReportIsEscaped) {
    ModeTable table = three_modes();
    table.rows[0][MODE] = "1<&>\"\x01\xff";
    const std::string svg = modes_svg(table, "a&b <c> \"d\" \xc3\xa9\xe2\x82.f06");
    expect_self_contained(svg);
    Picture picture(svg);
    const tinyxml2::XMLElement *title = picture.root()->FirstChildElement("title");
    EXPECT_EQ(text_of(title), "Modes of a&b <c> \"d\" \xc3\xa9\xef\xbf\xbd\xef\xbf\xbd.f06");
    EXPECT_EQ(text_of(Picture::of_class(picture.panels()[0], "large")[0]), "1<&>\"\xef\xbf\xbd\xef\xbf\xbd");
}

// 581 modes from 1 to 581 Hz, twelve of them of 6 % in T1 side by side from
// 100 Hz on: every bar drawn, every label kept clear of the others.
TEST(ModesSvg, ManyModesStayLegible) {
    ModeTable table;
    double sum = 0;
    for (int mode = 1; mode <= 581; ++mode) {
        const double fraction = mode >= 100 && mode < 112 ? 0.06 : 0.0005;
        sum += fraction;
        table.rows.push_back(mode_row(std::to_string(mode), std::to_string(mode) + ".0",
                                      t1(scientific(fraction, 6), scientific(sum, 6))));
    }
    const std::string svg = modes_svg(table, "big.f06");
    expect_self_contained(svg);
    Picture picture(svg);
    const auto panels = picture.panels();
    ASSERT_EQ(panels.size(), 3U);
    EXPECT_EQ(Picture::of_class(panels[0], "bar").size(), 581U);
    const auto labels = Picture::of_class(panels[0], "large");
    ASSERT_EQ(labels.size(), 12U);
    for (std::size_t a = 0; a < labels.size(); ++a) {
        for (std::size_t b = a + 1; b < labels.size(); ++b) {
            const double apart_x =
                std::abs(labels[a]->DoubleAttribute("x") - labels[b]->DoubleAttribute("x"));
            const double apart_y =
                std::abs(labels[a]->DoubleAttribute("y") - labels[b]->DoubleAttribute("y"));
            EXPECT_TRUE(apart_x >= 6.2 * 3 || apart_y >= 10)
                << text_of(labels[a]) << " and " << text_of(labels[b]);
        }
    }
}

// The frequency axis runs from 0 Hz to the first round tick at or past the
// highest frequency, six ticks or fewer after 0, 1, 2 or 5 times a power of
// ten apart, each labelled with as many decimals as its step needs.
TEST(ModesSvg, RoundTicksFromZero) {
    const struct {
        const char *highest;
        std::vector<std::string> ticks;
    } cases[] = {
        {"4.213058E+02", {"0", "100", "200", "300", "400", "500"}},
        {"4.0E+01", {"0", "10", "20", "30", "40"}},
        {"4.1E+01", {"0", "10", "20", "30", "40", "50"}},
        {"3.0E+00", {"0.0", "0.5", "1.0", "1.5", "2.0", "2.5", "3.0"}},
        {"4.0E-01", {"0.0", "0.1", "0.2", "0.3", "0.4"}},
        {"7.835061E+09", {"0", "2000000000", "4000000000", "6000000000", "8000000000"}},
        {"0.0", {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.highest);
        const ModeTable table{
            {mode_row("1", "0.0", t1("0.5", "0.5")), mode_row("2", c.highest, t1("0.5", "1.0"))}};
        Picture picture(modes_svg(table, "axis.f06"));
        std::vector<std::string> ticks;
        for (const auto *tick : Picture::of_class(picture.root(), "tick"))
            ticks.push_back(text_of(tick));
        EXPECT_EQ(ticks, c.ticks);
    }
}

// Frequencies no model has, past the double's range or below its normal
// numbers, negative, or no number: every part stays in view.
TEST(ModesSvg, AnyFrequencyStaysInView) {
    for (const char *highest : {"1.7976931348623e308", "1e999", "5e-324", "-1e999", "-2.0", "none"}) {
        SCOPED_TRACE(highest);
        const ModeTable table{
            {mode_row("1", "1.0E+01", t1("0.5", "0.5")), mode_row("2", highest, t1("0.5", "1.0"))}};
        const std::string svg = modes_svg(table, "odd.f06");
        expect_self_contained(svg);
        EXPECT_LT(svg.size(), 40000U);
    }
}

// The same table always gives the same bytes.
TEST(ModesSvg, SameTableSameBytes) {
    const ModeTable table = three_modes();
    EXPECT_EQ(modes_svg(table, "wing.f06"), modes_svg(table, "wing.f06"));
}

}  // namespace
