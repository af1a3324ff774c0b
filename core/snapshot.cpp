// The snapshot file and its modules. Files are written plainly and read through
// the compressed-file layer. Every module read is bounded by the module's end,
// and a module header is only followed when its size lies within the file.
#include "core/snapshot.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/util.h"

namespace {
// Turns any failure of fclose into the -1 that snap_reader_calls promises.
int close_plain(FILE *stream) { return std::fclose(stream) == 0 ? 0 : -1; }
}  // namespace

// Both calls must be replaced together, before a file is opened: snap_file_close hands a reading
// stream to whatever close is set at that moment.
snap_reader_calls snap_reader = {.open = std::fopen, .close = close_plain};

// Fills its 19 bytes exactly, without a terminating zero, so it must be compared and written by
// length and not as a C string.
const char snap_magic[SNAP_MAGIC_LEN] = {'T', 'R', 'E', 'L', ' ', 'S', 'n', 'a', 'p', 's',
                                         'h', 'o', 't', ' ', 'F', 'i', 'l', 'e', 0x1a};

// A stored 16-byte name matches a name of n characters when its first n bytes
// are those characters and n is 16 or the next stored byte is zero. Longer
// names are cut to 16, as they are when written.
static int name_matches(const uint8_t stored[SNAP_NAME_LEN], const char *name) {
  size_t n = strnlen(name, SNAP_NAME_LEN);
  if (std::memcmp(stored, name, n) != 0) return 0;
  // With the name "CPU", n is 3: a stored "CPU" padded with zeros matches, "CPU2" does not. The
  // length test comes first because stored[16] would lie outside the array.
  return n == SNAP_NAME_LEN || stored[n] == 0;
}

snap_file *snap_file_create(const char *file_name, uint8_t major, uint8_t minor,
                            const char *machine_name) {
  FILE *f = std::fopen(file_name, "wb");
  if (!f) return nullptr;
  // The header is flushed at once so that a full disk shows here.
  long first = -1;
  if (snap_fput_bytes(f, reinterpret_cast<const uint8_t *>(snap_magic), SNAP_MAGIC_LEN) == 0 &&
      snap_fput_u8(f, major) == 0 && snap_fput_u8(f, minor) == 0 &&
      snap_fput_padded(f, machine_name, 0, SNAP_NAME_LEN) == 0 && std::fflush(f) == 0) {
    // The modules start right behind the header: 19 bytes of magic, 2 of version and 16 of name
    // put the first one at offset 37. If a step above failed, first stays -1.
    first = std::ftell(f);
  }
  if (first < 0) {
    // A device or FIFO written into stays; only a file of ours goes.
    struct stat st {};
    // Asked before the stream is closed, since fileno needs it open.
    const bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    std::fclose(f);
    if (regular) std::remove(file_name);
    return nullptr;
  }
  snap_file *file = static_cast<snap_file *>(mem_alloc(sizeof(snap_file)));
  file->stream = f;
  file->first_module_offset = first;
  file->writing = 1;
  return file;
}

// The versions are handed to the caller without being judged. They may already have been
// overwritten when the result is nullptr, for example for another machine's file.
snap_file *snap_file_open(const char *file_name, uint8_t *major, uint8_t *minor,
                          const char *machine_name) {
  if (const char *refusal = file_read_refusal(file_name)) {
    log_err(LOG_MAIN, "SNAPSHOT: Cannot read `%s': %s.", file_name, refusal);
    return nullptr;
  }
  FILE *f = snap_reader.open(file_name, "rb");
  if (!f) return nullptr;
  uint8_t magic[SNAP_MAGIC_LEN];
  uint8_t name[SNAP_NAME_LEN];
  long first = -1;
  // The reads follow the order in which snap_file_create writes. A short header or a wrong magic
  // fails without a message; only a wrong machine name is logged.
  if (snap_fget_bytes(f, magic, SNAP_MAGIC_LEN) == 0 &&
      std::memcmp(magic, snap_magic, SNAP_MAGIC_LEN) == 0 && snap_fget_u8(f, major) == 0 &&
      snap_fget_u8(f, minor) == 0 && snap_fget_bytes(f, name, SNAP_NAME_LEN) == 0) {
    if (name_matches(name, machine_name)) {
      first = std::ftell(f);
    } else {
      log_err(LOG_MAIN, "SNAPSHOT: Wrong machine type.");
    }
  }
  if (first < 0) {
    snap_reader.close(f);
    return nullptr;
  }
  snap_file *file = static_cast<snap_file *>(mem_alloc(sizeof(snap_file)));
  file->stream = f;
  file->first_module_offset = first;
  file->writing = 0;
  return file;
}

