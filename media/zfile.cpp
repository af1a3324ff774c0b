#include "media/zfile.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/util.h"

namespace {

// One open unpacked file; the list is doubly linked, newest first.
struct zfile_node {
  std::string temp_name;
  std::string source_name;  // canonical path, so a change of directory does not matter
  int write_flag;
  FILE *node_stream;  // handed out by zfile_fopen, or nullptr
  int node_fd;        // handed out by zfile_open, or -1
  zfile_kind kind;
  // The caller's descriptor or stream is closed already; packing back failed
  // (or the close did), so the node waits for zfile_close_all with its data.
  bool caller_closed;
  zfile_node *prev;
  zfile_node *next;
};

log_handle zfile_log_handle = LOG_NONE;
bool initialised = false;
zfile_node *list_head = nullptr;

void zfile_init() {
  if (initialised) return;
  zfile_log();
  list_head = nullptr;
  initialised = true;
}

void list_add(const std::string &temp_name, const char *source_name, zfile_kind kind,
              int write_flag, FILE *stream, int fd) {
  std::string source;
  char *resolved = realpath(source_name, nullptr);
  if (resolved) {
    source = resolved;
    std::free(resolved);
  } else {
    log_err(zfile_log(), "zfile_list_add: warning, illegal file name `%s'.", source_name);
    source = source_name;
  }
  zfile_node *node = new zfile_node{.temp_name = temp_name,
                                    .source_name = source,
                                    .write_flag = write_flag,
                                    .node_stream = stream,
                                    .node_fd = fd,
                                    .kind = kind,
                                    .caller_closed = false,
                                    .prev = nullptr,
                                    .next = list_head};
  if (list_head) list_head->prev = node;
  list_head = node;
}

void list_remove(zfile_node *node) {
  if (node->prev)
    node->prev->next = node->next;
  else
    list_head = node->next;
  if (node->next) node->next->prev = node->prev;
  delete node;
}

// What an open should open: -1 failure (errno set), 0 the file as it is,
// 1 the unpacked copy in *temp.
int unpack_for_open(const char *name, bool writing, std::string *temp, zfile_kind *kind) {
  zfile_init();
  if (writing && access(name, W_OK) != 0) return -1;
  *kind = zfile_unpack(name, writing, temp);
  if (*kind == zfile_kind::none) return 0;
  if (temp->empty()) {
    errno = EACCES;
    return -1;
  }
  return 1;
}

// The unpacked copy could not be opened: it goes, errno stays.
void drop_temp(const std::string &temp) {
  const int err = errno;
  std::remove(temp.c_str());
  errno = err;
}

// The caller's file is closed: pack back, remove the temporary file and the
// node. -1 with EBADF when packing failed; the node and its file stay then.
int release_node(zfile_node *node) {
  node->caller_closed = true;
  node->node_fd = -1;
  node->node_stream = nullptr;
  if (node->write_flag &&
      zfile_compress(node->temp_name.c_str(), node->source_name.c_str(), node->kind) < 0) {
    errno = EBADF;
    return -1;
  }
  if (std::remove(node->temp_name.c_str()) != 0)
    log_err(LOG_MAIN, "Cannot unlink `%s': %s", node->temp_name.c_str(), std::strerror(errno));
  list_remove(node);
  return 0;
}

zfile_node *find_fd(int fd) {
  if (fd < 0) return nullptr;
  for (zfile_node *n = list_head; n; n = n->next)
    if (!n->caller_closed && n->node_fd == fd) return n;
  return nullptr;
}

zfile_node *find_stream(FILE *stream) {
  if (!stream) return nullptr;
  for (zfile_node *n = list_head; n; n = n->next)
    if (!n->caller_closed && n->node_stream == stream) return n;
  return nullptr;
}

bool mode_writes(const char *mode) { return std::strpbrk(mode, "wa+") != nullptr; }

}  // namespace

log_handle zfile_log() {
  if (zfile_log_handle == LOG_NONE) zfile_log_handle = log_source_open("ZFile");
  return zfile_log_handle;
}

int zfile_open(const char *name, int flags, int mode) {
  const int write_flag = flags & O_ACCMODE;
  std::string temp;
  zfile_kind kind = zfile_kind::none;
  const int what = unpack_for_open(name, write_flag != O_RDONLY, &temp, &kind);
  if (what <= 0) return what < 0 ? -1 : open(name, flags, mode);
  const int fd = open(temp.c_str(), flags, mode);
  if (fd < 0) {
    drop_temp(temp);
    return -1;
  }
  list_add(temp, name, kind, write_flag, nullptr, fd);
  return fd;
}

