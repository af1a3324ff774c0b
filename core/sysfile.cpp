// The search path for system files and the lookup along it.
#include "core/sysfile.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/cmdline.h"
#include "core/dos_paths.h"
#include "core/resources.h"
#include "core/util.h"

namespace {

// Turns the text of the Directory setting into one search path and opens files along it.
// system_file_set_machine stores the list that stands in for "$$", and system_file_path_set builds
// search_path from it, so the machine has to be set first: a later change of machine does not
// reach the path until the setter runs again. system_file_open looks a name up with
// path_list_find, and system_file_find makes the same open just to test it. The three strings are
// heap blocks owned here.
char *machine_default_list = nullptr;
char *directory_value = nullptr;  // the Directory setting
char *search_path = nullptr;

const resource_row sysfile_resources[] = {
    resource_string("Directory", "$$", &directory_value, system_file_path_set),
    RESOURCE_END,
};

const option_row sysfile_options[] = {
    option_set_arg("-directory", "Directory", "<path>", "Define search path to locate system files"),
    OPTION_END,
};

// Folds "//", drops "." and lets ".." remove the component before it (never
// above the root) in an absolute path.
std::string normalise(const std::string &path) {
  // The components kept so far: "/a//b/./../c" leaves a and c, giving "/a/c".
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string part = path.substr(pos, next - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  std::string out;
  for (const std::string &p : parts) out += "/" + p;
  if (out.empty()) out = "/";
  // A trailing separator of the name stays, as it names a directory.
  if (path.size() > 1 && path.back() == '/' && out != "/") out += "/";
  return out;
}

}  // namespace

int system_file_set_machine(const char *machine_name) {
  str_assign(&machine_default_list, dos_sysfile_path_list(machine_name));
  return 0;
}

int system_file_register_settings() { return resource_table_register(sysfile_resources); }

int system_file_register_options() { return cmdline_table_register(sysfile_options); }

int system_file_path_set(const char *text) {
  str_assign(&directory_value, text);
  std::free(search_path);
  search_path = nullptr;
  // Without a text there is no path, and path_list_find then accepts only names that hold '/'.
  if (!text) return 0;
  // Expanded before the split, because the machine's list may itself hold several entries.
  char *expanded = str_replace_all(text, "$$", machine_default_list ? machine_default_list : "");
  char *cwd = current_dir_alloc();
  std::string result;
  const char *p = expanded;
  for (;;) {
    const char *semi = std::strchr(p, ';');
    std::string entry = semi ? std::string(p, static_cast<size_t>(semi - p)) : std::string(p);
    if (!result.empty() || p != expanded) result += ";";
    // With the current directory /home/u, "roms;/usr/x" becomes "/home/u/roms;/usr/x"; a later
    // change of directory does not move the entry.
    if (!entry.empty() && entry[0] == '/')
      result += entry;
    else
      result += std::string(cwd ? cwd : "") + "/" + entry;
    if (!semi) break;
    p = semi + 1;
  }
  std::free(cwd);
  std::free(expanded);
  search_path = mem_strdup(result.c_str());
  return 0;
}

// The pointer is good until the next system_file_path_set, which frees the string.
const char *system_file_search_path() { return search_path; }

char *path_list_find(const char *name, const char *path_list, int mode) {
  if (!name) return nullptr;
  // Such a name ignores the list and mode, and the file need not exist.
  if (std::strchr(name, '/')) {
    std::string full;
    if (name[0] == '/') {
      full = name;
    } else {
      char *cwd = current_dir_alloc();
      if (!cwd) return nullptr;
      if (std::strlen(cwd) + std::strlen(name) > 1018) {
        std::free(cwd);
        return nullptr;
      }
      full = cwd;
      std::free(cwd);
      if (full.empty() || full.back() != '/') full += "/";
      full += name;
    }
    return mem_strdup(normalise(full).c_str());
  }
  if (!path_list) return nullptr;
  size_t name_len = std::strlen(name);
  const char *p = path_list;
  for (;;) {
    const char *semi = std::strchr(p, ';');
    size_t len = semi ? static_cast<size_t>(semi - p) : std::strlen(p);
    // The 1 is for the separator. An entry too long with the name is passed over and the search
    // goes on.
    if (len + name_len + 1 <= 1019) {
      std::string candidate(p, len);
      if (candidate.empty() || candidate.back() != '/') candidate += "/";
      candidate += name;
      struct stat st;
      // A directory of that name is not a system file.
      if (access(candidate.c_str(), mode) == 0 &&
          !(stat(candidate.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        return mem_strdup(candidate.c_str());
    }
    if (!semi) break;
    p = semi + 1;
  }
  return nullptr;
}

FILE *system_file_open(const char *name, char **full_name) {
  if (full_name) *full_name = nullptr;
  char *found = path_list_find(name, search_path, R_OK);
  if (!found) return nullptr;
  FILE *f = std::fopen(found, "rb");
  struct stat st;
  // path_list_find does not check a name with '/', and a directory can be opened for reading, so
  // the open stream is tested.
  if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    f = nullptr;
  }
  // On success the string passes to the caller; otherwise it is freed here and *full_name stays
  // nullptr.
  if (f && full_name)
    *full_name = found;
  else
    std::free(found);
  return f;
}

int system_file_find(const char *name, char **full_name) {
  FILE *f = system_file_open(name, full_name);
  if (!f) return -1;
  std::fclose(f);
  return 0;
}
