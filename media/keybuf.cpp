// The keyboard-buffer feeder's set-up. Feeding text comes with autostart,
// its only user; until then the locations are only kept.
#include "media/keybuf.h"

namespace {

keybuf_locations locations = {};

}  // namespace

void keybuf_setup(const keybuf_locations &where) {
  locations = where;
}
