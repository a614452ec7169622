// SPDX-License-Identifier: MIT
// modes.csv: the table of modes as comma-separated values (RFC 4180).
#pragma once

#include <string>

#include "summary/mode_table.h"

// The header line, then one line per row, each field as the table holds it;
// a field holding a comma or a double quote is quoted, its quotes doubled.
// Lines end in "\n", which a text stream writes as the platform's line end.
std::string modes_csv(const ModeTable &table);
