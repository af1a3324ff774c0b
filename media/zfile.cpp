#include "media/zfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/util.h"

namespace {

// The size and hash of a file's contents; two copies with equal digests are
// taken to hold the same data.
struct content_digest {
  long long size = -1;  // -1: unknown (the file could not be read)
  uint64_t hash = 0;
  bool operator==(const content_digest &) const = default;
};

// Read chunk by chunk (64-bit FNV-1a), so that a large image costs no copy of itself.
content_digest digest_of(const std::string &name) {
  constexpr uint64_t FNV_OFFSET = 0xCBF29CE484222325ull, FNV_PRIME = 0x100000001B3ull;
  content_digest d;
  FILE *f = std::fopen(name.c_str(), "rb");
  if (!f) return d;
  long long size = 0;
  uint64_t hash = FNV_OFFSET;
  unsigned char chunk[64 * 1024];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    for (size_t i = 0; i < got; i++) hash = (hash ^ chunk[i]) * FNV_PRIME;
    size += static_cast<long long>(got);
  }
  if (!std::ferror(f)) {
    d.size = size;
    d.hash = hash;
  }
  std::fclose(f);
  return d;
}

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
  // What the packed file holds (the unpacked copy's digest when it was made
  // or last packed back), and the data whose packing failed and was reported.
  content_digest packed;
  content_digest failed;
  zfile_node *prev;
  zfile_node *next;
};

log_handle zfile_log_handle = LOG_NONE;
int frames_since_check = 0;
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
                                    .packed = write_flag ? digest_of(temp_name) : content_digest{},
                                    .failed = content_digest{},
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

struct packer_job {
  const char *program;
  const char *temp_name;
  bool mode_known;
  mode_t mode;
};

// Writes the packed copy to file_name, with the old file's permissions.
int run_packer_into(const char *file_name, void *data) {
  const packer_job &job = *static_cast<const packer_job *>(data);
  if (zfile_run_packer(job.program, "-c", job.temp_name, file_name) < 0) return -1;
  if (job.mode_known && chmod(file_name, job.mode) != 0) return -1;
  return 0;
}

// Packs temp_name into source_name: 0, or -1 with *reason saying why ("" for
// a kind that is never packed back, logged here).
int compress_file(const char *temp_name, const char *source_name, zfile_kind kind, std::string *reason) {
  reason->clear();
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
  if (access(source_name, W_OK) != 0) {
    *reason = std::strerror(errno);
    return -1;
  }
  // The packed data goes to a new file beside the image, synced and renamed
  // over it: a kill or a full disk at any moment leaves the old image or the
  // new one, whole. No backup is needed, so no other file is ever touched.
  struct stat old_file {};
  packer_job job{.program = program,
                 .temp_name = temp_name,
                 .mode_known = stat(source_name, &old_file) == 0,
                 .mode = static_cast<mode_t>(old_file.st_mode & 07777)};
  const int rc = file_replace(source_name, run_packer_into, &job);
  if (rc == 0) return 0;
  const char *why = std::strerror(errno);
  if (rc == FILE_REPLACE_NO_TEMPORARY)
    *reason = std::string("no new file can be made in its folder (") + why + ")";
  else if (rc == FILE_REPLACE_WRITE_FAILED)
    *reason = std::string(program) + " failed or its output could not be written";
  else
    *reason = std::string("the packed file cannot replace it (") + why + ")";
  return -1;
}

// Packs the node's copy back when it holds other data than the packed file:
// 0 (nothing to do, or packed), or -1 when packing failed. A failure is
// reported once for the same data, naming the copy that keeps it; retry_failed
// false does not try again data whose packing failed already.
int pack_node(zfile_node *node, bool retry_failed) {
  if (!node->write_flag) return 0;
  const content_digest now = digest_of(node->temp_name);
  if (now == node->packed) return 0;
  if (!retry_failed && now == node->failed) return -1;
  std::string reason;
  if (compress_file(node->temp_name.c_str(), node->source_name.c_str(), node->kind, &reason) == 0) {
    node->packed = now;
    node->failed = content_digest{};
    return 0;
  }
  if (!(now == node->failed))
    log_user_error(zfile_log(), "Cannot pack `%s' back: %s. The data written to it is kept in `%s'.",
                   node->source_name.c_str(), reason.c_str(), node->temp_name.c_str());
  node->failed = now;
  return -1;
}

// The caller's file is closed: pack back, remove the temporary file and the
// node. -1 with EBADF when packing failed; the node and its file stay then.
int release_node(zfile_node *node) {
  node->caller_closed = true;
  node->node_fd = -1;
  node->node_stream = nullptr;
  if (pack_node(node, true) < 0) {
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
  // Nodes from kept on failed to pack and stay in the list, at its head.
  zfile_node *kept = nullptr;
  while (kept ? kept->next : list_head) {
    zfile_node *node = kept ? kept->next : list_head;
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
    if (release_node(node) < 0) {
      // Its copy stays; the files behind it are packed all the same.
      rc = -1;
      kept = node;
    }
  }
  return rc;
}

int zfile_compress(const char *temp_name, const char *source_name, zfile_kind kind) {
  std::string reason;
  if (compress_file(temp_name, source_name, kind, &reason) == 0) return 0;
  if (!reason.empty()) log_err(zfile_log(), "Cannot pack `%s' back: %s.", source_name, reason.c_str());
  return -1;
}

int zfile_pack_check_due() {
  if (!initialised || ++frames_since_check < ZFILE_PACK_CHECK_FRAMES) return 0;
  frames_since_check = 0;
  for (const zfile_node *n = list_head; n; n = n->next)
    if (n->write_flag && !n->caller_closed) return 1;
  return 0;
}

int zfile_pack_written() {
  if (!initialised) return 0;
  int rc = 0;
  for (zfile_node *n = list_head; n; n = n->next)
    if (!n->caller_closed && pack_node(n, false) < 0) rc = -1;
  return rc;
}

int zfile_kept_count() {
  int count = 0;
  for (const zfile_node *n = list_head; n; n = n->next)
    if (n->caller_closed) count++;
  return count;
}

int zfile_open_count() {
  int count = 0;
  for (const zfile_node *n = list_head; n; n = n->next) count++;
  return count;
}
