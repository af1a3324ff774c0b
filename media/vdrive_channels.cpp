// The five bus operations of the virtual drive: opening, reading, writing,
// closing and flushing its 16 channels (files, the directory listing,
// direct-access buffers and the command channel), the file-name parser and
// the directory listing as a BASIC program.
#include <cstdlib>
#include <cstring>

#include "core/util.h"
#include "media/vdrive.h"

namespace {

constexpr int BLOCK_DATA = 2;           // the first data byte of a file block
constexpr int BLOCK_END = DISK_SECTOR_SIZE;
constexpr uint16_t LISTING_LOAD_ADDRESS = 0x0401;
// Both link bytes of a line get this value. BASIC takes a zero link for the end of the program, so
// the placeholder has to be non-zero.
constexpr uint8_t LINE_LINK = 0x01;
constexpr uint8_t REVERSE_ON = 0x12;
constexpr int ID_FIELD_LENGTH = 5;      // the id, a padding byte and the DOS type
constexpr int ENTRY_LINE_LAST = 31;     // blanks run up to here, then the line's end
constexpr int LAST_LINE_BLANKS = 13;
// With 120 pointers each, six side sectors cover 6 * 120 = 720 data blocks. write_side_sectors
// refuses a longer file.
constexpr int SIDE_SECTORS_MAX = 6;     // side sectors of a relative file
// The pointers fill the sector exactly: 16 + 2 * 120 = 256.
constexpr int SIDE_POINTERS = 120;      // data blocks one side sector lists
constexpr int SIDE_NUMBER = 2;
constexpr int SIDE_RECORD_LENGTH = 3;
constexpr int SIDE_LIST = 4;            // the 6 side sectors' places
constexpr int SIDE_DATA = 16;           // the data blocks' places
constexpr int RECORD_LENGTH_MAX = 254;
constexpr int SECONDARY_LOAD = 0;
constexpr int SECONDARY_SAVE = 1;

// Indexed by the low three bits of the type byte, so it needs all eight names. Places 5 to 7 match
// the types that the parser gives for C, J and F.
const char *const file_type_names[] = {"DEL", "SEQ", "PRG", "USR", "REL", "CBM", "DJJ", "FAB"};

virtual_drive *drive_of(void *context) { return static_cast<virtual_drive *>(context); }

// Callers count on zeroed memory: a new entry's first track of 0 means that no block is allocated
// yet, and an empty seen map means that no block has been read.
uint8_t *block_alloc(size_t size) { return static_cast<uint8_t *>(mem_calloc(1, size)); }

// Works on a partly filled channel too, since freeing a null pointer does nothing, and clearing
// the pointers keeps a second call harmless. The position is left alone, so whoever gives the
// channel a new use must set it.
void channel_free(vdrive_channel *c) {
  std::free(c->buffer);
  std::free(c->entry);
  std::free(c->seen);
  c->buffer = nullptr;
  c->entry = nullptr;
  c->seen = nullptr;
  c->mode = CHANNEL_FREE;
}

// The blocks a write channel took: the file's chain along the links written
// so far, up to the channel's own block, which need not be written yet (its
// bytes on the image belong to whatever was there before).
void free_written_blocks(virtual_drive *drive, const vdrive_channel *c);

int read_block(virtual_drive *drive, uint8_t *buffer, int track, int sector) {
  return disk_image_read_sector(drive->image_fd, drive->drive_type, buffer, track, sector,
                                drive->plain_image, drive->is_gcr, drive->unit);
}

int write_block(virtual_drive *drive, const uint8_t *buffer, int track, int sector) {
  return disk_image_write_sector(drive->image_fd, drive->drive_type, buffer, track, sector,
                                 drive->plain_image, drive->is_gcr, drive->unit);
}

// The first block of a file read into a fresh file channel: 0, or 2 (the
// channel is freed again).
int open_for_reading(virtual_drive *drive, vdrive_channel *c, int track, int sector) {
  c->mode = CHANNEL_FILE;
  c->access = ACCESS_READ;
  c->position = BLOCK_DATA;
  c->buffer = block_alloc(DISK_SECTOR_SIZE);
  c->seen = block_alloc(VDRIVE_SEEN_BYTES);
  // The first block is marked as seen before it is read, so that a later link back to it is caught
  // by read_file_byte.
  if (!vdrive_valid_block(drive, track, sector) || !vdrive_block_first_seen(drive, c->seen, track, sector) ||
      read_block(drive, c->buffer, track, sector) != 0) {
    vdrive_set_error(drive, DOS_ILLEGAL_TRACK_OR_SECTOR, track, sector);
    channel_free(c);
    return VDRIVE_FAILED;
  }
  return VDRIVE_OK;
}

// A new directory entry owned by a write channel: the name padded, the type
// byte without the closed bit.
int open_for_writing(virtual_drive *drive, vdrive_channel *c, const char *raw_name, const char *name,
                     int name_length, int type, int access, int record_length) {
  // The refusals for a protected disk and a bad record length come before the directory is
  // touched, so a failed open cannot cost the user the old file.
  if (drive->read_only) {
    vdrive_set_error(drive, DOS_WRITE_PROTECT_ON, 0, 0);
    return VDRIVE_FAILED;
  }
  // A relative file is only whole with its record length.
  if (type == FILE_TYPE_REL && (record_length < 1 || record_length > RECORD_LENGTH_MAX)) {
    vdrive_set_error(drive, DOS_SYNTAX_ERROR, 0, 0);
    return VDRIVE_FAILED;
  }
  const uint8_t *existing = vdrive_dir_find_file(drive, name, name_length);
  if (existing) {
    // A leading '@' asks for replacement: "@:NAME" scratches the old NAME here, before a byte of
    // the new file has arrived. Without it an existing name is an error.
    if (raw_name[0] != '@') {
      vdrive_set_error(drive, DOS_FILE_EXISTS, 0, 0);
      return VDRIVE_FAILED;
    }
    vdrive_dir_remove_entry(drive, existing);
  }
  c->entry = block_alloc(DIR_ENTRY_SIZE);
  // The whole field is padded first and the name laid over it, so a short name keeps its 0xA0
  // tail. vdrive_open has cut the name to 16 characters, which keeps the copy inside the field.
  std::memset(c->entry + DIR_NAME, DIR_NAME_PAD, VDRIVE_FILE_NAME_MAX);
  std::memcpy(c->entry + DIR_NAME, name, static_cast<size_t>(name_length));
  c->entry[DIR_TYPE] = static_cast<uint8_t>(type);
  if (type == FILE_TYPE_REL) c->entry[DIR_RECORD_LENGTH] = static_cast<uint8_t>(record_length);
  c->mode = CHANNEL_FILE;
  c->access = access;
  c->buffer = block_alloc(DISK_SECTOR_SIZE);
  c->position = BLOCK_DATA;
  // No block belongs to the channel yet. vdrive_write_block allocates the first one when it is
  // first called, so opening a file takes no space on the disk.
  c->track = 0;
  c->sector = 0;
  return VDRIVE_OK;
}

int open_command_channel(virtual_drive *drive, const char *name, int length) {
  int status = VDRIVE_OK;
  // The text of the open goes through the same path as bytes sent later. The first byte starts a
  // new command if none is being collected, and vdrive_flush runs the result.
  for (int i = 0; name && i < length; i++)
    status = vdrive_write(drive, static_cast<uint8_t>(name[i]), VDRIVE_COMMAND_CHANNEL);
  // An open without text sets this to 0, which drops a half-collected command: the next byte
  // written starts again at length 0.
  drive->channels[VDRIVE_COMMAND_CHANNEL].access = (name && length > 0) ? 1 : 0;
  return status;
}

int read_file_byte(virtual_drive *drive, vdrive_channel *c, uint8_t *byte) {
  if (c->access != ACCESS_READ) return VDRIVE_FAILED;
  uint8_t *b = c->buffer;
  // The next block is fetched when a byte beyond the current one is asked for, not when the last
  // byte is handed out. A link track of 0 marks the file's last block and is handled below.
  if (b[0] != 0 && c->position >= BLOCK_END) {
    // The link is copied out first, because the read below overwrites the buffer that holds it.
    const int t = b[0], s = b[1];
    // A link out of the image, or back to a block of the file, ends it.
    if (!vdrive_valid_block(drive, t, s) || !vdrive_block_first_seen(drive, c->seen, t, s)) {
      vdrive_set_error(drive, DOS_ILLEGAL_TRACK_OR_SECTOR, t, s);
      vdrive_fail_channel(c);
      c->position = 1;  // this answer is the read error
      *byte = VDRIVE_EOF_BYTE;
      return VDRIVE_READ_ERROR;
    }
    read_block(drive, b, t, s);
    c->position = BLOCK_DATA;
  }
  // In the last block, byte 1 is the index of the last data byte. With 5 there, bytes 2 to 5 are
  // delivered and the next request gets the end of data. An empty file has 1 there and ends at
  // once.
  if (b[0] == 0 && c->position > b[1]) {
    *byte = VDRIVE_EOF_BYTE;
    return VDRIVE_EOF;
  }
  *byte = b[c->position++];
  return VDRIVE_OK;
}

// The side sectors of a relative file whose data blocks are written: they
// list the data blocks, and the entry gets the first of them; 0 or -1
// (status 72 set).
int write_side_sectors(virtual_drive *drive, vdrive_channel *c) {
  uint8_t *e = c->entry;
  // At this point the entry counts data blocks alone, as vdrive_write_block added them up. The
  // side sectors are added at the end of this function.
  const int data_blocks = e[DIR_BLOCKS_LOW] | (e[DIR_BLOCKS_HIGH] << 8);
  // Rounds up: 120 data blocks need (120 + 119) / 120 = 1 side sector, 121 need 2. Closing has
  // written at least one block, so there is at least one side sector.
  const int sides = (data_blocks + SIDE_POINTERS - 1) / SIDE_POINTERS;
  if (sides > SIDE_SECTORS_MAX) {
    vdrive_set_error(drive, DOS_DISK_FULL, 0, 0);
    return -1;
  }
  int side_track[SIDE_SECTORS_MAX], side_sector[SIDE_SECTORS_MAX];
  // The search for space goes on from the file's last data block, and each side sector found is
  // the starting point for the next.
  int t = c->track, s = c->sector;
  // All side sectors are allocated before any is written, because each one lists the places of
  // them all.
  for (int i = 0; i < sides; i++) {
    if (vdrive_alloc_next_block(drive, drive->bam, &t, &s) < 0) {
      // Gives back the side sectors taken so far. The data blocks are freed by close_written_file,
      // which sees the failure.
      for (int j = 0; j < i; j++) bam_free_sector(drive->drive_type, drive->bam, side_track[j], side_sector[j]);
      vdrive_set_error(drive, DOS_DISK_FULL, 0, 0);
      return -1;
    }
    side_track[i] = t;
    side_sector[i] = s;
  }
  uint8_t side[DISK_SECTOR_SIZE], block[DISK_SECTOR_SIZE];
  // t and s walk the data chain across the whole outer loop and are not reset between side
  // sectors, so side sector i starts with data block 120 * i.
  t = e[DIR_FIRST_TRACK];
  s = e[DIR_FIRST_SECTOR];
  for (int i = 0; i < sides; i++) {
    std::memset(side, 0, sizeof side);
    const int last = i + 1 == sides;
    side[0] = last ? 0 : static_cast<uint8_t>(side_track[i + 1]);
    side[SIDE_NUMBER] = static_cast<uint8_t>(i);
    side[SIDE_RECORD_LENGTH] = e[DIR_RECORD_LENGTH];
    for (int j = 0; j < sides; j++) {
      side[SIDE_LIST + 2 * j] = static_cast<uint8_t>(side_track[j]);
      side[SIDE_LIST + 2 * j + 1] = static_cast<uint8_t>(side_sector[j]);
    }
    int n = 0;
    for (; n < SIDE_POINTERS && i * SIDE_POINTERS + n < data_blocks && t != 0; n++) {
      side[SIDE_DATA + 2 * n] = static_cast<uint8_t>(t);
      side[SIDE_DATA + 2 * n + 1] = static_cast<uint8_t>(s);
      if (!vdrive_valid_block(drive, t, s) || read_block(drive, block, t, s) != 0) break;
      t = block[0];
      s = block[1];
    }
    // The last side sector ends like a file block, with link track 0 and the index of its last
    // used byte. For 130 data blocks the second one holds 10 pointers, so the byte is 16 + 20 - 1
    // = 35.
    side[1] = last ? static_cast<uint8_t>(SIDE_DATA + 2 * n - 1) : static_cast<uint8_t>(side_sector[i + 1]);
    write_block(drive, side, side_track[i], side_sector[i]);
  }
  e[DIR_SIDE_TRACK] = static_cast<uint8_t>(side_track[0]);
  e[DIR_SIDE_SECTOR] = static_cast<uint8_t>(side_sector[0]);
  // The directory shows the side sectors as part of the file's size: 130 data blocks and 2 side
  // sectors give 132.
  const int blocks = data_blocks + sides;
  e[DIR_BLOCKS_LOW] = static_cast<uint8_t>(blocks & 0xFF);
  e[DIR_BLOCKS_HIGH] = static_cast<uint8_t>((blocks >> 8) & 0xFF);
  return 0;
}

int close_written_file(virtual_drive *drive, vdrive_channel *c) {
  if (drive->read_only) {
    vdrive_set_error(drive, DOS_WRITE_PROTECT_ON, 0, 0);
    return VDRIVE_FAILED;
  }
  // A file that does not reach the directory gives back every block it took.
  if (vdrive_write_block(drive, c, c->position - 1) < 0 ||
      ((c->entry[DIR_TYPE] & DIR_TYPE_MASK) == FILE_TYPE_REL && write_side_sectors(drive, c) < 0)) {
    // Must come before channel_free, because the walk starts from the entry and ends at the block
    // that the channel holds.
    free_written_blocks(drive, c);
    channel_free(c);
    return VDRIVE_FAILED;
  }
  // A length of -1 searches for a free entry. When one is found, dir_buffer, dir_slot and the
  // current directory block tell where it lies, and the copy below relies on them.
  vdrive_dir_find_first(drive, nullptr, -1, 0);
  if (vdrive_dir_find_next(drive) == nullptr) {
    free_written_blocks(drive, c);
    // The side sectors are a chain of their own, which the data chain does not reach. For other
    // file types the side track is 0 and nothing happens.
    vdrive_free_chain(drive, c->entry[DIR_SIDE_TRACK], c->entry[DIR_SIDE_SECTOR]);
    channel_free(c);
    vdrive_set_error(drive, DOS_DISK_FULL, 0, 0);
    return VDRIVE_FAILED;
  }
  c->entry[DIR_TYPE] |= DIR_TYPE_CLOSED;
  // Copying starts at the type byte, since bytes 0 and 1 of a sector's first entry are the link to
  // the next directory sector. Overwriting them would cut off the rest of the directory.
  std::memcpy(drive->dir_buffer + drive->dir_slot * DIR_ENTRY_SIZE + DIR_TYPE, c->entry + DIR_TYPE,
              DIR_ENTRY_SIZE - DIR_TYPE);
  write_block(drive, drive->dir_buffer, drive->dir_cur_track, drive->dir_cur_sector);
  // Until now the file's blocks were marked used in the drive's copy of the BAM alone. This puts
  // them on the image.
  vdrive_bam_write(drive);
  channel_free(c);
  return VDRIVE_OK;
}

// Copies n bytes of a name or id field, 0xA0 shown as a blank.
uint8_t *put_field(uint8_t *out, const uint8_t *field, int n) {
  for (int i = 0; i < n; i++) *out++ = field[i] == DIR_NAME_PAD ? ' ' : field[i];
  return out;
}

uint8_t *put_line_start(uint8_t *out, int number) {
  *out++ = LINE_LINK;
  *out++ = LINE_LINK;
  *out++ = static_cast<uint8_t>(number & 0xFF);
  *out++ = static_cast<uint8_t>((number >> 8) & 0xFF);
  return out;
}

// Each line comes to 32 bytes: blanks up to index 30, then the zero. The limit check in
// vdrive_build_listing relies on this fixed size.
uint8_t *put_entry_line(uint8_t *line, const uint8_t *e) {
  const int blocks = e[DIR_BLOCKS_LOW] | (e[DIR_BLOCKS_HIGH] << 8);
  uint8_t *out = put_line_start(line, blocks);
  // BASIC prints the block count as a line number without padding, so fewer digits get more blanks
  // and the names line up for counts of up to three digits.
  const int blanks = blocks <= 9 ? 3 : blocks <= 99 ? 2 : 1;
  for (int i = 0; i < blanks; i++) *out++ = ' ';
  *out++ = '"';
  uint8_t *name = out;
  out = put_field(out, e + DIR_NAME, VDRIVE_FILE_NAME_MAX);
  *out++ = ' ';
  int length = 0;
  while (length < VDRIVE_FILE_NAME_MAX && e[DIR_NAME + length] != DIR_NAME_PAD) length++;
  // The closing quote goes right behind the name, over the first padding blank. A name of 16
  // characters has no padding, and the quote then replaces the blank put after the field.
  name[length] = '"';
  *out++ = (e[DIR_TYPE] & DIR_TYPE_CLOSED) ? ' ' : '*';
  std::memcpy(out, file_type_names[e[DIR_TYPE] & DIR_TYPE_MASK], 3);
  out += 3;
  *out++ = (e[DIR_TYPE] & DIR_TYPE_LOCKED) ? '<' : ' ';
  while (out - line < ENTRY_LINE_LAST) *out++ = ' ';
  *out++ = 0;
  return out;
}

void free_written_blocks(virtual_drive *drive, const vdrive_channel *c) {
  int t = c->entry[DIR_FIRST_TRACK], s = c->entry[DIR_FIRST_SECTOR];
  uint8_t block[DISK_SECTOR_SIZE];
  // A block already free ends it, so a chain that links back cannot loop.
  while (t != 0 && vdrive_valid_block(drive, t, s) && bam_free_sector(drive->drive_type, drive->bam, t, s)) {
    // The block is already free in the BAM at this point. The channel's own block ends the walk
    // without being read, as its link on the image is not this file's.
    if ((t == c->track && s == c->sector) || read_block(drive, block, t, s) != 0) return;
    t = block[0];
    s = block[1];
  }
}

}  // namespace

