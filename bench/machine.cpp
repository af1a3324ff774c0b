// The whole machine headless from power-up: each iteration powers the C64 up
// and runs 500 frames (about 10 emulated seconds: the boot with its RAM test,
// then the idle BASIC prompt). Reports emulated cycles per second and the speed
// as a multiple of a real PAL C64 (985248 cycles per second). The second
// benchmark does the same with drive 8 a hardware-level 1541-II running its
// own DOS alongside; the third powers up with that drive and a disk, types
// LOAD"P",8 once BASIC is ready and lets the drive load a 16-block program
// through its DOS during the timed frames (checked loaded at the end).
// The ROMs are kernal, basic and chargen (and dos1541ii for the drive) in
// TREL_BENCH_ROMS, or in roms/c64 of the test-data folder (TREL_TESTDATA, or
// ../shared/testdata beside the checkout); the palette comes from C64/ of the
// build folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/startup.h"
#include "c64/c64.h"
#include "c64/c64mem.h"
#include "c64/maincpu.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/sysfile.h"
#include "core/util.h"
#include "drive/drive.h"
#include "media/attach.h"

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
      system_file_register_settings() < 0 || app_register_machine_settings() < 0)
    return false;
  resource_apply_defaults();
  const std::string path = rom_folder() + ";" + build_folder() + "/C64";
  resource_assign_string("Directory", path.c_str());
  // The test-data folder names the 1541-II ROM after its part.
  resource_assign_string("DosName1541ii", "dos1541ii");
  if (app_setup_machine() < 0) {
    std::fprintf(stderr, "machine set-up failed (ROMs looked for in %s)\n", path.c_str());
    return false;
  }
  maincpu_start(0);
  state = 1;
  return true;
}

// One frame's worth of cycles; a clock rebase at a frame end only makes that
// one chunk longer.
void run_frames(int frames) {
  for (int f = 0; f < frames; f++) {
    const uint32_t start = maincpu_clock;
    maincpu_execute(start + C64_CYCLES_PER_FRAME);
  }
}

void power_up() {
  c64_cold_start();
  maincpu_step();  // the RESET, which sets the clock back to 6
}

void count_cycles(benchmark::State &state, uint64_t cycles) {
  state.counters["emulated_cycles_per_second"] =
      benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
  state.counters["speed_x_pal_c64"] = benchmark::Counter(
      static_cast<double>(cycles) / C64_PAL_CYCLES_PER_SECOND, benchmark::Counter::kIsRate);
}

void run_from_power_up(benchmark::State &state) {
  uint64_t cycles = 0;
  for (auto _ : state) {
    power_up();
    run_frames(FRAMES);
    cycles += static_cast<uint64_t>(FRAMES) * C64_CYCLES_PER_FRAME;
  }
  count_cycles(state, cycles);
}

void BM_MachineFromPowerUp(benchmark::State &state) {
  if (!set_up()) {
    state.SkipWithError("no ROMs: set TREL_BENCH_ROMS or TREL_TESTDATA");
    return;
  }
  run_from_power_up(state);
}
BENCHMARK(BM_MachineFromPowerUp)->Unit(benchmark::kMillisecond);

// The machine with drive 8 a hardware-level 1541-II; false (and the state
// skipped) without its ROM.
bool set_up_drive8(benchmark::State &state) {
  if (!set_up()) {
    state.SkipWithError("no ROMs: set TREL_BENCH_ROMS or TREL_TESTDATA");
    return false;
  }
  if (resource_assign_int("Drive8Type", DRIVE_TYPE_1541II) < 0 ||
      resource_assign_int("DriveTrueEmulation", 1) < 0 || !drive_is_enabled(0)) {
    state.SkipWithError("no 1541-II ROM (dos1541ii) beside the machine's ROMs");
    return false;
  }
  return true;
}

void BM_MachineWithDrive8(benchmark::State &state) {
  if (!set_up_drive8(state)) return;
  run_from_power_up(state);
  resource_assign_int("DriveTrueEmulation", 0);
}
BENCHMARK(BM_MachineWithDrive8)->Unit(benchmark::kMillisecond);

