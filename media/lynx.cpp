// Lynx archives: reading the text directory from the archive in memory, and
// converting the archive into a K4M disk image by saving its files through a
// virtual drive of its own (not on the bus). Every field is read within the
// archive's bytes; a malformed directory is refused before anything is
// written.
#include "media/lynx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "core/log.h"
#include "core/util.h"
#include "media/vdrive.h"
#include "media/zfile.h"

namespace {

constexpr uint8_t LOAD_LOW = 0x01;   // the loader's load address, $0801
constexpr uint8_t LOAD_HIGH = 0x08;
constexpr int LOADER_END_ZEROS = 3;  // line link 0 and the end of the last line
constexpr uint8_t CR = 0x0d;
constexpr int LYNX_LINE_MAX = 254;        // a directory line longer than this is not Lynx
constexpr long FIELD_MAX = 65535;
constexpr int LAST_INDEX_MIN = 1;    // the last byte's index in its block: 1 (empty) ...
constexpr int LAST_INDEX_MAX = 255;  // ... to 255 (a full block)
constexpr uint8_t NAME_PAD = 0xA0;

constexpr const char *IMAGE_NAME = "lynximage";
constexpr const char *IMAGE_ID = "00";
constexpr int IMAGE_TRACKS = 35;
constexpr int WRITE_CHANNEL = 1;
// A file is saved under this name and then given its own: no archive name
// can hold a CR, so the placeholder never meets an entry of the archive.
constexpr char PLACEHOLDER[] = "\r";

struct type_row {
  char letter;
  int type;
};

constexpr type_row type_table[] = {
    {'D', FILE_TYPE_DEL}, {'S', FILE_TYPE_SEQ}, {'P', FILE_TYPE_PRG},
    {'U', FILE_TYPE_USR}, {'R', FILE_TYPE_REL},
};

// A cursor over the archive's bytes.
struct reader {
  const uint8_t *data;
  size_t size;
  size_t at;
};

// The next line (without its CR) in *line and *length; false at the end of
// the data or for a line longer than LYNX_LINE_MAX.
bool next_line(reader *r, const uint8_t **line, int *length) {
  const size_t start = r->at;
  while (r->at < r->size && r->data[r->at] != CR) {
    if (r->at - start >= static_cast<size_t>(LYNX_LINE_MAX)) return false;
    r->at++;
  }
  if (r->at >= r->size) return false;
  *line = r->data + start;
  *length = static_cast<int>(r->at - start);
  r->at++;
  return true;
}

// A line that starts (after blanks) with a decimal number; the rest of the
// line is ignored. false without a digit or beyond FIELD_MAX.
bool number_line(reader *r, long *value) {
  const uint8_t *line;
  int length;
  if (!next_line(r, &line, &length)) return false;
  int i = 0;
  while (i < length && line[i] == ' ') i++;
  if (i == length || line[i] < '0' || line[i] > '9') return false;
  long v = 0;
  for (; i < length && line[i] >= '0' && line[i] <= '9'; i++) {
    v = v * 10 + (line[i] - '0');
    if (v > FIELD_MAX) return false;
  }
  *value = v;
  return true;
}

bool type_line(reader *r, int *type) {
  const uint8_t *line;
  int length;
  if (!next_line(r, &line, &length) || length < 1) return false;
  for (const type_row &t : type_table)
    if (line[0] == t.letter) {
      *type = t.type;
      return true;
    }
  return false;
}

bool name_line(reader *r, lynx_entry *e) {
  const uint8_t *line;
  int length;
  if (!next_line(r, &line, &length)) return false;
  while (length > 0 && line[length - 1] == NAME_PAD) length--;
  if (length < 1 || length > LYNX_NAME_MAX) return false;
  std::memcpy(e->name, line, static_cast<size_t>(length));
  e->name_length = length;
  return true;
}

// Logs why the directory is refused; -1.
int refuse(const char *what) {
  log_err(zfile_log(), "Lynx archive: %s.", what);
  return -1;
}

// The archive's bytes, or false (logged) when it cannot be read or is too large.
bool read_archive(const char *name, std::vector<uint8_t> *bytes) {
  struct stat st;
  if (stat(name, &st) != 0 || st.st_size < 0 || static_cast<size_t>(st.st_size) > LYNX_MAX_SIZE) {
    log_err(zfile_log(), "Lynx archive `%s' cannot be read or is too large.", name);
    return false;
  }
  bytes->resize(static_cast<size_t>(st.st_size));
  if (file_read_all(name, bytes->data(), bytes->size()) != 0) {
    log_err(zfile_log(), "Cannot read lynx archive `%s'.", name);
    return false;
  }
  return true;
}

// A 35-track K4M image of zero bytes.
int write_blank_image(const char *image_name) {
  const int blocks = disk_image_blocks(DISK_DRIVE_1541, IMAGE_TRACKS);
  std::vector<uint8_t> image(DISK_HEADER_SIZE + static_cast<size_t>(blocks) * DISK_SECTOR_SIZE);
  std::memcpy(image.data(), K4M_MAGIC, sizeof K4M_MAGIC);
  image[K4M_VERSION_MAJOR] = 1;
  image[K4M_VERSION_MINOR] = 2;
  image[K4M_TYPE_CODE] = DISK_TYPE_CODE_1541;
  image[K4M_TRACKS] = IMAGE_TRACKS;
  return file_write_all(image_name, image.data(), image.size());
}

// Saves one file; false (logged) when the drive refuses it.
bool save_entry(virtual_drive *drive, const lynx_entry &e, const uint8_t *data) {
  if (vdrive_open(drive, PLACEHOLDER, 1, WRITE_CHANNEL) != VDRIVE_OK) return false;
  for (size_t i = 0; i < e.size; i++)
    if (vdrive_write(drive, data[e.offset + i], WRITE_CHANNEL) != VDRIVE_OK) {
      vdrive_close(drive, WRITE_CHANNEL);
      return false;
    }
  if (vdrive_close(drive, WRITE_CHANNEL) != VDRIVE_OK) return false;
  // The new entry gets the file's own name and type.
  if (vdrive_dir_find_file(drive, PLACEHOLDER, 1) == nullptr) return false;
  uint8_t *entry = drive->dir_buffer + drive->dir_slot * DIR_ENTRY_SIZE;
  std::memset(entry + DIR_NAME, DIR_NAME_PAD, VDRIVE_FILE_NAME_MAX);
  std::memcpy(entry + DIR_NAME, e.name, static_cast<size_t>(e.name_length));
  entry[DIR_TYPE] = static_cast<uint8_t>(DIR_TYPE_CLOSED | e.type);
  return disk_image_write_sector(drive->image_fd, drive->drive_type, drive->dir_buffer,
                                 drive->dir_cur_track, drive->dir_cur_sector, drive->plain_image,
                                 drive->is_gcr, drive->unit) == 0;
}

// Formats the image open on fd and saves the files into it: 0 or -1.
int fill_image(virtual_drive *drive, int fd, const char *image_name, const lynx_directory &dir,
               const uint8_t *data) {
  disk_image_file d;
  if (disk_image_identify(fd, &d) != 0) return -1;
  vdrive_bind_image(drive, fd, image_name, d, 0);
  vdrive_set_geometry(drive, drive->drive_type);
  if (vdrive_new_disk(drive, IMAGE_NAME, IMAGE_ID) != DOS_OK) {
    log_err(zfile_log(), "Cannot format the disk image `%s'.", image_name);
    return -1;
  }
  for (int i = 0; i < dir.count; i++) {
    const lynx_entry &e = dir.entries[i];
    if (e.type == FILE_TYPE_REL) {
      log_warn(zfile_log(), "Lynx archive: relative file %d left out.", i + 1);
      continue;
    }
    if (!save_entry(drive, e, data)) {
      log_err(zfile_log(), "Lynx archive: file %d does not fit on the disk image.", i + 1);
      return -1;
    }
  }
  return 0;
}

}  // namespace

