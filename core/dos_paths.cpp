// Program path, boot directory and default file names on this host.
//
// Host paths use '/'. The boot directory is the directory of the running
// program (/proc/self/exe), else the directory of argv[0], else "./".
#include "core/dos_paths.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "core/util.h"

namespace {

char *program_path = nullptr;  // copy of argv[0]
char *start_dir = nullptr;     // the current directory at start-up
bool exit_hook_registered = false;

void restore_start_dir() {
  if (start_dir && chdir(start_dir) != 0) {
    // Nothing more can be done at exit.
  }
}

// The running program's own path from /proc/self/exe, or nullptr.
char *self_exe_path() {
  size_t size = 256;
  for (;;) {
    char *buf = static_cast<char *>(mem_alloc(size));
    ssize_t n = readlink("/proc/self/exe", buf, size);
    if (n < 0) {
      std::free(buf);
      return nullptr;
    }
    if (static_cast<size_t>(n) < size) {
      buf[n] = '\0';
      return buf;
    }
    std::free(buf);
    size *= 2;
  }
}

// The directory part of path ("/" for a file in the root), or nullptr when
// the path has no directory part.
char *dir_of(const char *path) {
  if (!path) return nullptr;
  const char *slash = std::strrchr(path, '/');
  if (!slash) return nullptr;
  if (slash == path) return mem_strdup("/");
  size_t n = static_cast<size_t>(slash - path);
  char *dir = static_cast<char *>(mem_alloc(n + 1));
  std::memcpy(dir, path, n);
  dir[n] = '\0';
  return dir;
}

// dir + "/" + name, without doubling a separator after "/" itself.
char *join_dir(const char *dir, const char *name) {
  size_t n = std::strlen(dir);
  if (n > 0 && dir[n - 1] == '/') return str_join(dir, name, nullptr);
  return str_join(dir, "/", name, nullptr);
}

}  // namespace

int dos_record_program_path(int *argc, char **argv) {
  // The host runtime does no newline translation: nothing to set for the file mode.
  if (argc && *argc > 0 && argv && argv[0]) str_assign(&program_path, argv[0]);
  char *cwd = current_dir_alloc();
  if (cwd) {
    std::free(start_dir);
    start_dir = cwd;
  }
  if (!exit_hook_registered) {
    std::atexit(restore_start_dir);
    exit_hook_registered = true;
  }
  return 0;
}

const char *dos_program_name() {
  static char *name = nullptr;
  if (name) return name;
  char *path = program_path ? mem_strdup(program_path) : self_exe_path();
  if (!path) path = mem_strdup("trel");
  const char *slash = std::strrchr(path, '/');
  name = mem_strdup(slash ? slash + 1 : path);
  std::free(path);
  char *dot = std::strchr(name, '.');
  if (dot) *dot = '\0';
  return name;
}

const char *dos_boot_dir() {
  static char *boot_dir = nullptr;
  if (boot_dir) return boot_dir;
  char *exe = self_exe_path();
  boot_dir = dir_of(exe);
  std::free(exe);
  if (!boot_dir) boot_dir = dir_of(program_path);
  if (!boot_dir) boot_dir = mem_strdup("./");
  return boot_dir;
}

const char *dos_sysfile_path_list(const char *machine_name) {
  // Built once and kept, like the platform layer this follows; the program
  // only ever asks for "C64".
  static char *list = nullptr;
  if (list) return list;
  const char *boot = dos_boot_dir();
  char *machine_dir = join_dir(boot, machine_name ? machine_name : "");
  char *drives_dir = join_dir(boot, "DRIVES");
  list = str_join(machine_dir, ";", drives_dir, nullptr);
  std::free(machine_dir);
  std::free(drives_dir);
  return list;
}

const char *dos_config_file_name() {
  static char *name = nullptr;
  std::free(name);
  name = join_dir(dos_boot_dir(), "trelrc");
  return name;
}

const char *dos_config_save_name() {
  // The same name, kept in its own string so that it does not free the one
  // dos_config_file_name returned last.
  static char *name = nullptr;
  std::free(name);
  name = join_dir(dos_boot_dir(), "trelrc");
  return name;
}

FILE *dos_open_log_file() {
  char *name = join_dir(dos_boot_dir(), "trel.log");
  FILE *f = std::fopen(name, "w");
  std::free(name);
  return f;
}

// Lines of the main log written before the log file is open (a bad line of the
// configuration file, say) are kept, up to a bound, and written at the start of
// the log file when it opens, so that nothing start-up reports is lost.
namespace {
std::string early_log;
constexpr size_t EARLY_LOG_LIMIT = 65536;
}  // namespace

int dos_log_fallback(const char *level_prefix, const char *format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  if (early_log.size() + std::strlen(level_prefix) + std::strlen(text) + 1 > EARLY_LOG_LIMIT) return 0;
  early_log += level_prefix;
  early_log += text;
  early_log += '\n';
  return 0;
}

std::string dos_log_fallback_take() {
  std::string lines;
  lines.swap(early_log);
  return lines;
}

int dos_is_relative_path(const char *path) {
  if (!path) return 0;
  unsigned char c = static_cast<unsigned char>(path[0]);
  if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && path[1] == ':') return 0;
  if (c == '/' || c == '\\') return 0;
  return 1;
}
