// Kernal trap dispatch. No trap table is installed yet, so every BRK is a plain BRK.
#include "media/kernal_traps.h"

int kernal_trap_dispatch() { return -1; }