void vdrive_fail_channel(vdrive_channel *c) {
  channel_free(c);
  c->mode = CHANNEL_FAILED;
  // Position 0 means that the read error is still to be delivered. vdrive_read sets it to 1 once
  // it has answered with it.
  c->position = 0;
}

void vdrive_abandon_file(virtual_drive *drive, vdrive_channel *c) {
  if (c->mode != CHANNEL_FILE || c->access == ACCESS_READ) return;
  // The blocks are found through the channel's entry, which vdrive_fail_channel frees, so this
  // order matters.
  free_written_blocks(drive, c);
  vdrive_fail_channel(c);
}

int vdrive_parse_name(const char *text, int length, char *name_out, int *name_length, int *access,
                      int *type, int *record_length) {
  // "0:NAME,S,W" gives the name NAME, type SEQ and write access. The access is changed just by R,
  // W or A, so the caller's default stands otherwise, while the type becomes 0 when none is given.
  if (text == nullptr || length <= 0 || *text == '\0') return VDRIVE_FAILED;
  const char *end = text + length;
  const char *p = static_cast<const char *>(std::memchr(text, ':', static_cast<size_t>(length)));
  // The name starts after the first ':', which skips a drive number, '@' or '$'. Without a colon,
  // a text starting with '$' has an empty name, and other texts are a name from their first byte.
  if (p)
    p++;
  else if (*text == '$')
    p = end;
  else
    p = text;
  const char *name = p;
  while (p < end && *p != ',') p++;
  const int n = static_cast<int>(p - name);
  std::memcpy(name_out, name, static_cast<size_t>(n));
  name_out[n] = '\0';
  *name_length = n;
  *type = 0;
  while (p < end && *p == ',') {
    p++;
    if (p == end) return VDRIVE_FAILED;
    // The first letter alone decides. The rest up to the next comma is skipped, so ",SEQ" means
    // the same as ",S".
    switch (*p) {
      case 'S': *type = FILE_TYPE_SEQ; break;
      case 'P': *type = FILE_TYPE_PRG; break;
      case 'U': *type = FILE_TYPE_USR; break;
      case 'L':
        *type = FILE_TYPE_REL;
        if (p + 2 < end && p[1] == ',') {
          // The length is a byte of its own and may itself be a comma.
          if (record_length) *record_length = static_cast<uint8_t>(p[2]);
          // Steps past the L, its comma and the length byte. Otherwise a length of 44, the code of
          // a comma, would be taken for the start of another option.
          p += 3;
        }
        break;
      case 'C': *type = 5; break;
      case 'J': *type = 6; break;
      case 'F': *type = 7; break;
      case 'R': *access = ACCESS_READ; break;
      case 'W': *access = ACCESS_WRITE; break;
      case 'A':
        // Append needs the type named before it: ",S,A" is accepted, ",A,S" is not.
        if (*type != FILE_TYPE_SEQ) return VDRIVE_FAILED;
        *access = ACCESS_APPEND;
        break;
      default:
        return VDRIVE_FAILED;
    }
    while (p < end && *p != ',') p++;
  }
  return VDRIVE_OK;
}

