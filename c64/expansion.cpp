// The expansion-port devices gathered for the machine.
#include "c64/expansion.h"

#include "c64/c64io.h"

// Joins the cartridge, REU and TPI to the machine: setup stores their functions in c64io_devices,
// through which the I/O code reaches them, while reset and shutdown call the devices directly.
int expansion_register_resources() { return cart_register_resources(); }

int expansion_register_options() { return 0; }

int expansion_setup() {
  c64io_device_calls &d = c64io_devices;
  d.reu_read = reu_read;
  d.reu_store = reu_store;
  d.reu_trigger_on_ff00 = reu_trigger_on_ff00;
  d.reu_init = reu_init;
  d.reu_allocated = reu_allocated;
  d.reu_snapshot_save = reu_snapshot_save;
  d.reu_snapshot_load = reu_snapshot_load;
  d.tpi_read = tpi_read;
  d.tpi_store = tpi_store;
  d.tpi_snapshot_save = tpi_snapshot_save;
  d.tpi_snapshot_load = tpi_snapshot_load;
  // These dispatchers look at cart_current on each call, so wiring them once also serves
  // cartridges attached or changed later.
  d.cart_io1_read = cart_io1_read;
  d.cart_io1_store = cart_io1_store;
  d.cart_io2_read = cart_io2_read;
  d.cart_io2_store = cart_io2_store;
  d.cart_release_freeze_nmi = cart_release_freeze_nmi;
  d.cart_apply_start_mode = cart_apply_start_mode;
  d.cart_attached = cart_attached;
  return 0;
}

void expansion_reset() { tpi_reset(); }

void expansion_shutdown() {
  cart_remove();
  reu_shutdown();
}

int expansion_snapshot_save(snap_file *) { return 0; }

int expansion_snapshot_load(snap_file *) { return 0; }
