// SPDX-License-Identifier: MIT
// The summary pass (--summary): every mode of the eigenvalue table with its
// effective mass, into modes.csv and modes.svg, and the verdict on the
// console.
#pragma once

// Reads the report from its first byte: the eigenvalue table the natural
// frequency pass takes, over all its pages; then, after it, the first
// effective mass table, the first translational and rotational effective
// mass fraction tables and the first rigid-body mass matrix. Fills a table
// of modes from them, writes it to modes.csv (slot SLOT_MODES_CSV) and draws
// it in modes.svg (slot SLOT_MODES_SVG), and prints the summary lines.
void pass_mode_summary();
