// A stream whose reads fail from one byte on, as a file on a disk with a bad
// sector, or fail there once, as a disk that recovers on a retry: for the
// tests of read faults (glibc only).
#pragma once

#include <cstddef>
#include <cstdio>

// Wraps an open stream in one that delivers its bytes before fault_at and
// fails every read from there with EIO, also after a rewind. Closing the new
// stream closes the old one.
std::FILE *fail_reads_from(std::FILE *stream, std::size_t fault_at);

// Wraps an open stream in one whose first read at fault_at fails with EIO;
// every other read delivers the stream's bytes. Closing the new stream
// closes the old one.
std::FILE *fail_read_once_at(std::FILE *stream, std::size_t fault_at);
