// Writing samples to a file as signed 16-bit little-endian values, whatever
// the host's byte order.
//
// sound_sample_file.cpp: sound_samples_put, sound_put_le
#pragma once
#include <cstdint>
#include <cstdio>

// The number of samples written (count when all were).
int sound_samples_put(FILE *stream, const int16_t *samples, int count);
// Writes the low `bytes` bytes of value, least significant first; 0 or -1.
int sound_put_le(FILE *stream, uint32_t value, int bytes);