int vdrive_open(void *context, const char *name, int length, unsigned secondary) {
  virtual_drive *drive = drive_of(context);
  const int ch = static_cast<int>(secondary & 0x0F);
  vdrive_channel *c = &drive->channels[ch];
  if (ch != VDRIVE_COMMAND_CHANNEL && (name == nullptr || length <= 0 || *name == '\0'))
    return VDRIVE_NO_NAME;
  // A '#' buffer can be opened without a disk, since it is just memory.
  if (ch != VDRIVE_COMMAND_CHANNEL && drive->image_fd < 0 && name[0] != '#') {
    vdrive_set_error(drive, DOS_DRIVE_NOT_READY, 18, 0);
    log_info(vdrive_log(), "Drive not ready.");
    return VDRIVE_FAILED;
  }
  // The command channel leaves before the status is reset below, so opening channel 15 to read an
  // error does not wipe it out.
  if (ch == VDRIVE_COMMAND_CHANNEL) return open_command_channel(drive, name, length);

  vdrive_set_error(drive, DOS_OK, 0, 0);
  // A channel that has failed also counts as in use until it is closed.
  if (c->mode != CHANNEL_FREE) {
    vdrive_set_error(drive, DOS_NO_CHANNEL, 0, 0);
    return VDRIVE_FAILED;
  }
  char parsed[VDRIVE_COMMAND_SIZE];
  int parsed_length = 0, type = 0, record_length = 0;
  // Secondary address 1 is the one SAVE uses, so it writes by default. An R, W or A in the name
  // overrides this.
  int access = ch == SECONDARY_SAVE ? ACCESS_WRITE : ACCESS_READ;
  if (vdrive_parse_name(name, length, parsed, &parsed_length, &access, &type, &record_length) != 0)
    return VDRIVE_FAILED;
  if (parsed_length > VDRIVE_FILE_NAME_MAX) parsed_length = VDRIVE_FILE_NAME_MAX;
  parsed[parsed_length] = '\0';

  if (name[0] == '#') {
    c->mode = CHANNEL_BUFFER;
    c->buffer = block_alloc(DISK_SECTOR_SIZE);
    c->position = 0;
    return VDRIVE_OK;
  }
  if (name[0] == '$') {
    // Just channel 0 gets the directory as a BASIC program. On the others the directory track's
    // blocks are read raw, as a file that starts at sector 0.
    if (ch != SECONDARY_LOAD) return open_for_reading(drive, c, drive->dir_track, 0);
    c->mode = CHANNEL_LISTING;
    c->buffer = block_alloc(VDRIVE_LISTING_SIZE);
    // The whole listing is built at open, so later changes to the directory do not show in it.
    const int n = vdrive_build_listing(drive, parsed, parsed_length, type, c->buffer);
    if (n < 0) {
      channel_free(c);
      vdrive_set_error(drive, DOS_FILE_NOT_FOUND, 0, 0);
      return VDRIVE_FAILED;
    }
    c->length = n;
    c->position = 0;
    return VDRIVE_OK;
  }
  // Channels 0 and 1, used by LOAD and SAVE, default to PRG, the rest to SEQ. The type matters for
  // new files; the search for a file to read takes any type.
  if (type == 0) type = ch <= SECONDARY_SAVE ? FILE_TYPE_PRG : FILE_TYPE_SEQ;
  if (access != ACCESS_READ)
    return open_for_writing(drive, c, name, parsed, parsed_length, type, access, record_length);

  const uint8_t *e = vdrive_dir_find_file(drive, parsed, parsed_length);
  if (e == nullptr) {
    vdrive_set_error(drive, DOS_FILE_NOT_FOUND, 0, 0);
    return VDRIVE_FAILED;
  }
  if ((e[DIR_TYPE] & DIR_TYPE_MASK) == FILE_TYPE_REL) return VDRIVE_FAILED;
  return open_for_reading(drive, c, e[DIR_FIRST_TRACK], e[DIR_FIRST_SECTOR]);
}

