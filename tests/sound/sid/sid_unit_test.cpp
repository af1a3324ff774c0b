// The SID unit: mirrors and shadow registers, the read-modify-write double
// store, reads with sound off, the potentiometers, reset, the engine choice
// and the snapshot module "SID".
#include <gtest/gtest.h>

#include <atomic>

#include "core/snapshot.h"
#include "sound/script_sink.h"
#include "sound/sid/fastsid.h"
#include "support/tempdir.h"

using namespace sound_test;

namespace {

// The mouse's state as the host's mouse code keeps it.
int test_mouse_enabled = 0;
int test_mouse_available = 0;
std::atomic<int> test_mouse_moved{0};

// A fixture whose tests start from reset() with the mouse off, no mouse driver and no Arcus
// engine. The pointers in sid_mouse refer to file-level variables, so they stay valid from one
// test to the next.
class SidUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    test_mouse_enabled = 0;
    test_mouse_available = 0;
    test_mouse_moved = 0;
    // The hook and the engine table are global, so what an earlier test installed would otherwise
    // carry over into this one.
    sid_read_mickeys = nullptr;
    sid_mouse = {.enabled = &test_mouse_enabled, .available = &test_mouse_available, .moved = &test_mouse_moved};
    sidsynth_set_arcus_ops(nullptr);
  }
  void TearDown() override {
    // Stopping comes first, so that an engine opened through a registered table is closed while
    // that table is still in place.
    sound_stop();
    sidsynth_set_arcus_ops(nullptr);
  }
};

TEST_F(SidUnit, MirrorsReachTheThirtyTwoRegisters) {
  sound_core.enabled = 0;
  // The low five address bits pick the register: 0xD420 gives 0, 0xD7FF gives 31 and 0xD5F8 gives
  // 24. With sound off the shadow copies must still be kept.
  sid_io_store(0xD420, 0x12);
  sid_io_store(0xD7FF, 0x34);
  sid_io_store(0xD5F8, 0x56);
  EXPECT_EQ(sid_shadow_regs[0], 0x12);
  EXPECT_EQ(sid_shadow_regs[31], 0x34);
  EXPECT_EQ(sid_shadow_regs[24], 0x56);
}

TEST_F(SidUnit, ReadModifyWriteStoresTwice) {
  ASSERT_EQ(sound_catch_up(), 0);
  test_cpu_clock += 100;
  EXPECT_EQ(sid_io_read(0xD418), 0);  // sid_last_read = 0 (nothing stored yet)
  test_cpu_clock += 2;
  test_rmw_flag = 1;
  // The device opened at clock 1000 and the clock now stands at 1102. The first of the two stores
  // is stamped 1101, hence 101 cycles in the dump, and the second 1102, one cycle later. The clock
  // must end where it began, so the step back is undone.
  sid_io_store(0xD418, 0x01);
  test_rmw_flag = 0;
  ASSERT_EQ(script.dumps.size(), 2u);
  EXPECT_EQ(script.dumps[0], "101 24 0");  // the old value, one cycle early
  EXPECT_EQ(script.dumps[1], "1 24 1");
  EXPECT_EQ(sid_shadow_regs[24], 1);
  EXPECT_EQ(test_cpu_clock, 1102u);
}

TEST_F(SidUnit, ReadsWithSoundOff) {
  LogCapture log;
  sound_core.enabled = 0;
  EXPECT_EQ(sid_io_read(0xD419), 255);
  EXPECT_EQ(sid_io_read(0xD41A), 255);
  // Checked before the other reads: the two potentiometer registers answer without the warning
  // that reads of sound registers bring.
  EXPECT_EQ(log.text().find("SID"), std::string::npos);
  EXPECT_EQ(sid_io_read(0xD418), 0);
  sid_io_read(0xD41B);
  sid_io_read(0xD41C);
  const std::string text = log.text();
  const std::string warning = "SID: Warning: program reading sid-registers (no sound)";
  ASSERT_NE(text.find(warning), std::string::npos);
  EXPECT_EQ(text.find(warning), text.rfind(warning));  // once until the next reset
  // Clearing the registers arms the warning again. The next read adds a second copy, so the first
  // and last match then differ.
  sid_clear_registers();
  sid_io_read(0xD41B);
  EXPECT_NE(log.text().find(warning), log.text().rfind(warning));
}

TEST_F(SidUnit, PotsWithTheMouse) {
  test_mouse_enabled = 1;
  EXPECT_EQ(sid_io_read(0xD419), 255);  // no mouse driver: whatever sound does
  EXPECT_EQ(sid_io_read(0xD41A), 255);
  test_mouse_available = 1;
  // Static, because a lambda that is to become a plain function pointer cannot capture a local
  // variable.
  static int dx_next;
  dx_next = 3;
  sid_read_mickeys = [](int *dx, int *dy) {
    *dx = dx_next;
    *dy = -7;
    dx_next = 0;
  };
  mouse_pot_x = 10;
  mouse_pot_y = 0;
  test_mouse_moved = 1;
  // A movement of 3 takes the X position from 10 to 11. The register then shows 11 >> 1 = 5 with
  // bit 0 masked off, which is 4.
  EXPECT_EQ(sid_io_read(0xD419), (11 >> 1) & 0x7E);
  // Reading the X register alone has already updated Y as well and cleared the moved flag, so one
  // fetch serves both axes.
  EXPECT_EQ(mouse_pot_y, static_cast<uint8_t>(-2));
  EXPECT_EQ(test_mouse_moved, 0);
  EXPECT_EQ(sid_io_read(0xD419), (11 >> 1) & 0x7E);  // no movement since
  // Y counts the other way, down from 255: position 254 leaves 1, which the shift turns into 0.
  EXPECT_EQ(sid_io_read(0xD41A), ((255 - 254) >> 1) & 0x7E);
}

