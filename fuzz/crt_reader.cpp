// Reads arbitrary bytes as a CRT cartridge file. The reader must stay inside
// its load buffer, and a refused file must leave the expansion port without
// a cartridge (as it was); an accepted one is removed again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "c64/c64mem.h"
#include "c64/cart.h"
#include "fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool tables = (c64mem_build_tables(), true);
  (void)tables;
  const char *path = fuzz::input_file(data, size);
  if (!path) return 0;
  if (cart_insert(CART_CRT, path) < 0) {
    if (cart_type != CART_NONE || cart_attached_type != CART_NONE || cart_crt_type != -1)
      std::abort();
    return 0;
  }
  if (cart_type == CART_NONE || cart_crt_type < 0 || cart_crt_type > 8) std::abort();
  cart_remove();
  return 0;
}
