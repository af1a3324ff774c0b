// The freeze button: the freezing types map their freeze mode and raise the
// NMI of source 4; their registers release it.
#include "c64/c64mem.h"
#include "c64/cart.h"
#include "c64/cart_internal.h"
#include "c64/maincpu.h"
#include "core/interrupt.h"

void cart_press_freeze() {
  if (cart_current == nullptr || cart_current->freeze_mode < 0) return;
  c64mem_apply_cart_lines(cart_current->freeze_mode);
  cart_raise_freeze_nmi();
}

void cart_raise_freeze_nmi() {
  set_nmi(&maincpu_int_lines, MAINCPU_SOURCE_FREEZE, 1, maincpu_clock);
}

void cart_release_freeze_nmi() {
  set_nmi(&maincpu_int_lines, MAINCPU_SOURCE_FREEZE, 0, maincpu_clock);
}
