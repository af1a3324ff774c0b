// Reading and writing the machine's section of the configuration file.
#include "core/config_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/dos_paths.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/util.h"

namespace {

// True when the text (len bytes) is the header "[name]" of the machine section.
bool is_machine_header(const char *text, size_t len) {
  if (len < 2 || text[0] != '[' || text[len - 1] != ']') return false;
  const char *machine = resource_machine_name();
  return std::strlen(machine) == len - 2 && std::strncmp(text + 1, machine, len - 2) == 0;
}

// The first character after leading spaces and tabs of a raw line.
char first_visible(const char *line) {
  while (*line == ' ' || *line == '\t') line++;
  return *line;
}

// True when the raw line, without its line end and outer spaces, is the
// machine section's header.
bool is_machine_header_line(const char *raw) {
  const char *start = raw;
  const char *end = raw + std::strlen(raw);
  while (end > start && (end[-1] == '\n' || end[-1] == '\r')) end--;
  while (start < end && *start == ' ') start++;
  while (end > start && end[-1] == ' ') end--;
  return is_machine_header(start, static_cast<size_t>(end - start));
}

// Copies the old file into out: the lines before the machine section, then
// the new section, then the lines after it, all but the new section byte for
// byte. 0, or -1 on a write failure.
int write_merged(FILE *old, FILE *out) {
  char *raw = nullptr;
  size_t raw_size = 0;
  bool found = false;
  // The lines before the machine section.
  if (old) {
    while (getline(&raw, &raw_size, old) >= 0) {
      if (is_machine_header_line(raw)) {
        found = true;
        break;
      }
      std::fputs(raw, out);
    }
  }
  std::fprintf(out, "[%s]\n", resource_machine_name());
  for (int i = 0; i < resource_count(); i++) resource_save_row(out, i);
  // Skip the old section, then copy the rest.
  if (found) {
    bool in_section = true;
    while (getline(&raw, &raw_size, old) >= 0) {
      if (in_section && first_visible(raw) != '[') continue;
      in_section = false;
      std::fputs(raw, out);
    }
  }
  std::free(raw);
  return std::ferror(out) ? -1 : 0;
}

// The registered string setting whose value holds a line break, or nullptr.
const char *value_with_line_break() {
  for (int i = 0; i < resource_count(); i++) {
    const resource_row *row = resource_row_at(i);
    if (row->type != RES_STRING || !row->string_var || !*row->string_var) continue;
    if (std::strpbrk(*row->string_var, "\r\n")) return row->name;
  }
  return nullptr;
}

// The permission bits of a file's mode that a save keeps.
constexpr mode_t FILE_MODE_BITS = 07777;

// The old file's bytes into fd; 0, or -1 with errno set.
int copy_stream(FILE *from, int fd) {
  std::rewind(from);
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, from)) > 0;) {
    for (size_t put = 0; put < n;) {
      const ssize_t w = write(fd, chunk + put, n - put);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return -1;
      put += static_cast<size_t>(w);
    }
  }
  if (std::ferror(from)) {
    errno = EIO;
    return -1;
  }
  return 0;
}

// Keeps the old file, open as old, under the backup name before the new file
// takes its place: as a second link to it or, where the file system has no
// links, as a copy put in place by one rename. 0, or -1 with errno set.
int keep_backup(const char *name, const char *backup, FILE *old, mode_t mode) {
  // A device or FIFO of that name is no older backup: it stays.
  struct stat st;
  if (lstat(backup, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode) && !S_ISDIR(st.st_mode)) {
    errno = EEXIST;
    return -1;
  }
  // An older backup goes; whatever else holds the name makes the steps below fail.
  unlink(backup);
  if (link(name, backup) == 0) return 0;
  char *temp = str_join(backup, ".XXXXXX", nullptr);
  int rc = -1;
  const int fd = temp_file_create(temp);
  if (fd >= 0) {
    fchmod(fd, mode);
    rc = copy_stream(old, fd);
    if (rc == 0 && fsync(fd) != 0) rc = -1;
    if (close(fd) != 0) rc = -1;
    if (rc == 0 && std::rename(temp, backup) != 0) rc = -1;
    if (rc < 0) {
      const int err = errno;
      unlink(temp);
      errno = err;
    }
  }
  std::free(temp);
  return rc;
}