// The snap_file is freed even when closing fails, so the pointer is dead afterwards. End modules
// first: they use the same stream.
int snap_file_close(snap_file *file) {
  if (!file) return -1;
  // A file being written came from fopen and so goes to fclose; a file being read goes back to the
  // layer that opened it.
  int rc = file->writing ? (std::fclose(file->stream) == 0 ? 0 : -1) : snap_reader.close(file->stream);
  std::free(file);
  return rc;
}

// Writes the header at the current position with a size of 0, which snap_module_end later
// overwrites. End one module before beginning the next, because both would write to the same
// stream.
snap_module *snap_module_begin(snap_file *file, const char *name, uint8_t major, uint8_t minor) {
  if (!file || !file->writing) return nullptr;
  FILE *f = file->stream;
  long start = std::ftell(f);
  if (start < 0) return nullptr;
  if (snap_fput_padded(f, name, 0, SNAP_NAME_LEN) < 0 || snap_fput_u8(f, major) < 0 ||
      snap_fput_u8(f, minor) < 0 || snap_fput_u32(f, 0) < 0) {
    return nullptr;
  }
  snap_module *m = static_cast<snap_module *>(mem_alloc(sizeof(snap_module)));
  m->stream = f;
  m->writing = 1;
  m->size = SNAP_MODULE_HEADER;
  m->offset = start;
  // The size is the header's last four bytes, 18 bytes in: a module at offset 37 has its size
  // field at 55.
  m->size_offset = start + static_cast<long>(SNAP_MODULE_HEADER) - 4;
  return m;
}

// Walks the module headers from the first module. A header is followed only
// when its size covers at least the header and ends within the file; anything
// else ends the search, which leaves the file at its first module.
snap_module *snap_module_find(snap_file *file, const char *name, uint8_t *major, uint8_t *minor) {
  if (!file || file->writing) return nullptr;
  FILE *f = file->stream;
  const long first = file->first_module_offset;
  long file_end = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) file_end = std::ftell(f);
  if (file_end >= first && std::fseek(f, first, SEEK_SET) == 0) {
    long pos = first;
    while (file_end - pos >= static_cast<long>(SNAP_MODULE_HEADER)) {
      uint8_t stored[SNAP_NAME_LEN];
      uint32_t size;
      // The versions of each header passed land in *major and *minor, so they belong to the wanted
      // module only when the search succeeds.
      if (snap_fget_bytes(f, stored, SNAP_NAME_LEN) < 0 || snap_fget_u8(f, major) < 0 ||
          snap_fget_u8(f, minor) < 0 || snap_fget_u32(f, &size) < 0) {
        break;
      }
      // A size below 22 could keep the walk from advancing, and 0 would repeat the same header
      // forever. The bound is compared with the bytes left, which avoids a sum that could
      // overflow.
      if (size < SNAP_MODULE_HEADER || size > static_cast<unsigned long>(file_end - pos)) break;
      // The first module of the name wins. The stream now stands just behind its header, ready for
      // the snap_module_get_* calls.
      if (name_matches(stored, name)) {
        snap_module *m = static_cast<snap_module *>(mem_alloc(sizeof(snap_module)));
        m->stream = f;
        m->writing = 0;
        m->size = size;
        m->offset = pos;
        m->size_offset = pos + static_cast<long>(SNAP_MODULE_HEADER) - 4;
        return m;
      }
      pos += static_cast<long>(size);
      if (std::fseek(f, pos, SEEK_SET) != 0) break;
    }
  }
  std::fseek(f, first, SEEK_SET);
  return nullptr;
}

// Follows the sizes from header to header: with the first module at 37 and a size of 100, the next
// must start at 137, or the file must end there. A file without modules passes. The stream is
// moved, so an open module loses its reading position.
int snap_file_check_layout(snap_file *file, long *bad_offset) {
  long offset = file->first_module_offset;
  *bad_offset = offset;
  if (file->writing) return -1;
  FILE *f = file->stream;
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long file_size = std::ftell(f);
  while (offset >= 0 && offset < file_size) {
    *bad_offset = offset;
    uint8_t name[SNAP_NAME_LEN], major, minor;
    uint32_t size = 0;
    if (file_size - offset < static_cast<long>(SNAP_MODULE_HEADER) ||
        std::fseek(f, offset, SEEK_SET) != 0 || snap_fget_bytes(f, name, sizeof name) < 0 ||
        snap_fget_u8(f, &major) < 0 || snap_fget_u8(f, &minor) < 0 ||
        snap_fget_u32(f, &size) < 0 || size < SNAP_MODULE_HEADER ||
        size > static_cast<unsigned long>(file_size - offset)) {
      return -1;
    }
    offset += static_cast<long>(size);
  }
  *bad_offset = offset;
  // When ftell failed, file_size is -1, the loop is skipped and this comparison gives -1.
  return offset == file_size ? 0 : -1;
}