int vdrive_read(void *context, uint8_t *byte, unsigned secondary) {
  virtual_drive *drive = drive_of(context);
  vdrive_channel *c = &drive->channels[secondary & 0x0F];
  switch (c->mode) {
    case CHANNEL_LISTING:
      if (c->position < c->length) {
        *byte = c->buffer[c->position++];
        return VDRIVE_OK;
      }
      *byte = VDRIVE_EOF_BYTE;
      return VDRIVE_EOF;
    case CHANNEL_FILE:
      return read_file_byte(drive, c, byte);
    case CHANNEL_BUFFER:
      if (c->position < DISK_SECTOR_SIZE) {
        *byte = c->buffer[c->position++];
        return VDRIVE_OK;
      }
      *byte = VDRIVE_EOF_BYTE;
      return VDRIVE_EOF;
    case CHANNEL_FAILED:
      *byte = VDRIVE_EOF_BYTE;
      if (c->position != 0) return VDRIVE_EOF;
      c->position = 1;
      return VDRIVE_READ_ERROR;
    case CHANNEL_COMMAND:
      // The length here is the index of the last character, not a count, hence <= where the
      // listing has <.
      if (c->position <= c->length) {
        *byte = c->buffer[c->position++];
        return VDRIVE_OK;
      }
      // Once the text has been read to its end, the error counts as delivered and the status goes
      // back to OK.
      vdrive_set_error(drive, DOS_OK, 0, 0);
      *byte = VDRIVE_EOF_BYTE;
      return VDRIVE_EOF;
    default:
      vdrive_set_error(drive, DOS_FILE_NOT_OPEN, 0, 0);
      return VDRIVE_FAILED;
  }
}

