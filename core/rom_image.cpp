// Loading a ROM image found along the system-file search path.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/sysfile.h"

// Returns the number of bytes read into the area, or -1. The stream and the path are released at
// `done` on every way out once the file is open.
int rom_image_load(const char *name, uint8_t *area, int min_size, int max_size) {
  char *full = nullptr;
  FILE *f = system_file_open(name, &full);
  if (!f) return -1;
  int result = -1;
  log_info(LOG_MAIN, "Loading system file `%s'.", full);
  struct stat st;
  if (fstat(fileno(f), &st) != 0) {
    log_err(LOG_MAIN, "Cannot stat `%s': %s.", full, std::strerror(errno));
  } else {
    long long remaining = static_cast<long long>(st.st_size) - std::ftell(f);
    uint8_t *dest = area;
    if (remaining < min_size) {
      log_err(LOG_MAIN, "ROM %s: short file.", full);
      goto done;
    }
    // Must come before the long-file test, which would keep the two leading bytes as data: with
    // max_size 8192, a file of 8194 loses its first two bytes and loads 8192.
    if (remaining == static_cast<long long>(max_size) + 2) {
      log_warn(LOG_MAIN, "ROM `%s': two bytes too large - removing assumed start address.", full);
      if (std::fseek(f, 2, SEEK_CUR) != 0) goto done;
      remaining = max_size;
    }
    if (remaining < max_size) {
      // A smaller image is aligned to the area's end: 4096 bytes for an area of 8192 start at area
      // + 4096, and the lower half is left untouched.
      dest = area + (max_size - remaining);
    } else if (remaining > max_size) {
      log_warn(LOG_MAIN, "ROM `%s': long file, discarding end.", full);
      remaining = max_size;
    }
    size_t got = std::fread(dest, 1, static_cast<size_t>(remaining), f);
    if (static_cast<long long>(got) >= min_size) result = static_cast<int>(got);
  }
done:
  std::fclose(f);
  std::free(full);
  return result;
}
