// Host files of the monitor: loading and saving memory, the command files
// (recording the lines typed, playing a file of lines back), whole-machine
// snapshots and the host's working directory.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "c64/c64.h"
#include "c64/c64rom.h"
#include "core/util.h"
#include "monitor/mon_commands.h"
#include "monitor/mon_core.h"
#include "monitor/mon_scan.h"

namespace {

constexpr int BASIC_LOAD_LOW = 0x01;  // a load address with this low byte goes to the BASIC start
constexpr int NO_RANGE = -1;
constexpr uint32_t SPACE_BYTES = 0x10000;  // the most a load writes

struct recording_state {
  FILE *file;
  char *name;
};
recording_state recording = {};

struct playback_state {
  int requested;
  int labels_only;  // load_labels: add_label lines only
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

// A line that is one add_label command and nothing else (no second command
// after a ";"): what a label file may hold.
bool is_label_definition(const char *text) {
  const std::string line = std::string(text) + "\n";
  mon_scanner scanner;
  mon_scan_begin(&scanner, line);
  if (mon_scan_next(&scanner, false).token != CMD_ADD_LABEL) return false;
  for (;;) {
    const int token = mon_scan_next(&scanner, false).token;
    if (token == TRAIL || token == MON_TOKEN_END) return true;
    if (token == CMD_SEP) return false;
  }
}

bool is_blank_line(const char *text) { return text[std::strspn(text, " \t\r")] == '\0'; }

void end_recording() {
  if (recording.file) std::fclose(recording.file);
  recording.file = nullptr;
  str_assign(&recording.name, nullptr);
}

}  // namespace

namespace {

struct host_file_job {
  const char *name;      // as the user gave it
  const char *announce;  // printed before the name once the file is open
  int (*write)(FILE *out, void *data);
  void *data;
  int error;  // errno of the failure
};

int write_host_file(const char *file_name, void *data) {
  host_file_job &job = *static_cast<host_file_job *>(data);
  FILE *out = std::fopen(file_name, "wb");
  if (!out) {
    job.error = errno;
    return -1;
  }
  mon_out("%s`%s'...\n", job.announce, job.name);
  int rc = job.write(out, job.data);
  if (rc < 0) job.error = errno;
  // Buffered bytes reach the file only here: a failure then is a failed save too.
  if (std::fclose(out) != 0 && rc == 0) {
    job.error = errno;
    rc = -1;
  }
  errno = job.error;
  return rc;
}

}  // namespace

void mon_write_host_file(const char *name, const char *announce, int (*write)(FILE *out, void *data),
                         void *data) {
  host_file_job job = {.name = name, .announce = announce, .write = write, .data = data, .error = 0};
  if (file_replace(name, write_host_file, &job) == 0) return;
  const int error = job.error ? job.error : errno;
  mon_out("Saving for `%s' failed: %s.\n", name, std::strerror(error));
}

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
  // The space holds 64 KB: a longer file (a device such as /dev/zero never
  // ends) would only write over what it loaded.
  uint32_t written = 0;
  int c = EOF;
  while (written < SPACE_BYTES && (c = std::fgetc(in.f)) != EOF) {
    mon_write(space, static_cast<uint16_t>(target + written), static_cast<uint8_t>(c));
    written++;
  }
  const bool cut = written == SPACE_BYTES && std::fgetc(in.f) != EOF;
  mon_out("%x bytes\n", written);
  if (cut) mon_out("File cut at 64 KB.\n");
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
  struct save_job {
    int space;
    uint16_t first;
    uint16_t last;
    int raw;
  } job = {.space = mon_addr_space(start), .first = first, .last = last, .raw = raw};
  mon_write_host_file(name, "Saving file ", [](FILE *out, void *data) {
    const save_job &j = *static_cast<const save_job *>(data);
    bool failed = false;
    if (!j.raw) failed = std::fputc(j.first & 0xff, out) == EOF || std::fputc(j.first >> 8, out) == EOF;
    for (uint32_t loc = j.first; loc <= j.last && !failed; loc++)
      failed = std::fputc(mon_read(j.space, static_cast<uint16_t>(loc)), out) == EOF;
    return failed ? -1 : 0;
  }, &job);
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
  playback.labels_only = 0;
  str_assign(&playback.name, name);
}

void mon_load_labels(int, const char *name) {
  mon_request_playback(name);
  playback.labels_only = 1;
}

int mon_playback_requested() { return playback.requested; }

void mon_play_file() {
  if (!playback.requested) return;
  // Lines of the file may ask for another playback: that request is dropped at the end.
  char *name = playback.name;
  playback.name = nullptr;
  const bool labels_only = playback.labels_only != 0;
  file_closer in{name ? std::fopen(name, "rb") : nullptr};
  if (!in.f) {
    mon_out("Playback for `%s' failed: %s.\n", name ? name : "", std::strerror(errno));
  } else {
    line_buffer line;
    int newline = 0;
    // Whole lines, the last one kept when it has no line end.
    while (line_read_whole(&line, in.f, &newline) >= 0) {
      if (std::strcmp(line.text, "stop") == 0) break;
      if (labels_only && !is_label_definition(line.text)) {
        if (!is_blank_line(line.text)) mon_out("Not a label definition, not run: %s\n", line.text);
        continue;
      }
      mon_execute_line(line.text);
    }
  }
  std::free(name);
  playback.requested = 0;
  playback.labels_only = 0;
  str_assign(&playback.name, nullptr);
}

void mon_dump_snapshot(const char *name) {
  errno = 0;
  if (c64_snapshot_save(name, 0, 0) == 0) return;
  if (errno != 0) mon_out("Saving snapshot `%s' failed: %s.\n", name, std::strerror(errno));
  else mon_out("Saving snapshot `%s' failed.\n", name);
}

void mon_undump_snapshot(const char *name) { c64_snapshot_load(name); }

void mon_change_dir(const char *path) {
  if (chdir(path) != 0) {
    mon_out("Cannot change to directory `%s':\n%s", path, std::strerror(errno));
    return;
  }
  mon_out("Changing to directory: `%s'\n", path);
}