int vdrive_write(void *context, uint8_t byte, unsigned secondary) {
  virtual_drive *drive = drive_of(context);
  const int ch = static_cast<int>(secondary & 0x0F);
  vdrive_channel *c = &drive->channels[ch];
  // The command channel is exempt, so that commands still reach a drive with a protected disk.
  if (drive->read_only && ch != VDRIVE_COMMAND_CHANNEL) {
    vdrive_set_error(drive, DOS_WRITE_PROTECT_ON, 0, 0);
    return VDRIVE_FAILED;
  }
  switch (c->mode) {
    case CHANNEL_LISTING:
      vdrive_set_error(drive, DOS_WRITE_FILE_OPEN, 0, 0);
      return VDRIVE_FAILED;
    case CHANNEL_FILE:
      if (c->access == ACCESS_READ) return VDRIVE_FAILED;
      // A full block is written when one more byte arrives, not when it fills up. A file of 254
      // bytes therefore closes as a single last block, and 255 bytes take two.
      if (c->position >= BLOCK_END) {
        if (vdrive_write_block(drive, c, VDRIVE_MORE_BLOCKS) < 0) {
          // The disk is full: the file is given up, and its blocks are free again.
          vdrive_abandon_file(drive, c);
          return VDRIVE_FAILED;
        }
        c->position = BLOCK_DATA;
      }
      c->buffer[c->position++] = byte;
      return VDRIVE_OK;
    case CHANNEL_FAILED:
      return VDRIVE_FAILED;
    case CHANNEL_BUFFER:
      if (c->position >= DISK_SECTOR_SIZE) return VDRIVE_FAILED;
      c->buffer[c->position++] = byte;
      return VDRIVE_OK;
    case CHANNEL_COMMAND:
      // The first byte after a finished command starts a new one. vdrive_flush resets access to 0
      // when it has run the command.
      if (c->access == 0) {
        drive->command_length = 0;
        c->access = 1;
      }
      if (drive->command_length >= VDRIVE_COMMAND_SIZE) return VDRIVE_FAILED;
      drive->command[drive->command_length++] = byte;
      return VDRIVE_OK;
    default:
      vdrive_set_error(drive, DOS_FILE_NOT_OPEN, 0, 0);
      return VDRIVE_FAILED;
  }
}