// Writes the machine section alone into what holds the name but is no regular
// file (a device, a FIFO): it is neither read as an old file nor replaced.
// 0, or -1 with errno set.
int write_into_node(const char *name) {
  FILE *out = std::fopen(name, "w");
  if (!out) return -1;
  const int rc = write_merged(nullptr, out) == 0 && std::fflush(out) == 0 ? 0 : -1;
  const int err = errno;
  if (std::fclose(out) != 0 && rc == 0) return -1;
  errno = err;
  return rc;
}

}  // namespace

int resource_parse_line(FILE *stream) {
  line_buffer buffer;
  const int length = line_read_trimmed(&buffer, stream);
  if (length == LINE_TOO_LONG) return -1;
  if (length < 0) return 0;
  char *line = buffer.text;
  if (line[0] == '\0') return 1;
  if (line[0] == '[') return 0;
  char *eq = std::strchr(line, '=');
  if (!eq) return -1;
  *eq = '\0';
  char *value = eq + 1;
  size_t vlen = std::strlen(value);
  if (vlen > 0 && value[0] == '"' && value[vlen - 1] == '"') {
    if (vlen == 1) {
      value[0] = '\0';
    } else {
      value[vlen - 1] = '\0';
      value++;
    }
  }
  int index = resource_find(line);
  if (index < 0) {
    log_err(LOG_MAIN, "Unknown resource `%s'.", line);
    return -2;
  }
  const resource_row *row = resource_row_at(index);
  int result;
  if (row->type == RES_INTEGER) {
    int number;
    if (resource_parse_int(value, &number) < 0) {
      resource_log_not_a_number(row->name, value);
      return -1;
    }
    result = row->set_int ? row->set_int(number) : -1;
  } else if (row->type == RES_STRING) {
    result = row->set_string ? row->set_string(value) : -1;
  } else {
    log_err(LOG_MAIN, "Unknown resource type for `%s'.", row->name);
    result = -1;
  }
  if (result < 0) {
    log_err(LOG_MAIN, "Cannot assign value to resource `%s'.", row->name);
    return -1;
  }
  return 1;
}

int resource_file_load(const char *file_name) {
  const char *name = file_name ? file_name : dos_config_file_name();
  const char *refusal = nullptr;
  FILE *f = text_file_open(name, &refusal);
  if (!f) {
    if (refusal) log_err(LOG_MAIN, "Cannot read configuration file `%s': %s.", name, refusal);
    return -1;
  }
  log_info(LOG_MAIN, "Reading configuration file `%s'.", name);
  line_buffer line;
  int line_num = 0;
  bool found = false;
  for (int length; (length = line_read_trimmed(&line, f)) != -1;) {
    line_num++;
    if (length >= 0 && is_machine_header(line.text, static_cast<size_t>(length))) {
      found = true;
      break;
    }
  }
  if (!found) {
    std::fclose(f);
    return -3;
  }
  bool failed = false;
  for (;;) {
    line_num++;
    int r = resource_parse_line(f);
    if (r == 0) break;
    if (r == -1) {
      log_err(LOG_MAIN, "%s: Invalid resource specification at line %d.", name, line_num);
      failed = true;
    } else if (r == -2) {
      log_warn(LOG_MAIN, "%s: Unknown resource specification at line %d.", name, line_num);
    }
  }
  std::fclose(f);
  return failed ? -2 : 0;
}

