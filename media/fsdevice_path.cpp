// Host paths that the emulated program names: every one stays inside the
// unit's directory. Names are single components and paths are walked one
// component at a time with openat and O_NOFOLLOW, so neither "..", an
// absolute name nor a symbolic link can lead out of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "media/fsdevice_internal.h"

namespace {

constexpr int DIR_OPEN_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

}  // namespace

bool fsdevice_name_is_safe(const char *name) {
  if (name == nullptr || name[0] == 0) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strchr(name, '/') == nullptr;
}

int fsdevice_unit_dir_open(int unit) {
  const char *dir = fsdevice_dir(unit);
  if (dir == nullptr || dir[0] == 0) dir = ".";
  return open(dir, DIR_OPEN_FLAGS);
}

int fsdevice_subdir_open(int dir_fd, const char *path) {
  if (path == nullptr || path[0] == 0 || path[0] == '/') {
    errno = EINVAL;
    return -1;
  }
  int fd = dup(dir_fd);
  if (fd < 0) return -1;
  char component[FSDEVICE_NAME_MAX];
  const char *p = path;
  while (*p) {
    const char *end = std::strchr(p, '/');
    const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
    if (n == 0) {  // "a//b" and a trailing "/"
      p++;
      continue;
    }
    if (n >= sizeof component) {
      close(fd);
      errno = ENAMETOOLONG;
      return -1;
    }
    std::memcpy(component, p, n);
    component[n] = 0;
    if (!fsdevice_name_is_safe(component)) {
      close(fd);
      errno = EINVAL;
      return -1;
    }
    const int next = openat(fd, component, DIR_OPEN_FLAGS | O_NOFOLLOW);
    const int saved = errno;
    close(fd);
    if (next < 0) {
      errno = saved;
      return -1;
    }
    fd = next;
    p += n;
  }
  return fd;
}

int fsdevice_parent_open(int dir_fd, const char *path, const char **last) {
  if (path == nullptr || path[0] == '/') {
    errno = EINVAL;
    return -1;
  }
  const char *slash = std::strrchr(path, '/');
  const char *name = slash ? slash + 1 : path;
  if (!fsdevice_name_is_safe(name)) {
    errno = EINVAL;
    return -1;
  }
  *last = name;
  if (slash == nullptr) return dup(dir_fd);
  char parent[FSDEVICE_PATH_MAX];
  const size_t n = static_cast<size_t>(slash - path);
  if (n >= sizeof parent) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(parent, path, n);
  parent[n] = 0;
  return fsdevice_subdir_open(dir_fd, parent);
}

bool fsdevice_entry_exists(int dir_fd, const char *name) {
  struct stat st;
  return fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}