int vdrive_close(void *context, unsigned secondary) {
  virtual_drive *drive = drive_of(context);
  const int ch = static_cast<int>(secondary & 0x0F);
  vdrive_channel *c = &drive->channels[ch];
  switch (c->mode) {
    case CHANNEL_FREE:
      return VDRIVE_OK;
    case CHANNEL_LISTING:
    case CHANNEL_BUFFER:
      channel_free(c);
      return VDRIVE_OK;
    case CHANNEL_FAILED:
      channel_free(c);
      // This is how a writer learns that its file was given up, even if it ignored the failed
      // writes.
      return VDRIVE_FAILED;
    case CHANNEL_FILE:
      if (c->access == ACCESS_READ) {
        channel_free(c);
        return VDRIVE_OK;
      }
      return close_written_file(drive, c);
    case CHANNEL_COMMAND:
      vdrive_set_error(drive, DOS_OK, 0, 0);
      // Closing channel 15 closes the other channels too, and files being written enter the
      // directory that way. The command channel itself stays open.
      vdrive_close_all(drive);
      return VDRIVE_OK;
    default:
      return VDRIVE_OK;
  }
}

void vdrive_flush(void *context, unsigned secondary) {
  virtual_drive *drive = drive_of(context);
  if ((secondary & 0x0F) != VDRIVE_COMMAND_CHANNEL) return;
  vdrive_channel *c = &drive->channels[VDRIVE_COMMAND_CHANNEL];
  // Without collected bytes there is nothing to run, so a flush after merely reading the status
  // does not disturb it.
  if (c->access == 0 || drive->command_length == 0) return;
  const int result = vdrive_exec_dos_command(drive, drive->command, drive->command_length);
  drive->command_length = 0;
  c->access = 0;
  if (result == 0) vdrive_set_error(drive, DOS_OK, 0, 0);
}