int resource_file_save(const char *file_name) {
  char *name = path_follow_links(file_name ? file_name : dos_config_save_name());
  char *backup = nullptr;
  char *temp = nullptr;
  int result = 0;
  FILE *old = nullptr;
  FILE *out = nullptr;
  int fd = -1;
  struct stat old_stat;
  const char *refusal = nullptr;

  if (!name) {
    log_err(LOG_MAIN, "Cannot follow the links of configuration file `%s': %s.",
            file_name ? file_name : dos_config_save_name(), std::strerror(errno));
    return CONFIG_SAVE_UNREADABLE;
  }
  backup = backup_name_of(name);
  temp = str_join(name, ".XXXXXX", nullptr);
  // The file has no escape for a line break: such a value would come back as
  // a different setting, or as an invalid line.
  if (const char *bad = value_with_line_break()) {
    log_err(LOG_MAIN, "Cannot save resource `%s': its value holds a line break.", bad);
    result = CONFIG_SAVE_LINE_BREAK;
    goto done;
  }
  log_info(LOG_MAIN, "Writing configuration file `%s'.", name);
  if (stat(name, &old_stat) == 0 && !S_ISREG(old_stat.st_mode) && !S_ISDIR(old_stat.st_mode)) {
    if (write_into_node(name) < 0) {
      log_err(LOG_MAIN, "Cannot write configuration file `%s': %s.", name, std::strerror(errno));
      result = CONFIG_SAVE_CANNOT_CREATE;
    }
    goto done;
  }
  old = text_file_open(name, &refusal);
  if (!old && (refusal || errno != ENOENT)) {
    log_err(LOG_MAIN, "Cannot read configuration file `%s': %s.", name,
            refusal ? refusal : std::strerror(errno));
    result = CONFIG_SAVE_UNREADABLE;
    goto done;
  }
  if (old && fstat(fileno(old), &old_stat) != 0) {
    log_err(LOG_MAIN, "Cannot read configuration file `%s': %s.", name, std::strerror(errno));
    result = CONFIG_SAVE_UNREADABLE;
    goto done;
  }
  fd = temp_file_create(temp);
  // The new file keeps the old one's permissions.
  if (fd >= 0 && old) fchmod(fd, old_stat.st_mode & FILE_MODE_BITS);
  if (fd < 0 || !(out = fdopen(fd, "w"))) {
    log_err(LOG_MAIN, "Cannot create configuration file `%s': %s.", name, std::strerror(errno));
    if (fd >= 0) {
      close(fd);
      unlink(temp);
    }
    result = CONFIG_SAVE_CANNOT_CREATE;
    goto done;
  }
  if (write_merged(old, out) < 0 || (old && std::ferror(old))) result = CONFIG_SAVE_CANNOT_CREATE;
  // On the disk before it takes the old file's place.
  if (std::fflush(out) != 0 || fsync(fileno(out)) != 0) result = CONFIG_SAVE_CANNOT_CREATE;
  if (std::fclose(out) != 0) result = CONFIG_SAVE_CANNOT_CREATE;
  if (result < 0) {
    log_err(LOG_MAIN, "Cannot write configuration file `%s'.", name);
    unlink(temp);
    goto done;
  }
  // A backup of the same name as the file would be the file itself.
  if (old && std::strcmp(backup, name) != 0 &&
      keep_backup(name, backup, old, old_stat.st_mode & FILE_MODE_BITS) < 0) {
    log_err(LOG_MAIN, "Cannot keep `%s' as backup `%s': %s.", name, backup, std::strerror(errno));
    unlink(temp);
    result = CONFIG_SAVE_NO_BACKUP;
    goto done;
  }
  // One rename: at every moment the file is either the old one or the new one.
  if (std::rename(temp, name) != 0) {
    log_err(LOG_MAIN, "Cannot write configuration file `%s': %s.", name, std::strerror(errno));
    unlink(temp);
    result = CONFIG_SAVE_CANNOT_CREATE;
  }
done:
  if (old) std::fclose(old);
  std::free(temp);
  std::free(backup);
  std::free(name);
  return result;
}
