// Directory listings of disk and tape images: a private read-only drive
// record for a disk image, the walk of its directory chain with a table of
// the sectors visited, the T64 directory, and the text form.
#include "media/listing.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/charset.h"
#include "core/util.h"
#include "media/diskimage.h"
#include "media/t64.h"
#include "media/vdrive.h"
#include "media/zfile.h"

namespace {

// Builds a dir_listing from a disk or tape image and renders it as text. A disk image is opened
// into a temporary drive record, its BAM supplies name, ID and free blocks, and the directory
// chain supplies the entries; the record is closed again before returning. A tape image goes
// through its own entry table instead. Both produce the same linked list, which dirlist_to_text
// prints and dirlist_free releases.
constexpr int LISTING_VERSION_MAJOR = 1;  // the newest image header version listed
constexpr int LISTING_VERSION_MINOR = 2;
constexpr size_t VISITED_INITIAL = 512;   // (track, sector) pairs
constexpr size_t TEXT_INITIAL = 4096;
constexpr int NAME_CHARS = DIRLIST_NAME_SIZE - 1;
constexpr int DISK_ID_CHARS = 5;
constexpr int TAPE_BLOCK_BYTES = 254;
constexpr const char *TAPE_TYPE_TEXT = " PRG ";
constexpr char TYPE_UNCLOSED = '*';
constexpr char TYPE_LOCKED = '<';

// The type names by bits 0 to 2 of the type byte, in PETSCII.
constexpr const char *type_names[8] = {"DEL", "SEQ", "PRG", "USR", "REL", "CBM", "DJJ", "FAB"};

// The directory sectors of the current listing; kept from one listing to the next.
std::vector<std::pair<int, int>> visited;

// Records a sector and returns false when it was already there, which is how read_directory
// notices a chain that loops.
bool visit(int track, int sector) {
  for (const auto &p : visited)
    if (p.first == track && p.second == sector) return false;
  // Capacity starts at 512 pairs and then doubles, so the 513th sector makes it 1024.
  if (visited.size() == visited.capacity())
    visited.reserve(visited.capacity() < VISITED_INITIAL ? VISITED_INITIAL : 2 * visited.capacity());
  visited.emplace_back(track, sector);
  return true;
}

// Opens a disk image read-only into a private drive record (no unit, no
// hooks); nullptr when it cannot be listed.
virtual_drive *dirlist_open_disk_image(const char *file_name) {
  if (file_name == nullptr || *file_name == '\0' || file_read_refusal(file_name)) return nullptr;
  const int fd = zfile_open(file_name, O_RDONLY, 0);
  if (fd < 0) return nullptr;
  // Zeroed because the version fields are read below even when identification fails.
  disk_image_file d{};
  const int type = disk_image_identify(fd, &d) == 0 ? disk_image_drive_type(d.type_code) : -1;
  // Version 1.2 is still listed; 1.3 and 2.0 are refused.
  const bool too_new = d.version_major > LISTING_VERSION_MAJOR ||
                       (d.version_major == LISTING_VERSION_MAJOR && d.version_minor > LISTING_VERSION_MINOR);
  if (type < 0 || too_new || d.is_gcr) {
    zfile_close(fd);
    return nullptr;
  }
  auto *drive = new virtual_drive{};
  // From here the descriptor belongs to the drive record, and close_disk_image releases both.
  drive->image_fd = fd;
  drive->read_only = 1;
  drive->drive_type = type;
  drive->tracks = d.tracks;
  drive->blocks = disk_image_blocks(type, d.tracks);
  drive->error_info = d.error_info;
  drive->plain_image = d.is_d64 | d.is_d71 | d.is_d81;
  drive->is_gcr = 0;
  vdrive_set_geometry(drive, type);
  return drive;
}

void close_disk_image(virtual_drive *drive) {
  zfile_close(drive->image_fd);
  delete drive;
}

void append_entry(dir_listing *listing, dir_entry **last, dir_entry *entry) {
  entry->prev = *last;
  if (*last) (*last)->next = entry;
  else listing->first = entry;
  *last = entry;
}

dir_entry *disk_entry(const uint8_t *raw) {
  auto *e = static_cast<dir_entry *>(mem_calloc(1, sizeof(dir_entry)));
  // Low byte first: 0x05 and 0x01 make 261 blocks.
  e->blocks = raw[DIR_BLOCKS_LOW] | (raw[DIR_BLOCKS_HIGH] << 8);
  // The record comes zeroed and the loop stops one short of the field size, so the name is always
  // terminated.
  for (int i = 0; i < NAME_CHARS && raw[DIR_NAME + i] != DIR_NAME_PAD; i++)
    e->name[i] = static_cast<char>(raw[DIR_NAME + i]);
  const uint8_t type = raw[DIR_TYPE];
  // The flags surround the type name: a closed, unlocked program reads " PRG ", an unclosed,
  // locked one "*PRG<".
  std::snprintf(e->type_text, sizeof e->type_text, "%c%s%c", (type & DIR_TYPE_CLOSED) ? ' ' : TYPE_UNCLOSED,
                type_names[type & DIR_TYPE_MASK], (type & DIR_TYPE_LOCKED) ? TYPE_LOCKED : ' ');
  return e;
}

// Walks the directory chain into the listing: 0, or -1 on a read failure or a loop.
int read_directory(virtual_drive *drive, dir_listing *listing) {
  // The table is shared by all listings, so entries from the previous one must go first or its
  // sectors would look like a loop.
  visited.clear();
  if (visited.capacity() < VISITED_INITIAL) visited.reserve(VISITED_INITIAL);
  dir_entry *last = nullptr;
  uint8_t sector[DISK_SECTOR_SIZE];
  int t = drive->dir_track, s = drive->dir_sector;
  // A link to track 0 ends the chain.
  while (t != 0) {
    if (!visit(t, s)) return -1;
    if (disk_image_read_sector(drive->image_fd, drive->drive_type, sector, t, s, drive->plain_image, 0,
                               drive->unit) != 0)
      return -1;
    for (int i = 0; i < DIR_ENTRIES_PER_SECTOR; i++) {
      const uint8_t *raw = sector + i * DIR_ENTRY_SIZE;
      // A type byte of 0 marks an unused slot, which is skipped without ending the walk.
      if (raw[DIR_TYPE] != 0) append_entry(listing, &last, disk_entry(raw));
    }
    t = sector[DIR_LINK_TRACK];
    s = sector[DIR_LINK_SECTOR];
  }
  return 0;
}

void append_text(char **buf, size_t *used, size_t *room, const char *text, size_t count) {
  *buf = buf_append(*buf, used, room, text, count);
}

void append_text(char **buf, size_t *used, size_t *room, const char *text) {
  append_text(buf, used, room, text, std::strlen(text));
}

}  // namespace

