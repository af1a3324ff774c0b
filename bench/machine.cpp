// The whole machine headless from power-up: each iteration powers the C64 up
// and runs 500 frames (about 10 emulated seconds: the boot with its RAM test,
// then the idle BASIC prompt). Reports emulated cycles per second and the speed
// as a multiple of a real PAL C64 (985248 cycles per second). The second
// benchmark does the same with drive 8 a hardware-level 1541-II running its
// own DOS alongside.
// The ROMs are kernal, basic and chargen (and dos1541ii for the drive) in
// TREL_BENCH_ROMS, or in roms/c64 of the test-data folder (TREL_TESTDATA, or
// ../shared/testdata beside the checkout); the palette comes from C64/ of the
// build folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "c64/c64.h"
#include "c64/maincpu.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/sysfile.h"
#include "drive/drive.h"

namespace {

constexpr int FRAMES = 500;

std::string rom_folder() {
  if (const char *d = std::getenv("TREL_BENCH_ROMS"); d && *d) return d;
  if (const char *d = std::getenv("TREL_TESTDATA"); d && *d) return std::string(d) + "/roms/c64";
  std::string dir = __FILE__;
  return dir.substr(0, dir.find_last_of('/')) + "/../../shared/testdata/roms/c64";
}

std::string build_folder() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  std::string path(exe, static_cast<size_t>(n));
  path = path.substr(0, path.rfind('/'));  // .../bench
  return path.substr(0, path.rfind('/'));  // the build folder
}

bool set_up() {
  static int state = 0;  // 0 not tried, 1 ready, -1 failed
  if (state) return state > 0;
  state = -1;
  static FILE *devnull = std::fopen("/dev/null", "w");
  log_use_stream(devnull);
  if (resource_registry_init("C64") < 0 || system_file_set_machine("C64") < 0 ||
      system_file_register_settings() < 0 || c64_register_all_resources() < 0)
    return false;
  resource_apply_defaults();
  const std::string path = rom_folder() + ";" + build_folder() + "/C64";
  resource_assign_string("Directory", path.c_str());
  // The test-data folder names the 1541-II ROM after its part.
  resource_assign_string("DosName1541ii", "dos1541ii");
  if (c64_setup_machine() < 0) {
    std::fprintf(stderr, "machine set-up failed (ROMs looked for in %s)\n", path.c_str());
    return false;
  }
  maincpu_start(0);
  state = 1;
  return true;
}

void run_from_power_up(benchmark::State &state) {
  uint64_t cycles = 0;
  for (auto _ : state) {
    c64_cold_start();
    maincpu_step();  // the RESET, which sets the clock back to 6
    for (int f = 0; f < FRAMES; f++) {
      // One frame's worth of cycles; a clock rebase at a frame end only
      // makes that one chunk longer.
      const uint32_t start = maincpu_clock;
      maincpu_execute(start + C64_CYCLES_PER_FRAME);
    }
    cycles += static_cast<uint64_t>(FRAMES) * C64_CYCLES_PER_FRAME;
  }
  state.counters["emulated_cycles_per_second"] =
      benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
  state.counters["speed_x_pal_c64"] = benchmark::Counter(
      static_cast<double>(cycles) / C64_PAL_CYCLES_PER_SECOND, benchmark::Counter::kIsRate);
}

void BM_MachineFromPowerUp(benchmark::State &state) {
  if (!set_up()) {
    state.SkipWithError("no ROMs: set TREL_BENCH_ROMS or TREL_TESTDATA");
    return;
  }
  run_from_power_up(state);
}
BENCHMARK(BM_MachineFromPowerUp)->Unit(benchmark::kMillisecond);

void BM_MachineWithDrive8(benchmark::State &state) {
  if (!set_up()) {
    state.SkipWithError("no ROMs: set TREL_BENCH_ROMS or TREL_TESTDATA");
    return;
  }
  if (resource_assign_int("Drive8Type", DRIVE_TYPE_1541II) < 0 ||
      resource_assign_int("DriveTrueEmulation", 1) < 0 || !drive_is_enabled(0)) {
    state.SkipWithError("no 1541-II ROM (dos1541ii) beside the machine's ROMs");
    return;
  }
  run_from_power_up(state);
  resource_assign_int("DriveTrueEmulation", 0);
}
BENCHMARK(BM_MachineWithDrive8)->Unit(benchmark::kMillisecond);

}  // namespace
