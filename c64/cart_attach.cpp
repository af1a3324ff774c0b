// Attaching and removing cartridges. An image is read into a scratch buffer
// first; only a file that was read whole replaces the cartridge, so a refused
// file leaves the attached one (and its types and name) exactly as it was.
#include <cstdlib>

#include "c64/c64mem.h"
#include "c64/cart.h"
#include "c64/cart_internal.h"
#include "core/resources.h"
#include "core/util.h"

int cart_attached_type = CART_NONE;
int cart_crt_type = -1;
log_handle cart_log = LOG_NONE;

namespace {

char *attached_name = nullptr;

}  // namespace

int cart_insert(int type, const char *name) {
  if (type == CART_NONE || name == nullptr || *name == '\0') return 0;
  if (cart_log == LOG_NONE) cart_log = log_source_open("Cartridge");
  uint8_t *buffer = static_cast<uint8_t *>(mem_calloc(CART_LOAD_BUFFER_SIZE, 1));
  cart_read_result result = {};
  if (cart_read_image(name, type, buffer, &result) < 0) {
    log_err(cart_log, "Cannot attach cartridge image `%s': %s.", name, result.reason);
    std::free(buffer);
    return -1;
  }
  // name may be the attached name itself, which the removal frees.
  char *copy = mem_strdup(name);
  if (type != cart_attached_type) cart_remove();
  std::free(attached_name);
  attached_name = copy;
  cart_attached_type = type;
  cart_crt_type = result.hardware_type;
  c64mem_install_cart_image(result.type, buffer);
  std::free(buffer);
  return 0;
}

void cart_remove() {
  if (cart_attached_type == CART_NONE) return;
  c64mem_apply_cart_lines(6);
  cart_set_type(CART_NONE);
  cart_attached_type = CART_NONE;
  cart_crt_type = -1;
  std::free(attached_name);
  attached_name = nullptr;
}

void cart_make_default() {
  resource_assign_int("CartridgeType", cart_attached_type);
  resource_assign_string("CartridgeFile", attached_name != nullptr ? attached_name : "");
}

const char *cart_current_file() { return attached_name; }

int cart_attached() { return cart_type != CART_NONE ? 1 : 0; }
