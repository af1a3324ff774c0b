// T64 tape images: a header, a fixed directory and the bytes of the files,
// read one directory entry at a time.
//
// t64.cpp: tape_image_open, tape_image_close, tape_image_free, tape_image_new,
//          tape_image_seek_entry, tape_image_rewind, tape_image_next_entry,
//          tape_image_entry_at, tape_image_current_entry, tape_image_entry_size,
//          tape_image_read, tape_image_read_byte
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int T64_HEADER_SIZE = 64;
constexpr int T64_ENTRY_SIZE = 32;
constexpr int T64_SIGNATURE_SIZE = 32;
constexpr int T64_TAPE_NAME_SIZE = 24;
constexpr int T64_FILE_NAME_SIZE = 16;
constexpr uint32_t T64_ENTRY_FREE = 0;
constexpr uint32_t T64_ENTRY_NORMAL = 1;  // the only type the tape traps serve

struct t64_header {
  char signature[T64_SIGNATURE_SIZE];
  uint16_t version;
  uint16_t entries;  // directory size (a 0 in the file is read as 1)
  uint16_t used;
  uint8_t tape_name[T64_TAPE_NAME_SIZE];
};

struct t64_entry {
  uint32_t entry_type;
  uint8_t file_name[T64_FILE_NAME_SIZE];  // PETSCII, padded
  uint8_t c64_file_type;
  uint16_t start_address;
  uint16_t end_address;  // first address behind the data
  uint32_t data_offset;
};

struct tape_image_file {
  char *name;    // owned copy
  FILE *stream;  // through the compressed-file layer, owned
  t64_header header;
  t64_entry *entries;  // header.entries of them, owned
  int current;         // -1: none
  uint32_t position;   // bytes of the current entry already read
};

// The image, or nullptr when the file cannot be opened or is not a T64 image.
tape_image_file *tape_image_open(const char *file_name);
// Closes the stream and frees the image; the close result.
int tape_image_close(tape_image_file *image);
// Frees the image, closing its stream if it has one.
void tape_image_free(tape_image_file *image);
// An image without a file: no stream, no entries, no current entry.
tape_image_file *tape_image_new();
// Makes the entry current with read position 0; 0, or -1 (null image, index out of range).
int tape_image_seek_entry(tape_image_file *image, int index);
int tape_image_rewind(tape_image_file *image);
// Makes the next entry whose type is not free current; with wrap, once more
// from entry 0 after the last. Its index, or -1.
int tape_image_next_entry(tape_image_file *image, int wrap);
// The entry, or nullptr when the index is outside the directory.
const t64_entry *tape_image_entry_at(const tape_image_file *image, int index);
const t64_entry *tape_image_current_entry(const tape_image_file *image);
// (end - start) modulo 65536.
uint32_t tape_image_entry_size(const t64_entry *entry);
// Reads from the current entry at the read position: the bytes read (0 for
// length 0), or -1 (no stream or current entry, negative length, entry read to its end).
int tape_image_read(tape_image_file *image, uint8_t *buffer, int length);
// The next byte of the current entry (0-255), or -1.
int tape_image_read_byte(tape_image_file *image);
