// SPDX-License-Identifier: MIT
// modes.svg: the picture of the table of modes, an SVG 1.1 file that needs
// nothing besides itself.
#pragma once

#include <string>

#include "summary/mode_table.h"

// Draws the table: a title with the report's file name and the first summary
// line; then, when the table has effective mass fractions, a panel for each
// of T1, T2 and T3 over one frequency axis from 0 Hz, each mode a bar as high
// as its fraction (its <title> telling mode, frequency, fraction and sum),
// the running sum as a step line, a dashed line at 90 %, the mode where the
// sum reaches it marked, and the modes of 5 % or more numbered; without
// fractions, one panel of the modes' frequencies that says why; without an
// eigenvalue table, only the title. Lines end in "\n". The same arguments
// always give the same bytes.
std::string modes_svg(const ModeTable &table, const std::string &report_name);