int vdrive_build_listing(virtual_drive *drive, const char *pattern, int length, int type,
                         uint8_t *buffer) {
  // vdrive_open passes a name that is already parsed, but a leading '$' and ':' are accepted as
  // well. What is then empty becomes "*", so a plain "$" lists every file.
  if (length > 0 && *pattern == '$') {
    pattern++;
    length--;
  }
  if (length > 0 && *pattern == ':') {
    pattern++;
    length--;
  }
  if (length <= 0) {
    pattern = "*";
    length = 1;
  }
  uint8_t *out = buffer;
  *out++ = LISTING_LOAD_ADDRESS & 0xFF;
  *out++ = LISTING_LOAD_ADDRESS >> 8;
  out = put_line_start(out, 0);
  *out++ = REVERSE_ON;
  *out++ = '"';
  out = put_field(out, drive->bam + drive->name_offset, VDRIVE_FILE_NAME_MAX);
  *out++ = '"';
  *out++ = ' ';
  out = put_field(out, drive->bam + drive->id_offset, ID_FIELD_LENGTH);
  *out++ = 0;
  // The type narrows the listing: "$:*,P" shows PRG files, and 0 shows all types.
  vdrive_dir_find_first(drive, reinterpret_cast<const uint8_t *>(pattern), length, type);
  while (const uint8_t *e = vdrive_dir_find_next(drive)) {
    // The header, each entry and the closing line take 32 bytes each. An entry added at the limit
    // ends at 10175 + 32 = 10207, and the closing line at 10239, still inside the buffer of 10240.
    if (out - buffer > VDRIVE_LISTING_LIMIT) {
      log_err(vdrive_log(), "Directory too long: giving up.");
      return -1;
    }
    out = put_entry_line(out, e);
  }
  // The free count is the line number, so that LIST prints it in front of the text.
  out = put_line_start(out, vdrive_blocks_free(drive));
  std::memcpy(out, "BLOCKS FREE.", 12);
  out += 12;
  // The three zeros after the blanks are the end of this line and a zero link, which ends the
  // program.
  for (int i = 0; i < LAST_LINE_BLANKS; i++) *out++ = ' ';
  *out++ = 0;
  *out++ = 0;
  *out++ = 0;
  return static_cast<int>(out - buffer);
}