int lynx_parse(const uint8_t *data, size_t size, lynx_directory *out) {
  out->directory_blocks = 0;
  out->count = 0;
  reader r = {.data = data, .size = size, .at = 0};
  if (size < 2 || data[0] != LOAD_LOW || data[1] != LOAD_HIGH) return refuse("no loader");
  r.at = 2;
  for (int zeros = 0; zeros < LOADER_END_ZEROS; r.at++) {
    if (r.at >= size) return refuse("the loader does not end");
    zeros = data[r.at] == 0 ? zeros + 1 : 0;
  }
  if (r.at >= size || data[r.at] != CR) return refuse("no directory behind the loader");
  r.at++;
  long blocks = 0, files = 0;
  if (!number_line(&r, &blocks) || blocks < 1) return refuse("bad directory size");
  if (!number_line(&r, &files) || files < 1 || files > LYNX_MAX_FILES)
    return refuse("bad number of files");
  size_t offset = static_cast<size_t>(blocks) * LYNX_BLOCK_DATA;
  for (int i = 0; i < files; i++) {
    lynx_entry &e = out->entries[i];
    e = lynx_entry{};
    long file_blocks = 0, last = 0, record_length = 0;
    if (!name_line(&r, &e) || !number_line(&r, &file_blocks) || file_blocks < 1 ||
        !type_line(&r, &e.type))
      return refuse("bad directory entry");
    if (e.type == FILE_TYPE_REL && !number_line(&r, &record_length))
      return refuse("bad record length");
    if (!number_line(&r, &last) || last < LAST_INDEX_MIN || last > LAST_INDEX_MAX)
      return refuse("bad last block");
    e.blocks = static_cast<int>(file_blocks);
    e.record_length = static_cast<int>(record_length);
    e.offset = offset;
    e.size = static_cast<size_t>(file_blocks - 1) * LYNX_BLOCK_DATA + static_cast<size_t>(last - 1);
    if (e.offset > size || e.size > size - e.offset) return refuse("a file is cut short");
    offset += static_cast<size_t>(file_blocks) * LYNX_BLOCK_DATA;
  }
  if (r.at > static_cast<size_t>(blocks) * LYNX_BLOCK_DATA)
    return refuse("the directory runs into the files");
  out->directory_blocks = static_cast<int>(blocks);
  out->count = static_cast<int>(files);
  return 0;
}

