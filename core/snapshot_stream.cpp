// The item encodings of the snapshot format on a plain stream, little-endian.
#include <cstdlib>
#include <cstring>

#include "core/snapshot.h"
#include "core/util.h"

int snap_fput_u8(FILE *f, uint8_t value) { return std::fputc(value, f) == EOF ? -1 : 0; }

int snap_fput_u16(FILE *f, uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  return snap_fput_bytes(f, bytes, sizeof bytes);
}

int snap_fput_u32(FILE *f, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return snap_fput_bytes(f, bytes, sizeof bytes);
}

// The characters of text (cut at length), then pad bytes up to length.
int snap_fput_padded(FILE *f, const char *text, uint8_t pad, size_t length) {
  size_t used = text ? strnlen(text, length) : 0;
  if (snap_fput_bytes(f, reinterpret_cast<const uint8_t *>(text), used) < 0) return -1;
  for (size_t i = used; i < length; i++) {
    if (snap_fput_u8(f, pad) < 0) return -1;
  }
  return 0;
}

int snap_fput_bytes(FILE *f, const uint8_t *bytes, size_t count) {
  if (count == 0) return 0;
  return std::fwrite(bytes, 1, count, f) == count ? 0 : -1;
}

// A word holding the length plus 1 (0 for no text), the characters and a zero.
// Returns the number of bytes written. A text too long for its length word is
// refused rather than stored with a wrapped length.
int snap_fput_text(FILE *f, const char *text) {
  if (!text) return snap_fput_u16(f, 0) < 0 ? -1 : 2;
  size_t length = std::strlen(text);
  if (length + 1 > 0xffff) return -1;
  if (snap_fput_u16(f, static_cast<uint16_t>(length + 1)) < 0) return -1;
  if (snap_fput_bytes(f, reinterpret_cast<const uint8_t *>(text), length + 1) < 0) return -1;
  return static_cast<int>(length + 3);
}

int snap_fget_u8(FILE *f, uint8_t *value) {
  int c = std::fgetc(f);
  if (c == EOF) return -1;
  *value = static_cast<uint8_t>(c);
  return 0;
}

int snap_fget_u16(FILE *f, uint16_t *value) {
  uint8_t bytes[2];
  if (snap_fget_bytes(f, bytes, sizeof bytes) < 0) return -1;
  *value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  return 0;
}

int snap_fget_u32(FILE *f, uint32_t *value) {
  uint8_t bytes[4];
  if (snap_fget_bytes(f, bytes, sizeof bytes) < 0) return -1;
  *value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return 0;
}

int snap_fget_bytes(FILE *f, uint8_t *buf, size_t count) {
  if (count == 0) return 0;
  return std::fread(buf, 1, count, f) == count ? 0 : -1;
}

// Frees *text and reads a new one: nullptr for the length 0. When the
// characters cannot be read the buffer stays in *text, emptied, and -1 is given.
int snap_fget_text(FILE *f, char **text) {
  std::free(*text);
  *text = nullptr;
  uint16_t length;
  if (snap_fget_u16(f, &length) < 0) return -1;
  if (length == 0) return 0;
  char *buf = static_cast<char *>(mem_alloc(length));
  *text = buf;
  if (snap_fget_bytes(f, reinterpret_cast<uint8_t *>(buf), length) < 0) {
    buf[0] = '\0';
    return -1;
  }
  buf[length - 1] = '\0';
  return 0;
}
