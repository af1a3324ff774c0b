// The media layer's links to the C64, filled as the machine's set-up fills
// them, for tests that run media code without the whole set-up.
#pragma once
#include "c64/c64.h"

inline void link_media_to_the_machine() { c64_wire_media(); }
