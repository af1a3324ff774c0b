// The expansion-port devices gathered for the machine.
#include "c64/expansion.h"

int expansion_register_resources() { return 0; }

int expansion_register_options() { return 0; }

int expansion_setup() { return 0; }

void expansion_reset() {}

void expansion_shutdown() {}

int expansion_snapshot_save(snap_file *) { return 0; }

int expansion_snapshot_load(snap_file *) { return 0; }
