// SPDX-License-Identifier: MIT
// The natural frequency pass: the real eigenvalue table into fn.out. Its
// search and its table loop are shared with the summary pass.
#pragma once

#include "scan/report_scan.h"

// Finds the real eigenvalue table from the read position (in a superelement
// run, the residual structure's) and writes each mode row's number and
// frequency to fn.out and the console; closes fn.out when the table ends.
// Leaves the report just after the line that ended it.
void pass_natural_frequencies();

// Searches from the read position for the real eigenvalue table, as the pass
// does, echoing each heading line met on the console when echo_headings.
// Returns true with the report standing at the table's first line, after its
// column headings; false, having read up to the line limit or the end of the
// report, when there is none.
bool find_eigenvalue_table(bool echo_headings);

// Reads on to the next numeric row of the table found (a line holding "E+"
// or "E-") into report_line. Returns false at the line that ends the table
// (a page header that it does not go on past, or "MAX"), or at the end of the
// report, leaving the report just after that line.
bool read_eigenvalue_row(TablePages &pages);
