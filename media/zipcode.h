// Zipcode disk sets: a 35-track disk packed into the four files 1!NAME, 2!NAME,
// 3!NAME and 4!NAME (tracks 1-8, 9-16, 17-25 and 26-35), each a two-byte load
// address (the first file also the two-byte disk ID) and then one record per
// sector: the track byte (track in bits 0-5, bit 7 run-length encoded, bit 6
// filled with one value, neither raw), the sector byte and the sector's data.
//
// zipcode.cpp: zipcode_read_sector, zipcode_check_file, zipcode_convert
#pragma once
#include <cstdint>

constexpr int ZIPCODE_SECTOR_SIZE = 256;

// Reads one sector record for the expected track from fd into buf (256 bytes);
// the record's sector number goes to *sector even when the record then fails.
// 0 on success, 1 on failure. Nothing is ever stored past the buffer.
int zipcode_read_sector(int fd, int track, int *sector, uint8_t *buf);

// 1 when the file starts a zipcode set (after its four header bytes come 20
// records of track 1 with distinct sectors 0-20), else 0.
int zipcode_check_file(const char *name);

// Builds the 35-track D64 image of the set that the named file belongs to (the
// set's other files are found by changing the digit of "N!" at the start of
// the file's base name) and writes it to image_name. 0, or -1 (logged).
int zipcode_convert(const char *name, const char *image_name);
