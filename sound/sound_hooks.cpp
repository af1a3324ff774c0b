// The services of the user interface and the pacer that the sound core calls,
// filled in by them at their set-up, and the wall clock in seconds.
#include <ctime>

#include "sound/sound.h"

sound_host_hooks sound_hooks = {nullptr, nullptr, nullptr, nullptr, nullptr};
sound_card_calls sound_card = {};

long sound_now_seconds() {
  if (sound_hooks.now_seconds) return sound_hooks.now_seconds();
  return static_cast<long>(std::time(nullptr));
}
