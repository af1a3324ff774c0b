// The cartridge's settings: CartridgeType and CartridgeFile. Each setter
// stores its value and attaches; a refused image is logged by the attach and
// does not refuse the setting, so a configuration naming a missing file
// still loads.
#include <cstring>

#include "c64/cart.h"
#include "core/resources.h"
#include "core/util.h"

namespace {

int type_setting = CART_NONE;
char *file_setting = nullptr;

int set_type(int value) {
  type_setting = value;
  cart_insert(value, cart_current_file());
  return 0;
}

int set_file(const char *name) {
  if (name == nullptr) name = "";
  if (file_setting != nullptr && std::strcmp(file_setting, name) == 0) return 0;
  str_assign(&file_setting, name);
  cart_insert(type_setting, name);
  return 0;
}

const resource_row cart_resources[] = {
    resource_int("CartridgeType", CART_NONE, &type_setting, set_type),
    resource_string("CartridgeFile", "", &file_setting, set_file),
    RESOURCE_END,
};

}  // namespace

int cart_register_resources() {
  if (resource_find("CartridgeType") >= 0) return 0;
  return resource_table_register(cart_resources) < 0 ? -1 : 0;
}
