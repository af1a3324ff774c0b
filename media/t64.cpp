// The T64 reader. Every value in the file is little-endian; the whole
// directory is read at open, so a file shorter than its directory is refused.
#include "media/t64.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/util.h"
#include "media/zfile.h"

namespace {

// Tried in this order, each over its own length.
const char *const t64_signatures[] = {"C64 tape image file", "C64S tape file", "C64S tape image file"};

// Byte positions inside the 64-byte raw header. Picking fields out by position keeps the result
// independent of host byte order and of the padding in t64_header.
constexpr int VERSION_OFFSET = 32;
constexpr int ENTRIES_OFFSET = 34;
constexpr int USED_OFFSET = 36;
constexpr int TAPE_NAME_OFFSET = 40;

// Positions inside one 32-byte directory record. The 16 name bytes start at 16 and so fill the
// record to its end.
constexpr int ENTRY_TYPE_OFFSET = 0;
constexpr int ENTRY_C64_TYPE_OFFSET = 1;
constexpr int ENTRY_START_OFFSET = 2;
constexpr int ENTRY_END_OFFSET = 4;
constexpr int ENTRY_DATA_OFFSET = 8;
constexpr int ENTRY_NAME_OFFSET = 16;

// The low byte comes first: the bytes 01 08 give 0x0801.
uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift, because a top byte of 0x80 or more would otherwise be
// shifted into the sign bit of an int.
uint32_t le32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Compares only the length of each signature, so whatever pads the rest of the area does not
// matter. The area must be at least as long as the longest signature; read_directory passes a full
// header.
bool signature_known(const uint8_t *area) {
  for (const char *signature : t64_signatures)
    if (std::memcmp(area, signature, std::strlen(signature)) == 0) return true;
  return false;
}

// The name is copied as 16 raw bytes without a terminator, so it must not be handled as a C
// string.
t64_entry entry_from_bytes(const uint8_t *raw) {
  t64_entry e{};
  e.entry_type = raw[ENTRY_TYPE_OFFSET];
  e.c64_file_type = raw[ENTRY_C64_TYPE_OFFSET];
  e.start_address = le16(raw + ENTRY_START_OFFSET);
  e.end_address = le16(raw + ENTRY_END_OFFSET);
  e.data_offset = le32(raw + ENTRY_DATA_OFFSET);
  std::memcpy(e.file_name, raw + ENTRY_NAME_OFFSET, T64_FILE_NAME_SIZE);
  return e;
}

// Reads header and directory from the stream into the image; 0 or -1.
int read_directory(tape_image_file *image) {
  uint8_t raw[T64_HEADER_SIZE];
  if (std::fread(raw, 1, sizeof raw, image->stream) != sizeof raw) return -1;
  if (!signature_known(raw)) return -1;
  t64_header &h = image->header;
  std::memcpy(h.signature, raw, T64_SIGNATURE_SIZE);
  h.version = le16(raw + VERSION_OFFSET);
  h.entries = le16(raw + ENTRIES_OFFSET);
  // This comes before the check of used: a file with 0 entries and 1 used passes, one with 0
  // entries and 2 used is refused.
  if (h.entries == 0) h.entries = 1;
  h.used = le16(raw + USED_OFFSET);
  if (h.used > h.entries) return -1;
  std::memcpy(h.tape_name, raw + TAPE_NAME_OFFSET, T64_TAPE_NAME_SIZE);
  // The array belongs to the image from here on, so a short read in the loop can simply return;
  // tape_image_open then frees the partly filled directory with the image.
  image->entries = static_cast<t64_entry *>(mem_calloc(h.entries, sizeof(t64_entry)));
  for (int i = 0; i < h.entries; i++) {
    uint8_t entry[T64_ENTRY_SIZE];
    if (std::fread(entry, 1, sizeof entry, image->stream) != sizeof entry) return -1;
    image->entries[i] = entry_from_bytes(entry);
  }
  return 0;
}

// An image from tape_image_new has no array. Counting it as 0 entries makes every index out of
// range, so the null pointer is never indexed.
int entry_count(const tape_image_file *image) { return image->entries ? image->header.entries : 0; }

}  // namespace

tape_image_file *tape_image_new() {
  tape_image_file *image = static_cast<tape_image_file *>(mem_calloc(1, sizeof(tape_image_file)));
  // The zeroed record would otherwise name entry 0 as current.
  image->current = -1;
  return image;
}