// A D64 with one program, "P", loading at $0801, whose blocks follow a chain
// of (track, sector) places on tracks 1 to 17; the BAM marks them used.
constexpr int D64_BYTES = 174848;
constexpr int BLOCK = 256;
constexpr int DIR_TRACK = 18;
constexpr int FILE_TRACK = 17;
constexpr int SECTORS_1_TO_17 = 21;
constexpr uint16_t LOAD_ADDRESS = 0x0801;
constexpr int BOOT_FRAMES = 200;  // BASIC is ready

using block_chain = std::vector<std::pair<int, int>>;

// Bytes a program of that many blocks loads (the load address takes two).
constexpr int program_bytes(int blocks) { return blocks * 254 - 2; }

int track_offset(int track) {
  int offset = 0;
  for (int t = 1; t < track; t++) offset += (t <= 17 ? 21 : t <= 24 ? 19 : t <= 30 ? 18 : 17) * BLOCK;
  return offset;
}

// The first two bytes are an empty line link, so BASIC's relinking after the
// LOAD leaves the bytes as they came.
uint8_t program_byte(int i) { return i < 2 ? 0 : static_cast<uint8_t>(i * 7 + (i >> 8)); }

// Sectors 0 to blocks - 1 of track 17, one after the other.
block_chain chain_on_track_17(int blocks) {
  block_chain chain;
  for (int s = 0; s < blocks; s++) chain.emplace_back(FILE_TRACK, s);
  return chain;
}

// As the DOS writes a file: from track 17 outwards, INTERLEAVE sectors apart
// on a track.
constexpr int INTERLEAVE = 10;
block_chain chain_as_the_dos_writes(int blocks) {
  block_chain chain;
  for (int track = FILE_TRACK; static_cast<int>(chain.size()) < blocks; track--) {
    bool used[SECTORS_1_TO_17] = {};
    int sector = 0;
    for (int n = 0; n < SECTORS_1_TO_17 && static_cast<int>(chain.size()) < blocks; n++) {
      while (used[sector]) sector = (sector + 1) % SECTORS_1_TO_17;
      used[sector] = true;
      chain.emplace_back(track, sector);
      sector = (sector + INTERLEAVE) % SECTORS_1_TO_17;
    }
  }
  return chain;
}

std::vector<uint8_t> d64_with_program(const block_chain &chain) {
  std::vector<uint8_t> d64(D64_BYTES, 0);
  uint8_t *bam = &d64[track_offset(DIR_TRACK)];
  bam[0] = DIR_TRACK;
  bam[1] = 1;
  bam[2] = 'A';
  for (int t = 1; t <= 35; t++) {
    const int sectors = (track_offset(t + 1) - track_offset(t)) / BLOCK;
    uint32_t free_map = (1u << sectors) - 1;
    if (t == DIR_TRACK) free_map &= ~3u;
    for (const auto &[track, sector] : chain)
      if (track == t) free_map &= ~(1u << sector);
    uint8_t *entry = &bam[4 * t];
    entry[0] = static_cast<uint8_t>(std::popcount(free_map));
    for (int b = 0; b < 3; b++) entry[1 + b] = static_cast<uint8_t>(free_map >> (8 * b));
  }
  std::fill(bam + 0x90, bam + 0xAB, 0xA0);
  bam[0x90] = 'B';
  bam[0xA2] = 'B';
  bam[0xA3] = 'M';
  bam[0xA5] = '2';
  bam[0xA6] = 'A';
  uint8_t *dir = bam + BLOCK;
  dir[1] = 0xFF;
  dir[2] = 0x82;  // PRG, closed
  dir[3] = static_cast<uint8_t>(chain[0].first);
  dir[4] = static_cast<uint8_t>(chain[0].second);
  std::fill(dir + 5, dir + 21, 0xA0);
  dir[5] = 'P';
  dir[30] = static_cast<uint8_t>(chain.size());
  int n = 0;
  for (size_t b = 0; b < chain.size(); b++) {
    uint8_t *block = &d64[track_offset(chain[b].first) + chain[b].second * BLOCK];
    const bool last = b + 1 == chain.size();
    block[0] = last ? 0 : static_cast<uint8_t>(chain[b + 1].first);
    block[1] = last ? 0xFF : static_cast<uint8_t>(chain[b + 1].second);
    int at = 2;
    if (b == 0) {
      block[at++] = LOAD_ADDRESS & 0xFF;
      block[at++] = LOAD_ADDRESS >> 8;
    }
    for (; at < BLOCK; at++) block[at] = program_byte(n++);
  }
  return d64;
}

