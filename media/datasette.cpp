// The datasette's motor control. Without a deck model there is no tape to move:
// a motor change only records the state.
#include "media/datasette.h"

int datasette_motor_on = 0;

void datasette_motor_changed(int on) { datasette_motor_on = on; }