// Writing: goes back to fill in the size, then returns to the module's end so that the next one
// follows it. Reading: skips whatever was left unread. The module is freed even on failure.
int snap_module_end(snap_module *module) {
  if (!module) return -1;
  FILE *f = module->stream;
  int rc = 0;
  if (module->writing) {
    if (std::fseek(f, module->size_offset, SEEK_SET) != 0 || snap_fput_u32(f, module->size) < 0) {
      rc = -1;
    }
  }
  if (std::fseek(f, module->offset + static_cast<long>(module->size), SEEK_SET) != 0) rc = -1;
  std::free(module);
  return rc;
}

// Writing: whether count more bytes may be added to the module's size.
static int put_fits(const snap_module *m, size_t count) {
  // Compared by subtraction, as adding could wrap around: a module holding only its header, size
  // 22, can take 4294967273 more bytes. A module opened for reading is refused.
  return m->writing && count <= UINT32_MAX - m->size;
}

// The size grows only after a successful write, so it counts no bytes of a failed one.
static int put_done(snap_module *m, int rc, size_t count) {
  if (rc < 0) return -1;
  m->size += static_cast<uint32_t>(count);
  return 0;
}

int snap_module_put_u8(snap_module *module, uint8_t value) {
  if (!put_fits(module, 1)) return -1;
  return put_done(module, snap_fput_u8(module->stream, value), 1);
}

int snap_module_put_u16(snap_module *module, uint16_t value) {
  if (!put_fits(module, 2)) return -1;
  return put_done(module, snap_fput_u16(module->stream, value), 2);
}

int snap_module_put_u32(snap_module *module, uint32_t value) {
  if (!put_fits(module, 4)) return -1;
  return put_done(module, snap_fput_u32(module->stream, value), 4);
}

int snap_module_put_bytes(snap_module *module, const uint8_t *bytes, size_t count) {
  if (!put_fits(module, count)) return -1;
  return put_done(module, snap_fput_bytes(module->stream, bytes, count), count);
}

int snap_module_put_padded(snap_module *module, const char *text, uint8_t pad, size_t length) {
  if (!put_fits(module, length)) return -1;
  return put_done(module, snap_fput_padded(module->stream, text, pad, length), length);
}

int snap_module_put_text(snap_module *module, const char *text) {
  // Room for the two-byte length word, the characters and one byte more: "abc" asks for 6 bytes,
  // no text for 2. The size then grows by the count snap_fput_text reports.
  size_t count = text ? std::strlen(text) + 3 : 2;
  if (!put_fits(module, count)) return -1;
  int written = snap_fput_text(module->stream, text);
  return put_done(module, written, static_cast<size_t>(written < 0 ? 0 : written));
}

// Reading: 0 when count more bytes lie before the module's end, else -1.
static int get_fits(const snap_module *m, size_t count) {
  if (m->writing) return -1;
  long pos = std::ftell(m->stream);
  long end = m->offset + static_cast<long>(m->size);
  // A module at 37 with size 30 ends at 67: from 65 two bytes still fit, four do not. Testing pos
  // against end first keeps the difference from being negative when it is cast to unsigned.
  if (pos < 0 || pos > end || count > static_cast<unsigned long>(end - pos)) return -1;
  return 0;
}

// As in the other number readers, a read past the module's end is refused before the stream moves,
// and *value keeps what it held.
int snap_module_get_u8(snap_module *module, uint8_t *value) {
  if (get_fits(module, 1) < 0) return -1;
  return snap_fget_u8(module->stream, value);
}

int snap_module_get_u16(snap_module *module, uint16_t *value) {
  if (get_fits(module, 2) < 0) return -1;
  return snap_fget_u16(module->stream, value);
}

int snap_module_get_u32(snap_module *module, uint32_t *value) {
  if (get_fits(module, 4) < 0) return -1;
  return snap_fget_u32(module->stream, value);
}

