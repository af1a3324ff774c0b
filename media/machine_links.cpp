// The machine's side of the media layer, filled in by the machine.
#include "media/machine_links.h"

media_machine_links media_machine = {};
