// A stream whose reads fail from one byte on, as a file on a disk with a bad
// sector: for the tests of read faults (glibc only).
#pragma once

#include <cstddef>
#include <cstdio>

// Wraps an open stream in one that delivers its bytes before fault_at and
// fails every read from there with EIO, also after a rewind. Closing the new
// stream closes the old one.
std::FILE *fail_reads_from(std::FILE *stream, std::size_t fault_at);