FILE *zfile_fopen(const char *name, const char *mode) {
  const bool writing = mode_writes(mode);
  std::string temp;
  zfile_kind kind = zfile_kind::none;
  const int what = unpack_for_open(name, writing, &temp, &kind);
  if (what <= 0) return what < 0 ? nullptr : std::fopen(name, mode);
  FILE *stream = std::fopen(temp.c_str(), mode);
  if (!stream) {
    drop_temp(temp);
    return nullptr;
  }
  list_add(temp, name, kind, writing ? 1 : 0, stream, -1);
  return stream;
}

int zfile_close(int fd) {
  if (!initialised) {
    errno = EBADF;
    return -1;
  }
  zfile_node *node = find_fd(fd);
  if (!node) return close(fd) == 0 ? 0 : -1;
  if (close(fd) != 0) {
    // The descriptor is gone either way; it must not be closed a second time.
    node->caller_closed = true;
    node->node_fd = -1;
    return -1;
  }
  return release_node(node);
}

int zfile_fclose(FILE *stream) {
  if (!initialised) {
    errno = EBADF;
    return -1;
  }
  zfile_node *node = find_stream(stream);
  if (!node) return std::fclose(stream) == 0 ? 0 : -1;
  if (std::fclose(stream) != 0) {
    // fclose frees the stream even when it fails.
    node->caller_closed = true;
    node->node_stream = nullptr;
    return -1;
  }
  return release_node(node);
}

int zfile_close_all() {
  if (!initialised) return 0;
  int rc = 0;
  while (list_head) {
    zfile_node *node = list_head;
    if (!node->caller_closed) {
      int closed;
      if (node->node_stream) {
        closed = std::fclose(node->node_stream);
      } else if (node->node_fd >= 0) {
        closed = close(node->node_fd);
      } else {
        log_err(zfile_log(), "Inconsistent zfile list!");
        list_remove(node);
        continue;
      }
      if (closed != 0) rc = -1;
    }
    if (release_node(node) < 0) return -1;
  }
  return rc;
}

int zfile_compress(const char *temp_name, const char *source_name, zfile_kind kind) {
  const char *program;
  switch (kind) {
    case zfile_kind::gzip:
      program = "gzip";
      break;
    case zfile_kind::bzip2:
      program = "bzip2";
      break;
    case zfile_kind::archive:
      log_err(zfile_log(), "compress: trying to compress archive-file.");
      return -1;
    case zfile_kind::zipcode:
      log_err(zfile_log(), "compress: trying to compress zipcode-file.");
      return -1;
    case zfile_kind::lynx:
      log_err(zfile_log(), "compress: trying to compress lynx -file.");
      return -1;
    default:
      log_err(zfile_log(), "compress: unknown compression type");
      return -1;
  }
  if (access(source_name, W_OK) != 0) return -1;

  // The backup never replaces a file of that name that is already there, and
  // the packed file gets the old file's permissions back.
  char *backup = backup_name_of(source_name);
  bool backed_up = false;
  struct stat old_file {};
  const bool old_mode_known = stat(source_name, &old_file) == 0;
  if (file_can_open(source_name)) {
    if (renameat2(AT_FDCWD, source_name, AT_FDCWD, backup, RENAME_NOREPLACE) != 0) {
      log_err(LOG_MAIN, "Could not make pre-compression backup.");
      std::free(backup);
      return -1;
    }
    backed_up = true;
  }

  const int rc = zfile_run_packer(program, "-c", temp_name, source_name);
  if (rc == 0 && old_mode_known) chmod(source_name, old_file.st_mode & 07777);

  if (rc < 0 && backed_up && std::rename(backup, source_name) != 0)
    log_err(zfile_log(), "Could not restore backup file after failed compression.");
  if (rc == 0 && backed_up && std::remove(backup) != 0)
    log_err(zfile_log(), "Warning: could not remove backup file.");
  std::free(backup);
  return rc;
}

int zfile_open_count() {
  int count = 0;
  for (const zfile_node *n = list_head; n; n = n->next) count++;
  return count;
}
