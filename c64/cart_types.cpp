// The supported cartridge types, one row each.
#include "c64/cart.h"
#include "c64/cart_internal.h"

// Ties each cartridge type to its start mode, its image layout and its I/O handlers, so that
// installing and register access need no switch on the type. The lookup below hands out a row,
// which cart_set_type keeps in cart_current for the I/O dispatchers. A null handler is a valid
// entry: the dispatcher then answers -1 to a read and drops a store.
const cart_type_row cart_types[] = {
    {CART_ULTIMAX, "Ultimax", 3, 0, -1, cart_layout_ultimax, nullptr, nullptr, nullptr,
     nullptr},
    {CART_SUPER_SNAPSHOT_4, "Super Snapshot 4", 9, 0, 35, cart_layout_super_snapshot,
     cart_ss4_io1_read, cart_ss4_io1_store, cart_ss4_io2_read, cart_ss4_io2_store},
    {CART_GENERIC_8K, "generic 8 KB", 0, 0, -1, cart_layout_8k, nullptr, nullptr, nullptr,
     nullptr},
    {CART_GENERIC_16K, "generic 16 KB", 1, 0, -1, cart_layout_16k, nullptr, nullptr, nullptr,
     nullptr},
    {CART_ACTION_REPLAY, "Action Replay", 0, 0, 35, cart_layout_action_replay, nullptr,
     cart_ar_io1_store, cart_ar_io2_read, cart_ar_io2_store},
    {CART_KCS_POWER, "KCS Power Cartridge", 0, 0, 3, cart_layout_16k, cart_kcs_io1_read,
     cart_kcs_io1_store, cart_kcs_io2_read, cart_kcs_io2_store},
    {CART_FINAL_III, "Final Cartridge III", 1, 0, 3, cart_layout_16k_banks, cart_fc3_io1_read,
     nullptr, cart_fc3_io2_read, cart_fc3_io2_store},
    {CART_SIMONS_BASIC, "Simons' BASIC", 1, 0, -1, cart_layout_16k, cart_simons_io1_read,
     cart_simons_io1_store, nullptr, nullptr},
    {CART_OCEAN, "Ocean", 1, 1, -1, cart_layout_8k_banks, nullptr, cart_ocean_io1_store,
     nullptr, nullptr},
    {CART_FUN_PLAY, "Fun Play", 1, 1, -1, cart_layout_8k_banks, nullptr,
     cart_funplay_io1_store, nullptr, nullptr},
    {CART_SUPER_GAMES, "Super Games", 0, 0, -1, cart_layout_16k_banks, nullptr, nullptr,
     nullptr, cart_sg_io2_store},
    {CART_NONE, nullptr, 0, 0, -1, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The result points into the constant table, so it stays valid for the whole run and can be kept.
const cart_type_row *cart_type_row_of(int type) {
  if (type == CART_NONE) return nullptr;
  // The CART_NONE row ends the search, so it must stay last; its null layout is never handed out.
  for (const cart_type_row *row = cart_types; row->type != CART_NONE; row++)
    if (row->type == type) return row;
  return nullptr;
}