TEST_F(SidUnit, LastWrittenValueFades) {
  ASSERT_EQ(sound_catch_up(), 0);
  sid_io_store(0xD418, 0xFF);
  const uint32_t t = test_cpu_clock;
  EXPECT_EQ(sid_io_read(0xD418), 0xFF);
  test_cpu_clock = t + 14;
  // Bits fade from the low end: one is gone after 14 cycles (0xFE), three after 40 (0xF8) and all
  // eight by 105. Register 0 was never stored here yet shows the same fading value, so it belongs
  // to the whole chip and not to one register.
  EXPECT_EQ(sid_io_read(0xD418), 0xFE);
  test_cpu_clock = t + 40;
  EXPECT_EQ(sid_io_read(0xD400), 0xF8);
  test_cpu_clock = t + 105;
  EXPECT_EQ(sid_io_read(0xD418), 0);
}

TEST_F(SidUnit, ResetSilencesThroughOrdinaryStores) {
  for (int r = 0; r < 25; r++) sid_io_store(static_cast<uint16_t>(0xD400 + r), 0x55);
  // The stores above opened the device and left their own dump lines; dropping them leaves just
  // those of the reset to count.
  script.dumps.clear();
  test_cpu_clock += 500;
  sid_clear_registers();
  for (uint8_t v : sid_shadow_regs) EXPECT_EQ(v, 0);
  ASSERT_EQ(script.dumps.size(), 32u);
  // The first zero store carries the 500 cycles since the last store. The other 31 happen at the
  // same clock and so carry 0.
  EXPECT_EQ(script.dumps[0], "500 0 0");
  EXPECT_EQ(script.dumps[31], "0 31 0");
  // The reset also discards samples rendered so far and moves the sample clock up to the CPU
  // clock, so no old sound is played afterwards.
  EXPECT_EQ(sound_core.buffered, 0);
  EXPECT_EQ(sound_core.clock, static_cast<double>(test_cpu_clock));
}

TEST_F(SidUnit, ArcusWithoutItsEngineFallsBackToTheFastEngine) {
  LogCapture log;
  sid_use_arcus = 1;
  ASSERT_EQ(sound_catch_up(), 0);
  EXPECT_EQ(sidsynth_uses_arcus, 0);
  EXPECT_NE(log.text().find("Arcus engine not available: using the fast engine"), std::string::npos);
  // The fast engine answers: its state text.
  char *text = sidsynth_describe(sound_core.synth_state);
  // A match at position 0 with rfind(x, 0) is a prefix test. The description is allocated for the
  // caller, who must free it.
  EXPECT_EQ(std::string(text).rfind("#SID: clk=", 0), 0u);
  std::free(text);
}

struct FakeArcus {
  int opens = 0, renders = 0, stores = 0, closes = 0;
  int rate = 0;
};
FakeArcus fake;
// Only the address matters: it is the handle that the fake open returns.
int fake_state;
// The initializers are positional, so their order must follow the fields of sidsynth_engine_ops.
// The lambdas capture nothing and count their calls in the global fake.
const sidsynth_engine_ops fake_ops = {
    "fake",
    [](int rate, int) -> void * {
      fake.opens++;
      fake.rate = rate;
      return &fake_state;
    },
    [](void *) { fake.closes++; },
    [](void *, int16_t *b, int n) {
      fake.renders++;
      for (int i = 0; i < n; i++) b[i] = 77;
      return 0;
    },
    [](void *, int, uint8_t) { fake.stores++; },
    [](void *, int) { return 0x1AB; },
    [](void *) { return mem_strdup(""); },
    [](void *, uint32_t) {},
    [](void *, uint32_t) {},
};

TEST_F(SidUnit, EngineChoiceIsLatchedAtOpen) {
  fake = FakeArcus{};
  sidsynth_set_arcus_ops(&fake_ops);
  sid_use_arcus = 1;
  // A setting of 1 renders two samples for each one played, so the engine is opened at 2 x 22050 =
  // 44100 Hz.
  sound_core.oversample = 1;
  ASSERT_EQ(sound_catch_up(), 0);
  EXPECT_EQ(sidsynth_uses_arcus, 1);
  EXPECT_EQ(fake.rate, 44100);
  test_cpu_clock += 1000;
  // The store first catches up, which renders the 1000 elapsed cycles in a single call, and then
  // hands the value to the engine.
  sid_io_store(0xD404, 0x11);
  EXPECT_EQ(fake.renders, 1);
  EXPECT_EQ(fake.stores, 1);
  EXPECT_EQ(sound_core.sample_buffer[0], 77);
  EXPECT_EQ(sid_io_read(0xD41B), 0xAB);  // low 8 bits kept
  // A change of the setting alone does nothing until the engine is reopened.
  sid_use_arcus = 0;
  EXPECT_EQ(sidsynth_uses_arcus, 1);
  sound_stop();
  EXPECT_EQ(fake.closes, 1);
  ASSERT_EQ(sound_catch_up(), 0);
  EXPECT_EQ(sidsynth_uses_arcus, 0);
  // Still one: the second opening went to the fast engine and not through the fake table.
  EXPECT_EQ(fake.opens, 1);
}