int vdrive_write_block(virtual_drive *drive, vdrive_channel *c, int last) {
  uint8_t *e = c->entry;
  if (e[DIR_FIRST_TRACK] == 0) {
    int t = 0, s = 0;
    if (vdrive_alloc_first_block(drive, drive->bam, &t, &s) < 0) {
      vdrive_set_error(drive, DOS_DISK_FULL, 0, 0);
      return -1;
    }
    c->track = t;
    c->sector = s;
    e[DIR_FIRST_TRACK] = static_cast<uint8_t>(t);
    e[DIR_FIRST_SECTOR] = static_cast<uint8_t>(s);
  }
  if (last == VDRIVE_MORE_BLOCKS) {
    int t = c->track, s = c->sector;
    // The next block has to be known before this one is written, as its place is the link in bytes
    // 0 and 1. If none is free, the current block stays unwritten and the caller gives the file
    // up.
    if (vdrive_alloc_next_block(drive, drive->bam, &t, &s) < 0) {
      vdrive_set_error(drive, DOS_DISK_FULL, 0, 0);
      return -1;
    }
    c->buffer[0] = static_cast<uint8_t>(t);
    c->buffer[1] = static_cast<uint8_t>(s);
    write_block(drive, c->buffer, c->track, c->sector);
    // The channel now owns a block that is allocated but not yet written, which is why
    // free_written_blocks must not follow its link.
    c->track = t;
    c->sector = s;
  } else {
    c->buffer[0] = 0;
    c->buffer[1] = static_cast<uint8_t>(last);
    write_block(drive, c->buffer, c->track, c->sector);
  }
  // The count is kept in the entry as two bytes, low first: after 255 comes 256, stored as 0 and
  // 1.
  const int blocks = (e[DIR_BLOCKS_LOW] | (e[DIR_BLOCKS_HIGH] << 8)) + 1;
  e[DIR_BLOCKS_LOW] = static_cast<uint8_t>(blocks & 0xFF);
  e[DIR_BLOCKS_HIGH] = static_cast<uint8_t>((blocks >> 8) & 0xFF);
  return 0;
}
