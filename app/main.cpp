// The program's entry point: start-up in its fixed order, then the machine runs.
#include "app/startup.h"

int main(int argc, char **argv) { return startup_run(argc, argv); }