dir_listing *dirlist_new() {
  auto *listing = static_cast<dir_listing *>(mem_calloc(1, sizeof(dir_listing)));
  // -1 means no free count is known; tape listings keep it, and dirlist_to_text then leaves out
  // the last line.
  listing->blocks_free = -1;
  return listing;
}

void dirlist_free(dir_listing *listing) {
  if (listing == nullptr) return;
  for (dir_entry *e = listing->first; e != nullptr;) {
    // The link has to be read before its entry is freed.
    dir_entry *next = e->next;
    std::free(e);
    e = next;
  }
  std::free(listing);
}

dir_listing *dirlist_read_disk_image(const char *file_name) {
  virtual_drive *drive = dirlist_open_disk_image(file_name);
  if (drive == nullptr) return nullptr;
  // Must precede the copies below, which take the name and ID from the BAM buffer.
  if (vdrive_bam_read(drive) != 0) {
    close_disk_image(drive);
    return nullptr;
  }
  dir_listing *listing = dirlist_new();
  std::memcpy(listing->disk_name, drive->bam + drive->name_offset, NAME_CHARS);
  std::memcpy(listing->disk_id, drive->bam + drive->id_offset, DISK_ID_CHARS);
  listing->blocks_free = vdrive_blocks_free(drive);
  // A failure partway discards the entries gathered so far, so callers get a whole listing or
  // nullptr.
  if (read_directory(drive, listing) != 0) {
    dirlist_free(listing);
    listing = nullptr;
  }
  close_disk_image(drive);
  return listing;
}

dir_listing *dirlist_read_tape_image(const char *file_name) {
  if (file_name == nullptr) return nullptr;
  tape_image_file *image = tape_image_open(file_name);
  if (image == nullptr) return nullptr;
  dir_listing *listing = dirlist_new();
  std::memcpy(listing->disk_name, image->header.tape_name, NAME_CHARS);
  dir_entry *last = nullptr;
  for (int i = 0;; i++) {
    const t64_entry *raw = tape_image_entry_at(image, i);
    if (raw == nullptr) break;
    if (raw->entry_type == T64_ENTRY_FREE) continue;
    auto *e = static_cast<dir_entry *>(mem_calloc(1, sizeof(dir_entry)));
    std::memcpy(e->name, raw->file_name, NAME_CHARS);
    std::snprintf(e->type_text, sizeof e->type_text, "%s", TAPE_TYPE_TEXT);
    // Whole 254-byte blocks with the remainder dropped: 0x0801 to 0x1001 is 2048 bytes, giving 8.
    e->blocks = (static_cast<int>(raw->end_address) - static_cast<int>(raw->start_address)) / TAPE_BLOCK_BYTES;
    append_entry(listing, &last, e);
  }
  tape_image_close(image);
  return listing;
}

// Returns a newly allocated string that the caller must free, or nullptr without a listing.
char *dirlist_to_text(const dir_listing *listing) {
  if (listing == nullptr) return nullptr;
  size_t used = 0, room = TEXT_INITIAL;
  char *buf = static_cast<char *>(mem_alloc(room));
  char line[64];
  append_text(&buf, &used, &room, "0 \"");
  append_text(&buf, &used, &room, listing->disk_name, strnlen(listing->disk_name, NAME_CHARS));
  append_text(&buf, &used, &room, "\" ");
  append_text(&buf, &used, &room, listing->disk_id, strnlen(listing->disk_id, DIRLIST_ID_SIZE - 1));
  if (listing->first == nullptr) append_text(&buf, &used, &room, "\n(eMPTY IMAGE.)");
  for (const dir_entry *e = listing->first; e != nullptr; e = e->next) {
    const size_t name_length = strnlen(e->name, NAME_CHARS);
    std::snprintf(line, sizeof line, "\n%-5d \"", e->blocks);
    append_text(&buf, &used, &room, line);
    append_text(&buf, &used, &room, e->name, name_length);
    append_text(&buf, &used, &room, "\" ");
    // Padding follows the closing quote, so the type column lines up whatever the name's length.
    for (size_t i = name_length; i < static_cast<size_t>(NAME_CHARS); i++) append_text(&buf, &used, &room, " ");
    append_text(&buf, &used, &room, e->type_text, strnlen(e->type_text, DIRLIST_TYPE_SIZE - 1));
  }
  if (listing->blocks_free >= 0) {
    std::snprintf(line, sizeof line, "\n%d blocks free.", listing->blocks_free);
    append_text(&buf, &used, &room, line);
  }
  // A count of 2 copies the literal's own terminator too, which the conversion below needs to find
  // the end.
  append_text(&buf, &used, &room, "\n", 2);  // with the terminating zero
  petscii_convert_string(buf, 1);
  return buf;
}