class SidSnapshot : public SidUnit {
 protected:
  // Must stay declared before path, whose initializer uses it; members are initialized in the
  // order of declaration.
  trel_test::TempDir dir;
  std::string path = dir.file("s.tsf");

  void write_module(uint8_t major, uint8_t minor, const uint8_t *bytes, size_t count) {
    snap_file *f = snap_file_create(path.c_str(), 1, 0, "C64");
    ASSERT_NE(f, nullptr);
    snap_module *m = snap_module_begin(f, "SID", major, minor);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(snap_module_put_bytes(m, bytes, count), 0);
    ASSERT_EQ(snap_module_end(m), 0);
    ASSERT_EQ(snap_file_close(f), 0);
  }
  int load() {
    uint8_t major, minor;
    snap_file *f = snap_file_open(path.c_str(), &major, &minor, "C64");
    // -2 tells a file that cannot be opened from the -1 of a failed module load.
    if (!f) return -2;
    int r = sid_snapshot_load(f);
    snap_file_close(f);
    return r;
  }
};

TEST_F(SidSnapshot, SavesTheThirtyTwoRegistersAndLoadsThemBack) {
  // The values run from 1 to 218, all different and none zero, so a swapped or skipped register
  // would show.
  for (int i = 0; i < 32; i++) sid_shadow_regs[i] = static_cast<uint8_t>(i * 7 + 1);
  snap_file *f = snap_file_create(path.c_str(), 1, 0, "C64");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(sid_snapshot_save(f), 0);
  ASSERT_EQ(snap_file_close(f), 0);
  const std::string bytes = trel_test::read_file(path);
  // The module: name padded to 16, version 1.0, size (header + 32), the registers.
  const size_t at = bytes.find("SID");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(bytes.size(), at + SNAP_MODULE_HEADER + 32);
  EXPECT_EQ(static_cast<uint8_t>(bytes[at + 16]), 1);
  EXPECT_EQ(static_cast<uint8_t>(bytes[at + 17]), 0);
  EXPECT_EQ(static_cast<uint8_t>(bytes[at + 18]), SNAP_MODULE_HEADER + 32);
  for (int i = 0; i < 32; i++)
    EXPECT_EQ(static_cast<uint8_t>(bytes[at + SNAP_MODULE_HEADER + static_cast<size_t>(i)]), i * 7 + 1);

  // Wiped so that the values checked below can come only from the file. The device is then opened
  // to give the load something to close.
  std::memset(sid_shadow_regs, 0, sizeof sid_shadow_regs);
  ASSERT_EQ(sound_catch_up(), 0);
  EXPECT_EQ(load(), 0);
  EXPECT_EQ(sound_core.current_sink, nullptr);  // closed: the engine is rebuilt from the registers
  for (int i = 0; i < 32; i++) EXPECT_EQ(sid_shadow_regs[i], i * 7 + 1);
}

TEST_F(SidSnapshot, NewerVersionIsLoggedAndLeavesTheRegisters) {
  LogCapture log;
  uint8_t regs[32];
  std::memset(regs, 0x99, sizeof regs);
  write_module(1, 1, regs, 32);
  sid_shadow_regs[3] = 0x42;
  // A newer module is no error for the caller: the load returns 0, logs the version and takes none
  // of the 0x99 bytes.
  EXPECT_EQ(load(), 0);
  EXPECT_EQ(sid_shadow_regs[3], 0x42);
  EXPECT_NE(log.text().find("SID: Snapshot module version (1.1) newer than 1.0."), std::string::npos);
}

TEST_F(SidSnapshot, ShortOrMissingModuleFailsAndLeavesTheRegisters) {
  uint8_t regs[31];
  std::memset(regs, 0x99, sizeof regs);
  // One byte short of a full set. The registers must come through untouched, with no partial copy
  // of 0x99 in them.
  write_module(1, 0, regs, 31);
  sid_shadow_regs[3] = 0x42;
  EXPECT_EQ(load(), -1);
  for (int i = 0; i < 32; i++) EXPECT_EQ(sid_shadow_regs[i], i == 3 ? 0x42 : 0) << i;

  snap_file *f = snap_file_create(path.c_str(), 1, 0, "C64");
  ASSERT_NE(f, nullptr);
  snap_file_close(f);
  // The file itself is valid but holds no module, so the result is -1 and not the -2 of a failed
  // open.
  EXPECT_EQ(load(), -1);
}

}  // namespace