int lynx_convert(const char *archive_name, const char *image_name) {
  std::vector<uint8_t> bytes;
  if (!read_archive(archive_name, &bytes)) return -1;
  auto dir = std::make_unique<lynx_directory>();
  if (lynx_parse(bytes.data(), bytes.size(), dir.get()) != 0) {
    log_err(zfile_log(), "`%s' is not a lynx archive that can be converted.", archive_name);
    return -1;
  }
  if (write_blank_image(image_name) != 0) {
    log_err(zfile_log(), "Cannot write the disk image `%s'.", image_name);
    return -1;
  }
  const int fd = open(image_name, O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    log_err(zfile_log(), "Cannot open the disk image `%s': %s.", image_name, std::strerror(errno));
    return -1;
  }
  auto drive = std::make_unique<virtual_drive>();
  vdrive_init_record(drive.get(), 0, VDRIVE_MODE_IMAGE_1541);
  const int rc = fill_image(drive.get(), fd, image_name, *dir, bytes.data());
  // The descriptor is the converter's own, not one of the compressed-file layer.
  drive->image_fd = -1;
  close(fd);
  vdrive_release(drive.get());
  if (rc == 0)
    log_info(zfile_log(), "Lynx archive `%s' converted: %d files.", archive_name, dir->count);
  return rc;
}