int snap_module_get_bytes(snap_module *module, uint8_t *buf, size_t count) {
  if (get_fits(module, count) < 0) return -1;
  return snap_fget_bytes(module->stream, buf, count);
}

// The length word and the characters must both lie within the module; a text
// that runs past its end is refused with the stream left before its length.
int snap_module_get_text(snap_module *module, char **text) {
  // *text must be nullptr or a malloc'ed string on entry; an uninitialised pointer would be freed
  // here.
  std::free(*text);
  *text = nullptr;
  long pos = std::ftell(module->stream);
  uint16_t length;
  if (get_fits(module, 2) < 0 || snap_fget_u16(module->stream, &length) < 0) return -1;
  // Measured while the stream stands behind the length word, then acted on only after the rewind,
  // so that a refusal also leaves the stream before the length.
  int fits = get_fits(module, length);
  if (std::fseek(module->stream, pos, SEEK_SET) != 0) return -1;
  if (fits < 0) return -1;
  return snap_fget_text(module->stream, text);
}

int snap_module_version_newer(uint8_t found_major, uint8_t found_minor, uint8_t own_major,
                              uint8_t own_minor) {
  // With an own version of 1.2, the versions 0.9, 1.1 and 1.2 give 0, while 1.3 and 2.0 give 1.
  // The minor number counts only when the majors are equal.
  if (found_major < own_major || (found_major == own_major && found_minor <= own_minor)) return 0;
  log_err(LOG_MAIN, "Snapshot module version (%d.%d) newer than %d.%d.", found_major, found_minor,
          own_major, own_minor);
  return 1;
}

namespace {

// A number of the image, of its member's size.
uint32_t image_number(const uint8_t *p, size_t size) {
  switch (size) {
    case 1: return *p;
    case 2: {
      uint16_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    default: {
      uint32_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
  }
}

void store_image_number(uint8_t *p, size_t size, uint32_t value) {
  switch (size) {
    case 1: *p = static_cast<uint8_t>(value); break;
    case 2: {
      const auto v = static_cast<uint16_t>(value);
      std::memcpy(p, &v, sizeof v);
      break;
    }
    default: std::memcpy(p, &value, sizeof value); break;
  }
}

}  // namespace

// Each row's size says how to read the image, its width how many bytes go to the file. since_minor
// is not looked at: all rows are written, so the module must be begun with a minor version that
// covers the newest row.
int snap_fields_put(snap_module *module, std::span<const snap_field> rows, const void *image) {
  const auto *base = static_cast<const uint8_t *>(image);
  for (const snap_field &row : rows) {
    const uint8_t *p = base + row.offset;
    int rc;
    if (row.width == SNAP_FIELD_BYTES) {
      rc = snap_module_put_bytes(module, p, row.size);
    } else {
      const uint32_t value = image_number(p, row.size);
      if (row.width == 1)
        rc = snap_module_put_u8(module, static_cast<uint8_t>(value));
      else if (row.width == 2)
        rc = snap_module_put_u16(module, static_cast<uint16_t>(value));
      else
        rc = snap_module_put_u32(module, value);
    }
    if (rc < 0) return -1;
  }
  return 0;
}

// The numbers go straight into the image row by row, so after a failure the earlier rows are
// already changed; hence the scratch image.
int snap_fields_get(snap_module *module, std::span<const snap_field> rows, void *image,
                    uint8_t minor, const char **missing) {
  auto *base = static_cast<uint8_t *>(image);
  for (const snap_field &row : rows) {
    // Skipped without moving the stream: a row since minor 2 is passed over in a module of minor
    // 1. The caller must have put a default into the image beforehand.
    if (row.since_minor > minor) continue;
    uint8_t *p = base + row.offset;
    int rc;
    uint32_t value = 0;
    if (row.width == SNAP_FIELD_BYTES) {
      rc = snap_module_get_bytes(module, p, row.size);
    } else if (row.width == 1) {
      uint8_t v = 0;
      rc = snap_module_get_u8(module, &v);
      // Widened without a sign: a -1 stored in one byte comes back as 255, even into a four-byte
      // member.
      value = v;
    } else if (row.width == 2) {
      uint16_t v = 0;
      rc = snap_module_get_u16(module, &v);
      value = v;
    } else {
      rc = snap_module_get_u32(module, &value);
    }
    if (rc < 0) {
      // Points at the row's own name, not at a copy, so it must not be freed.
      if (missing) *missing = row.name;
      return -1;
    }
    if (row.width != SNAP_FIELD_BYTES) store_image_number(p, row.size, value);
  }
  return 0;
}
