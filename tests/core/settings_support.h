// Shared by the tests of the settings registry, the command line, the
// configuration file, the system files and the ROM sets: a log capture and a
// small registry of test settings.
#pragma once
#include <cstdio>
#include <string>

#include "core/log.h"
#include "core/resources.h"
#include "core/util.h"
#include "support/log_capture.h"

namespace settings_test {

using trel_test::LogCapture;

// Test settings: Speed (integer, refuses negatives), Flag (integer),
// PaletteFile (string, may be none), KernalName (string). Each setter counts
// its calls.
struct test_settings {
  static inline int speed = 0, flag = 0, speed_calls = 0, flag_calls = 0;
  static inline char *palette = nullptr, *kernal = nullptr;

  static int speed_set(int v) {
    speed_calls++;
    if (v < 0) return -1;
    speed = v;
    return 0;
  }
  static int flag_set(int v) {
    flag_calls++;
    flag = v;
    return 0;
  }
  static int palette_set(const char *v) {
    str_assign(&palette, v);
    return 0;
  }
  static int kernal_set(const char *v) {
    str_assign(&kernal, v);
    return 0;
  }

  // A fresh registry for "C64" holding the four settings at their defaults.
  static void reset() {
    static const resource_row rows[] = {
        resource_int("Speed", 100, &speed, speed_set),
        resource_int("Flag", 0, &flag, flag_set),
        resource_string("PaletteFile", "default", &palette, palette_set),
        resource_string("KernalName", "kernal", &kernal, kernal_set),
        RESOURCE_END,
    };
    resource_registry_init("C64");
    resource_table_register(rows);
    resource_apply_defaults();
    speed_calls = flag_calls = 0;
  }
};

}  // namespace settings_test
