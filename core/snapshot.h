// The ".tsf" snapshot container: a file header (magic, version, machine name)
// followed by named, versioned modules, each written and read by one component.
//
// snapshot.cpp:        snap_reader, snap_file_create, snap_file_open, snap_file_close, snap_module_begin,
//                      snap_module_find, snap_file_check_layout, snap_module_end, the snap_module_put_* and
//                      snap_module_get_* operations, snap_module_version_newer
//                      snap_fields_put, snap_fields_get (the field walker)
// snapshot_stream.cpp: the plain stream encodings snap_fput_* and snap_fget_*
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

constexpr size_t SNAP_MAGIC_LEN = 19;     // "TREL Snapshot File" and 0x1A
constexpr size_t SNAP_NAME_LEN = 16;      // machine and module names
constexpr size_t SNAP_MODULE_HEADER = 22; // name, major, minor, size
extern const char snap_magic[SNAP_MAGIC_LEN];

struct snap_file {
  FILE *stream;
  long first_module_offset;
  int writing;  // 1 created for writing, 0 opened for reading
};

struct snap_module {
  FILE *stream;
  int writing;
  uint32_t size;  // writing: bytes written so far, header included; reading: stored size
  long offset;       // start of the module
  long size_offset;  // position of its size field
};

// How a snapshot file is opened for reading and closed again: the plain C
// streams until the compressed-file layer puts its own in (so that packed
// snapshots are read unpacked).
struct snap_reader_calls {
  FILE *(*open)(const char *file_name, const char *mode);
  int (*close)(FILE *stream);  // 0, or -1
};
extern snap_reader_calls snap_reader;

snap_file *snap_file_create(const char *file_name, uint8_t major, uint8_t minor,
                            const char *machine_name);
snap_file *snap_file_open(const char *file_name, uint8_t *major, uint8_t *minor,
                          const char *machine_name);
int snap_file_close(snap_file *file);

snap_module *snap_module_begin(snap_file *file, const char *name, uint8_t major, uint8_t minor);
snap_module *snap_module_find(snap_file *file, const char *name, uint8_t *major, uint8_t *minor);
// Whether the module headers, from the first module on, each lie wholly inside
// the file and the last ends exactly at its end: 0, or -1 with *bad_offset the
// offset of the first header that does not. Leaves the stream anywhere.
int snap_file_check_layout(snap_file *file, long *bad_offset);
int snap_module_end(snap_module *module);

int snap_module_put_u8(snap_module *module, uint8_t value);
int snap_module_put_u16(snap_module *module, uint16_t value);
int snap_module_put_u32(snap_module *module, uint32_t value);
int snap_module_put_bytes(snap_module *module, const uint8_t *bytes, size_t count);
int snap_module_put_padded(snap_module *module, const char *text, uint8_t pad, size_t length);
int snap_module_put_text(snap_module *module, const char *text);

int snap_module_get_u8(snap_module *module, uint8_t *value);
int snap_module_get_u16(snap_module *module, uint16_t *value);
int snap_module_get_u32(snap_module *module, uint32_t *value);
int snap_module_get_bytes(snap_module *module, uint8_t *buf, size_t count);
// *text is freed and replaced: nullptr for no text, else a new string.
int snap_module_get_text(snap_module *module, char **text);

// A reader's version check: when the found version is newer than its own, logs
// "Snapshot module version (%d.%d) newer than %d.%d." and returns 1; else 0.
int snap_module_version_newer(uint8_t found_major, uint8_t found_minor, uint8_t own_major,
                              uint8_t own_minor);

// The field walker of a module that is a list of fields. A module's rows name
// each field of its scratch image in file order: where the field lies in the
// image, how wide it is there and in the file, and the first minor version
// that holds it. The writer fills an image from the chip and walks the rows;
// the reader walks them into a scratch image and changes the chip only once
// every row has been read (and checked).
constexpr uint8_t SNAP_FIELD_BYTES = 0;  // `size` bytes stored as they are
struct snap_field {
  const char *name;
  size_t offset;        // in the image
  size_t size;          // of the image's member: a number of 1, 2 or 4 bytes, or the bytes
  uint8_t width;        // a number's bytes in the file (1, 2 or 4, little-endian), or SNAP_FIELD_BYTES
  uint8_t since_minor;  // first minor version of the module with the field
};
// A number (or an array of bytes) as wide in the file as in the image.
#define SNAP_FIELD(image, field) \
  snap_field { #field, offsetof(image, field), sizeof(image::field), sizeof(image::field), 0 }
// A number stored in `width` bytes (its low bytes; read back zero-extended).
#define SNAP_FIELD_AS(image, field, width) \
  snap_field { #field, offsetof(image, field), sizeof(image::field), width, 0 }
#define SNAP_FIELD_BYTES_OF(image, field) \
  snap_field { #field, offsetof(image, field), sizeof(image::field), SNAP_FIELD_BYTES, 0 }
// A field that modules of an older minor version do not hold.
#define SNAP_FIELD_SINCE(image, field, minor) \
  snap_field { #field, offsetof(image, field), sizeof(image::field), sizeof(image::field), minor }

// Writes every row of the image: 0, or -1 at the first that cannot be written.
int snap_fields_put(snap_module *module, std::span<const snap_field> rows, const void *image);
// Reads the rows a module of version minor holds into the image (the others
// keep what the image held): 0, or -1 with *missing (when not nullptr) naming
// the row the module ends before.
int snap_fields_get(snap_module *module, std::span<const snap_field> rows, void *image,
                    uint8_t minor, const char **missing);

// Plain stream encodings (little-endian). 0 or -1; snap_fput_text returns the
// number of bytes written instead of 0.
int snap_fput_u8(FILE *f, uint8_t value);
int snap_fput_u16(FILE *f, uint16_t value);
int snap_fput_u32(FILE *f, uint32_t value);
int snap_fput_padded(FILE *f, const char *text, uint8_t pad, size_t length);
int snap_fput_bytes(FILE *f, const uint8_t *bytes, size_t count);
int snap_fput_text(FILE *f, const char *text);
int snap_fget_u8(FILE *f, uint8_t *value);
int snap_fget_u16(FILE *f, uint16_t *value);
int snap_fget_u32(FILE *f, uint32_t *value);
int snap_fget_bytes(FILE *f, uint8_t *buf, size_t count);
int snap_fget_text(FILE *f, char **text);
