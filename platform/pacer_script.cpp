// The frame pacer's headless-script command: `speed FILE` writes the last
// measured speed and frame rate ("speed PERCENT\nfps RATE\n", one decimal;
// -1.0 while the measurement is held).
#include <cstdio>

#include "platform/headless_script.h"
#include "platform/pacer.h"
#include "platform/script_machine.h"

namespace {

int write_speed(const char *file_name, void *) {
  std::FILE *f = std::fopen(file_name, "w");
  if (!f) return -1;
  const int printed = std::fprintf(f, "speed %.1f\nfps %.1f\n", pacer_speed_percent(), pacer_frame_rate());
  const int closed = std::fclose(f);
  return printed < 0 || closed != 0 ? -1 : 0;
}

int speed_run(const char *args) { return script_file_replace(args, write_speed, nullptr); }

}  // namespace

const script_command script_pacer_commands[] = {
    {"speed", script_file_check, speed_run},
    {nullptr, nullptr, nullptr},
};
