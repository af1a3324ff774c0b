// Lynx archives: files of a disk packed one after the other behind a BASIC
// loader and a text directory, and their conversion into a disk image
// through the virtual drive. After the loader (three zero bytes end it) come
// the lines, each ended by CR: the number of 254-byte directory blocks
// (counted from the start of the archive, followed by a signature), the
// number of files, and per file its name (up to 16 bytes, padded with
// 0xA0), its blocks, its type letter (D, S, P, U or R; R is followed by the
// record length) and the index of the last byte in its last block. The
// files' data follows the directory blocks, each file taking whole 254-byte
// blocks; the last one may be cut after its last byte.
//
// lynx.cpp: lynx_parse, lynx_convert
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int LYNX_BLOCK_DATA = 254;  // the data bytes of a disk block
constexpr int LYNX_NAME_MAX = 16;
constexpr int LYNX_MAX_FILES = 144;   // a 1541 directory, where the files go
constexpr size_t LYNX_MAX_SIZE = 4u << 20;  // larger files are not taken as archives

struct lynx_entry {
  uint8_t name[LYNX_NAME_MAX];
  int name_length;
  int type;            // FILE_TYPE_* of the virtual drive
  int blocks;
  int record_length;   // a REL file's, else 0
  size_t offset;       // where the data starts in the archive
  size_t size;         // the data bytes: (blocks - 1) x 254 + last byte index - 1
};

struct lynx_directory {
  int directory_blocks;
  int count;
  lynx_entry entries[LYNX_MAX_FILES];
};

// Reads the directory of an archive held in memory; every file's data must
// lie in it. 0, or -1 for a malformed archive (logged on "ZFile").
int lynx_parse(const uint8_t *data, size_t size, lynx_directory *out);
// Makes a 35-track K4M disk image named "lynximage" with the id "00" in
// image_name (an existing file, overwritten) and saves every file of the
// archive into it through a virtual drive that is not on the bus. REL
// files are left out (the drive cannot write them). 0, or -1 (logged).
int lynx_convert(const char *archive_name, const char *image_name);
