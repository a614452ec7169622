// SPDX-License-Identifier: MIT
// The run sequence: dialogue, opening, the four passes, closing, output list.
#pragma once

#include "run/options.h"

// Runs the whole program once, as the options say. Returns 0, or 1 when a
// file saw an I/O error; a file that cannot be opened, or an output folder
// that cannot be made, ends the process with status 1.
int run_session(const Options &options);
