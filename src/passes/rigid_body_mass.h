// SPDX-License-Identifier: MIT
// The rigid-body mass pass: the whole model's "X-C.G." block into mass.out.
#pragma once

// Searches the report from its first byte for the first line holding
// "X-C.G." that is not a weight check's of another set than G, copies it and
// the two lines after it to mass.out and the console, and reports the mass
// of the third line's second word in pounds mass (a weight, with
// PARAM,WTMASS, as printed).
void pass_rigid_body_mass();