void tape_image_free(tape_image_file *image) {
  if (!image) return;
  if (image->stream) zfile_fclose(image->stream);
  std::free(image->name);
  std::free(image->entries);
  std::free(image);
}

tape_image_file *tape_image_open(const char *file_name) {
  if (!file_name || file_read_refusal(file_name)) return nullptr;
  FILE *stream = zfile_fopen(file_name, "rb");
  if (!stream) return nullptr;
  tape_image_file *image = tape_image_new();
  image->stream = stream;
  // The stream is already in the image, so tape_image_free closes it as well.
  if (read_directory(image) < 0) {
    tape_image_free(image);
    return nullptr;
  }
  image->name = mem_strdup(file_name);
  return image;
}

int tape_image_close(tape_image_file *image) {
  if (!image) return -1;
  const int result = image->stream ? zfile_fclose(image->stream) : 0;
  // Cleared so that tape_image_free does not close the stream a second time.
  image->stream = nullptr;
  tape_image_free(image);
  return result;
}

int tape_image_seek_entry(tape_image_file *image, int index) {
  if (!image || index < 0 || index >= entry_count(image)) return -1;
  image->current = index;
  image->position = 0;
  return 0;
}

// Goes to entry 0 whatever its type, even a free one; -1 when there is no directory.
int tape_image_rewind(tape_image_file *image) { return tape_image_seek_entry(image, 0); }

// The search starts behind the current entry, or at 0 when there is none. With wrap it may come
// back to the entry it started from: in a directory of three whose entry 2 is the only used one, a
// call from entry 2 returns 2 again. On -1 the current entry and its read position stay as they
// were.
int tape_image_next_entry(tape_image_file *image, int wrap) {
  if (!image) return -1;
  const int count = entry_count(image);
  int index = image->current < 0 ? 0 : image->current + 1;
  for (;;) {
    if (index >= count) {
      if (!wrap) return -1;
      // Only one restart is allowed, so a directory of free entries ends with -1 instead of
      // looping.
      wrap = 0;
      index = 0;
      if (count == 0) return -1;
    }
    if (image->entries[index].entry_type != T64_ENTRY_FREE) break;
    index++;
  }
  image->current = index;
  image->position = 0;
  return index;
}

const t64_entry *tape_image_entry_at(const tape_image_file *image, int index) {
  if (!image || index < 0 || index >= entry_count(image)) return nullptr;
  return &image->entries[index];
}

const t64_entry *tape_image_current_entry(const tape_image_file *image) {
  return image ? tape_image_entry_at(image, image->current) : nullptr;
}

// The cast keeps the low 16 bits, so an end address that wrapped still works: start 0xC000 and end
// 0x0000 give 0x4000. Equal addresses give 0.
uint32_t tape_image_entry_size(const t64_entry *entry) {
  return static_cast<uint16_t>(entry->end_address - entry->start_address);
}

int tape_image_read(tape_image_file *image, uint8_t *buffer, int length) {
  const t64_entry *entry = tape_image_current_entry(image);
  if (!entry || !image->stream || length < 0) return -1;
  if (length == 0) return 0;
  const uint32_t size = tape_image_entry_size(entry);
  if (image->position >= size) return -1;
  // The entries share one stream, so each read seeks afresh: data offset 1024 with 10 bytes
  // already read gives 1034.
  const long offset = static_cast<long>(entry->data_offset) + static_cast<long>(image->position);
  if (std::fseek(image->stream, offset, SEEK_SET) != 0) return -1;
  // Cuts the request to what is left of the entry: 512 bytes asked for with 300 left reads 300.
  const uint32_t wanted = std::min(static_cast<uint32_t>(length), size - image->position);
  const size_t got = std::fread(buffer, 1, wanted, image->stream);
  // Advances by what arrived, not by what was wanted, so a file that ends early leaves the
  // position at the last byte delivered.
  image->position += static_cast<uint32_t>(got);
  return static_cast<int>(got);
}

int tape_image_read_byte(tape_image_file *image) {
  uint8_t byte;
  // A byte of 0xFF comes back as 255 and stays distinct from -1.
  return tape_image_read(image, &byte, 1) == 1 ? byte : -1;
}
