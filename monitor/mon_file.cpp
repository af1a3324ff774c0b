// Host files of the monitor: loading and saving memory, the command files
// (recording the lines typed, playing a file of lines back), whole-machine
// snapshots and the host's working directory.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "c64/c64.h"
#include "c64/c64rom.h"
#include "core/util.h"
#include "monitor/mon_commands.h"
#include "monitor/mon_core.h"

namespace {

constexpr int BASIC_LOAD_LOW = 0x01;  // a load address with this low byte goes to the BASIC start
constexpr int NO_RANGE = -1;

struct recording_state {
  FILE *file;
  char *name;
};
recording_state recording = {};

struct playback_state {
  int requested;
  char *name;
};
playback_state playback = {};

// RAII close of a stream opened here.
struct file_closer {
  FILE *f;
  ~file_closer() {
    if (f) std::fclose(f);
  }
};

void end_recording() {
  if (recording.file) std::fclose(recording.file);
  recording.file = nullptr;
  str_assign(&recording.name, nullptr);
}

}  // namespace

void mon_load_file(const char *name, mon_addr address, int raw) {
  file_closer in{std::fopen(name, "rb")};
  if (!in.f) {
    std::fprintf(stderr, "%s: %s\n", name, std::strerror(errno));
    mon_out("Loading failed.\n");
    return;
  }
  int load_address = -1;
  if (!raw) {
    const int low = std::fgetc(in.f);
    const int high = std::fgetc(in.f);
    // A file too short to hold its load address has nothing to load.
    if (low == EOF || high == EOF) {
      mon_out("Loading failed.\n");
      return;
    }
    load_address = low | (high << 8);
  }
  int space;
  uint16_t target;
  if (address != MON_ADDR_INVALID) {
    address = mon_resolve_address(address);
    space = mon_addr_space(address);
    target = static_cast<uint16_t>(mon_addr_location(address));
  } else if (raw) {
    mon_out("No LOAD address given.\n");
    return;
  } else {
    space = MON_SPACE_COMPUTER;
    target = static_cast<uint16_t>(load_address);
    if ((load_address & 0xff) == BASIC_LOAD_LOW) c64mem_read_basic_bounds(&target, nullptr);
  }
  mon_out("Loading %s", name);
  mon_out(" from %04X\n", target);
  uint32_t written = 0;
  for (int c; (c = std::fgetc(in.f)) != EOF; written++)
    mon_write(space, static_cast<uint16_t>(target + written), static_cast<uint8_t>(c));
  mon_out("%x bytes\n", written);
  // The BASIC pointers are the computer's: a load into a drive leaves them.
  if (!raw && space == MON_SPACE_COMPUTER)
    c64mem_write_basic_bounds(target, static_cast<uint16_t>(target + written));
}

void mon_save_file(const char *name, mon_addr start, mon_addr end, int raw) {
  const int length = mon_evaluate_address_range(&start, &end, true, NO_RANGE);
  if (length < 0) {
    mon_out("Invalid range.\n");
    return;
  }
  const uint16_t first = static_cast<uint16_t>(mon_addr_location(start));
  const uint16_t last = static_cast<uint16_t>(mon_addr_location(end));
  if (last < first) {
    mon_out("Start address must be below end address.\n");
    return;
  }
  FILE *out = std::fopen(name, "wb");
  if (!out) {
    mon_out("Saving for `%s' failed: %s.\n", name, std::strerror(errno));
    return;
  }
  mon_out("Saving file `%s'...\n", name);
  const int space = mon_addr_space(start);
  bool failed = false;
  if (!raw) failed = std::fputc(first & 0xff, out) == EOF || std::fputc(first >> 8, out) == EOF;
  for (uint32_t loc = first; loc <= last && !failed; loc++)
    failed = std::fputc(mon_read(space, static_cast<uint16_t>(loc)), out) == EOF;
  // Buffered bytes reach the file only here: a failure then is a failed save too.
  if (std::fclose(out) != 0 && !failed) failed = true;
  if (failed) mon_out("Saving for `%s' failed: %s.\n", name, std::strerror(errno));
}

void mon_verify_file(const char *name, mon_addr address) {
  mon_out("Verify file %s at address $%04x\n", name, mon_addr_location(address));
}

void mon_record_start(const char *name) {
  if (recording.file) {
    mon_out("Recording already in progress. Use 'stop' to end recording.\n");
    return;
  }
  FILE *f = std::fopen(name, "wb");
  if (!f) {
    mon_out("Cannot create `%s': %s.\n", name, std::strerror(errno));
    return;
  }
  recording.file = f;
  str_assign(&recording.name, name);
}

void mon_record_stop() {
  if (!recording.file) {
    mon_out("No file is currently being recorded.\n");
    return;
  }
  mon_out("Closed file %s.\n", recording.name);
  end_recording();
}

void mon_record_line(const char *line) {
  if (!recording.file || !line) return;
  // Flushed line by line, so that a failed write shows at once.
  if (std::fputs(line, recording.file) == EOF || std::fputc('\n', recording.file) == EOF ||
      std::fflush(recording.file) != 0) {
    mon_out("Error while recording commands. Output file closed.\n");
    end_recording();
  }
}

void mon_request_playback(const char *name) {
  playback.requested = 1;
  str_assign(&playback.name, name);
}

void mon_load_labels(int, const char *name) { mon_request_playback(name); }

int mon_playback_requested() { return playback.requested; }

void mon_play_file() {
  if (!playback.requested) return;
  // Lines of the file may ask for another playback: that request is dropped at the end.
  char *name = playback.name;
  playback.name = nullptr;
  file_closer in{name ? std::fopen(name, "rb") : nullptr};
  if (!in.f) {
    mon_out("Playback for `%s' failed: %s.\n", name ? name : "", std::strerror(errno));
  } else {
    line_buffer line;
    int newline = 0;
    // Whole lines, the last one kept when it has no line end.
    while (line_read_whole(&line, in.f, &newline) >= 0) {
      if (std::strcmp(line.text, "stop") == 0) break;
      mon_execute_line(line.text);
    }
  }
  std::free(name);
  playback.requested = 0;
  str_assign(&playback.name, nullptr);
}

void mon_dump_snapshot(const char *name) { c64_snapshot_save(name, 0, 0); }

void mon_undump_snapshot(const char *name) { c64_snapshot_load(name); }

void mon_change_dir(const char *path) {
  if (chdir(path) != 0) {
    mon_out("Cannot change to directory `%s':\n%s", path, std::strerror(errno));
    return;
  }
  mon_out("Changing to directory: `%s'\n", path);
}
