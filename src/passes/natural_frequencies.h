// SPDX-License-Identifier: MIT
// The natural frequency pass: the real eigenvalue table into fn.out. Its
// search and its table loop are shared with the summary pass.
#pragma once

#include "scan/report_scan.h"

// Finds the real eigenvalue table from the report's first byte (in a
// superelement run, the residual structure's) and writes each mode row's
// number and frequency to fn.out and the console; closes fn.out when the
// table ends. Leaves the report just after the line that ended it.
void pass_natural_frequencies();

// Leaves the report where the pass's search from the report's first byte
// ended, and returns whether that was at the first line of a real eigenvalue
// table: the same search from the first byte, without reading up to it again
// (and without its heading echo). Called after the pass; before it, finds no
// table.
bool return_to_eigenvalue_table();

// Reads on to the next numeric row of the table found (a line holding "E+"
// or "E-") into report_line. Returns false at the line that ends the table
// (a page header that it does not go on past, or "MAX"), or at the end of the
// report, leaving the report just after that line.
bool read_eigenvalue_row(TablePages &pages);