bool program_loaded(int bytes) {
  for (int i = 0; i < bytes; i++)
    if (c64mem_read_ram(LOAD_ADDRESS + i) != program_byte(i)) return false;
  return true;
}

void type_load_command() {
  static constexpr std::array<uint8_t, 10> text = {'L', 'O', 'A', 'D', '"', 'P', '"', ',', '8', 13};
  constexpr uint16_t KEYBOARD_BUFFER = 0x0277;
  constexpr uint16_t KEYBOARD_COUNT = 0xC6;
  for (size_t i = 0; i < text.size(); i++) c64mem_store_ram(KEYBOARD_BUFFER + i, text[i]);
  c64mem_store_ram(KEYBOARD_COUNT, static_cast<uint8_t>(text.size()));
}

// Each iteration powers up, waits for BASIC, types LOAD"P",8 and runs
// load_frames more frames; the program must have arrived whole at the end.
void run_loads(benchmark::State &state, const block_chain &chain, int load_frames) {
  char name[] = "/tmp/trel-bench-XXXXXX";
  const int fd = temp_file_create(name);
  if (fd < 0) {
    state.SkipWithError("no temporary file");
    return;
  }
  close(fd);
  const std::vector<uint8_t> d64 = d64_with_program(chain);
  if (file_write_all(name, d64.data(), d64.size()) < 0 || unit_attach_disk(8, name) < 0) {
    state.SkipWithError("the disk image could not be attached");
    unlink(name);
    return;
  }
  const int bytes = program_bytes(static_cast<int>(chain.size()));
  uint64_t cycles = 0;
  bool loaded = true;
  for (auto _ : state) {
    power_up();
    run_frames(BOOT_FRAMES);
    type_load_command();
    run_frames(load_frames);
    loaded = loaded && program_loaded(bytes);
    cycles += static_cast<uint64_t>(BOOT_FRAMES + load_frames) * C64_CYCLES_PER_FRAME;
  }
  unit_detach_disk(8);
  unlink(name);
  if (!loaded) {
    state.SkipWithError("the program did not load in time");
    return;
  }
  count_cycles(state, cycles);
}

// 16 blocks one after the other on track 17.
constexpr int LOAD_BLOCKS = 16;
constexpr int LOAD_FRAMES = 1100;  // about 22 emulated seconds for the load

void BM_MachineLoadingThroughDrive8(benchmark::State &state) {
  if (!set_up_drive8(state)) return;
  run_loads(state, chain_on_track_17(LOAD_BLOCKS), LOAD_FRAMES);
  resource_assign_int("DriveTrueEmulation", 0);
}
BENCHMARK(BM_MachineLoadingThroughDrive8)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole machine as a user runs it: sound on (the fast SID engine into the
// "dummy" device, which renders every sample and drops it), every frame
// drawn, no speed limit, and the 1541-II loading a program of BIG_BLOCKS
// blocks laid out as the DOS writes it.
constexpr int BIG_BLOCKS = 150;
constexpr int BIG_LOAD_FRAMES = 5000;  // the load takes about 4,850 of them (97 emulated seconds)

void BM_WholeMachineLoading150Blocks(benchmark::State &state) {
  if (!set_up_drive8(state)) return;
  resource_assign_int("Speed", 0);
  resource_assign_int("RefreshRate", 1);
  resource_assign_int("SidUseArcus", 0);
  resource_assign_string("SoundDeviceName", "dummy");
  resource_assign_int("Sound", 1);
  run_loads(state, chain_as_the_dos_writes(BIG_BLOCKS), BIG_LOAD_FRAMES);
  resource_assign_int("Sound", 0);
  resource_assign_int("RefreshRate", 0);
  resource_assign_int("Speed", 100);
  resource_assign_int("DriveTrueEmulation", 0);
}
BENCHMARK(BM_WholeMachineLoading150Blocks)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
