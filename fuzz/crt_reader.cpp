// Reads arbitrary bytes as a CRT cartridge file. The reader must stay inside
// its load buffer, and a refused file must leave the expansion port without
// a cartridge (as it was); an accepted one is removed again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "c64/c64mem.h"
#include "c64/cart.h"
#include "core/log.h"

namespace {

char temp_path[] = "/tmp/trel-fuzz-crt-XXXXXX";
int temp_fd = -1;

void remove_temp() { unlink(temp_path); }

bool set_up() {
  temp_fd = mkstemp(temp_path);
  if (temp_fd < 0) return false;
  std::atexit(remove_temp);
  FILE *null_log = std::fopen("/dev/null", "w");
  if (null_log) log_use_stream(null_log);
  c64mem_build_tables();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = set_up();
  if (!ready) return 0;
  if (ftruncate(temp_fd, 0) != 0 || lseek(temp_fd, 0, SEEK_SET) != 0) return 0;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(temp_fd, data + done, size - done);
    if (n <= 0) return 0;
    done += static_cast<size_t>(n);
  }
  if (cart_insert(CART_CRT, temp_path) < 0) {
    if (cart_type != CART_NONE || cart_attached_type != CART_NONE || cart_crt_type != -1)
      std::abort();
    return 0;
  }
  if (cart_type == CART_NONE || cart_crt_type < 0 || cart_crt_type > 8) std::abort();
  cart_remove();
  return 0;
}
