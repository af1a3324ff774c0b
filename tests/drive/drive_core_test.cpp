// The drive core with stand-in drive processors: its settings and options,
// start-up with some, all or none of the DOS ROMs, type switching, the serial
// traps going out and back as hardware-level emulation is switched, the sync
// factor, the per-frame catch-up, the indicators, clock rebasing and image
// binding.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "c64/c64.h"
#include "c64/c64rom.h"
#include "core/cmdline.h"
#include "core/resources.h"
#include "core/sysfile.h"
#include "drive/drive.h"
#include "drive/driverom.h"
#include "media/kernal_traps.h"
#include "media/serial_bus.h"
#include "media/vdrive.h"
#include "support/log_capture.h"
#include "support/tempdir.h"
#include "support/testdata.h"

using trel_test::LogCapture;
using trel_test::TempDir;

namespace {

// What the stand-in processors and the machine were asked to do.
struct calls_seen {
  std::vector<std::pair<int, uint32_t>> executed;  // drive, main clock
  // Zero stands for "no factor handed over yet"; later calls overwrite, so a test sees only the
  // latest factor of each drive.
  uint32_t factor[DRIVE_COUNT] = {0, 0};
  // Holds the type of the last switch, not a count. It starts at -1 because 0 is itself a type,
  // that of no drive.
  int switched[DRIVE_COUNT] = {-1, -1};
  int resets = 0, skips = 0, aligns = 0, writer_picks = 0;
  uint32_t rebased[DRIVE_COUNT] = {0, 0};
  int released[DRIVE_COUNT] = {0, 0};
  // Stays at -1 until the core sets the LEDs, so a mask of 0 (all off) can be told from no call at
  // all.
  int led_mask = -1;
  // Each call is appended, so a test can check the order of the reports and also that an unchanged
  // value was not reported again.
  std::vector<std::pair<int, int>> leds;
  std::vector<std::pair<int, double>> tracks;
};
calls_seen seen;
uint32_t fake_main_clock = 0;
uint32_t fake_drive_clock[DRIVE_COUNT] = {0, 0};
// The offered_buses link reads this at each call, so a test can change the buses after the core
// has started and the next type change sees it.
int offered = DRIVE_BUS_SERIAL | DRIVE_BUS_IEEE488;

// The callbacks get no drive number, so it is a template parameter: stand_in<0>() and
// stand_in<1>() make separate sets of functions that write to separate array entries.
template <int D>
drive_cpu_calls stand_in() {
  // Only the calls these tests watch are filled in. The null entries mean that the core has to get
  // by without a disable hook, guard, alarms or interrupt lines while it runs here.
  return {
      .execute = [](uint32_t clock) { seen.executed.push_back({D, clock}); },
      .build_sync_tables = [](uint32_t f) { seen.factor[D] = f; },
      .skip_stale_cycles = [] { seen.skips++; },
      .align_clock = [] { seen.aligns++; },
      .rebase_main_clock = [](uint32_t amount) { seen.rebased[D] = amount; },
      .switch_type = [](int type) { seen.switched[D] = type; },
      .reset = [] { seen.resets++; },
      .on_disable = nullptr,
      .clock = &fake_drive_clock[D],
      .guard = nullptr,
      .alarms = nullptr,
      .int_lines = nullptr,
  };
}

// A recognisable ROM image: byte i is (i * 13 + seed) & 0xFF.
std::string rom_bytes(size_t size, int seed) {
  std::string s(size, '\0');
  // The factor 13 is odd, so any 256 bytes in a row hold each value once, and images of different
  // seeds differ at every position. Byte 0 is the seed itself, which lets a test identify an image
  // by its first byte.
  for (size_t i = 0; i < size; i++) s[i] = static_cast<char>((i * 13 + static_cast<size_t>(seed)) & 0xFF);
  return s;
}

// The type doubles as the seed: its low byte goes to rom_bytes(), so 1541 gives 5, 1542 gives 6
// and 1571 gives 35.
struct rom_file {
  const char *name;
  size_t size;
  int type;
};
// The names are the factory values of the DosName settings, so a file written under one of them is
// found without changing a setting.
constexpr rom_file all_roms[] = {
    {"dos1541", 16384, DRIVE_TYPE_1541},  {"d1541II", 16384, DRIVE_TYPE_1541II},
    {"dos1571", 32768, DRIVE_TYPE_1571},  {"dos1581", 32768, DRIVE_TYPE_1581},
    {"dos2031", 16384, DRIVE_TYPE_2031},
};

// The image starts at $E000, so the address must not be below that.
uint8_t kernal_at(uint16_t addr) { return c64_kernal_image[addr - 0xE000]; }

class DriveCoreTest : public ::testing::Test {
 protected:
  // One test calls this again in a loop, so it has to work on a core that is already running as
  // well as on a fresh one.
  void SetUp() override {
    seen = calls_seen{};
    fake_main_clock = 1000;
    fake_drive_clock[0] = fake_drive_clock[1] = 0;
    offered = DRIVE_BUS_SERIAL | DRIVE_BUS_IEEE488;
    // Start-up does nothing on a core that is already ready. Without this, a later test would keep
    // the ROMs and drive state of the one before.
    drive_core_forget();
    drive_cpus[0] = stand_in<0>();
    drive_cpus[1] = stand_in<1>();
    drive_indicators = {
        .enable_leds = [](int mask, const int *) { seen.led_mask = mask; },
        .set_led = [](int d, int state) { seen.leds.push_back({d, state}); },
        .show_track = [](int d, double t) { seen.tracks.push_back({d, t}); },
    };
    // pick_c64_writer answers with its own running count, so every pick gives a new number from 1
    // up. The bus releases are counted for each drive by itself.
    drive_link_machine({
        .main_clock = &fake_main_clock,
        .offered_buses = [] { return offered; },
        .pick_c64_writer = [] { return ++seen.writer_picks; },
        .release_bus_outputs = [](int d) { seen.released[d]++; },
    });
    c64_wire_media();  // the traps patch the Kernal image through the media links
    // A Kernal holding the bytes the serial traps expect, with the traps in.
    kernal_traps_set_disabled(1);
    kernal_traps_setup();
    kernal_traps_set_disabled(0);
    // The table ends at the row without a routine. Each row's three check bytes go to its address
    // less $E000, and they have to be there before the traps go in: traps_out() later looks for
    // the first of them.
    for (const kernal_trap *row = c64_serial_traps; row->routine; row++)
      std::memcpy(c64_kernal_image + (row->address - 0xE000), row->check, 3);
    bus_units_setup(c64_serial_traps);
    resource_registry_init("C64");
    cmdline_setup();
    system_file_set_machine("C64");
    // The test's own folder is the whole search path, so exactly the ROMs a test writes there can
    // be found.
    system_file_path_set(dir_.path().c_str());
    ASSERT_EQ(drive_register_resources(), 0);
    ASSERT_EQ(drive_register_options(), 0);
    // From here drive 8 is a 1541 and drive 9 has no model, both with trap idle and with true
    // emulation off. Tests that need something else set it before start().
    resource_apply_defaults();
  }
  void TearDown() override {
    drive_cpus[0] = drive_cpu_defaults[0];
    drive_cpus[1] = drive_cpu_defaults[1];
    drive_indicators = {};
    drive_link_machine({});
    drive_true_emulation = 0;
    drive_core_forget();
    bus_units_setup(nullptr);
    kernal_traps_setup();
  }

  // Types that are not in the table write nothing. Existing files are replaced, so a test that
  // wants its own image under a factory name must write it after this call.
  void put_roms(std::initializer_list<int> types) {
    for (const rom_file &r : all_roms)
      for (int t : types)
        if (t == r.type) trel_test::write_file(dir_.file(r.name), rom_bytes(r.size, r.type & 0xFF));
  }
  void put_all_roms() {
    put_roms({DRIVE_TYPE_1541, DRIVE_TYPE_1541II, DRIVE_TYPE_1571, DRIVE_TYPE_1581, DRIVE_TYPE_2031});
  }
  // The PAL and NTSC clocks of the C64 in Hz. The sync factor is the drive's 1 MHz over the main
  // clock in 16.16: 1000000 * 65536 / 985248 = 66517 for PAL, and 64079 for NTSC.
  int start() { return drive_init_units(985248, 1022730); }
  // A trap that is in place shows as 0x00, a BRK, at its address. Every row has to pass, so a
  // table that is only partly installed does not count as in.
  bool traps_in() const {
    for (const kernal_trap *row = c64_serial_traps; row->routine; row++)
      if (kernal_at(row->address) != 0x00) return false;
    return true;
  }
  // The counterpart looks for the first check byte at every address. It is not just the negation
  // of traps_in(): with some traps in and some out, both answer false.
  bool traps_out() const {
    for (const kernal_trap *row = c64_serial_traps; row->routine; row++)
      if (kernal_at(row->address) != row->check[0]) return false;
    return true;
  }
  // The drive's ROM area starts at $8000 and a 16 KB image sits in its upper half. $EC9B is thus
  // byte 0x6C9B of the area and byte 0x2C9B of the image file.
  uint8_t rom_at(int drive, uint16_t addr) const { return drive_contexts[drive].rom[addr - DRIVE_ROM_START]; }

  TempDir dir_;
};

TEST_F(DriveCoreTest, SettingsHaveTheirDefaultsAndRefuseWhatTheyMust) {
  struct int_row {
    const char *name;
    int factory;
  };
  const int_row ints[] = {
      {"DriveTrueEmulation", 0}, {"Drive8Type", 1541},          {"Drive9Type", 0},
      {"Drive8ParallelCable", 0}, {"Drive9ParallelCable", 0},   {"Drive8ExtendImagePolicy", 0},
      {"Drive9ExtendImagePolicy", 0}, {"Drive8IdleMethod", 2},  {"Drive9IdleMethod", 2},
      {"DriveSyncFactor", -1},
  };
  for (const int_row &r : ints) {
    resource_value v = {};
    ASSERT_EQ(resource_fetch(r.name, &v), 0) << r.name;
    EXPECT_EQ(v.integer, r.factory) << r.name;
  }
  const std::pair<const char *, const char *> names[] = {
      {"DosName1541", "dos1541"}, {"DosName1541ii", "d1541II"}, {"DosName1571", "dos1571"},
      {"DosName1581", "dos1581"}, {"DosName2031", "dos2031"},
  };
  for (const auto &[name, factory] : names) {
    resource_value v = {};
    ASSERT_EQ(resource_fetch(name, &v), 0) << name;
    EXPECT_STREQ(v.text, factory) << name;
  }
  // These lie just outside what is accepted: policies and idle methods run from 0 to 2, and a sync
  // factor is -1, -2 or positive, so 0 and -3 both fail.
  const std::pair<const char *, int> refused[] = {
      {"Drive8Type", 1234},           {"Drive9Type", 1540},           {"Drive8ExtendImagePolicy", 3},
      {"Drive9ExtendImagePolicy", -1}, {"Drive8IdleMethod", 3},       {"Drive9IdleMethod", -1},
      {"DriveSyncFactor", 0},          {"DriveSyncFactor", -3},
  };
  for (const auto &[name, value] : refused) EXPECT_LT(resource_assign_int(name, value), 0) << name << " " << value;
  // A refused value must leave the old one standing, so the drive still has its factory model,
  // idle method and factor.
  EXPECT_EQ(drive_contexts[0].type, 1541);
  EXPECT_EQ(drive_contexts[0].idle_method, 2);
  EXPECT_EQ(drive_sync_factor, -1);
  for (const auto &[name, value] : {std::pair{"Drive8ExtendImagePolicy", 2}, std::pair{"DriveSyncFactor", 70000},
                                    std::pair{"Drive9ParallelCable", 5}, std::pair{"Drive9Type", 0}})
    EXPECT_EQ(resource_assign_int(name, value), 0) << name;
  EXPECT_EQ(drive_units[0].extend_policy, 2);
  // The cable setting is kept as the number given and not reduced to 0 or 1.
  EXPECT_EQ(drive_units[1].parallel_cable, 5);
}

TEST_F(DriveCoreTest, OptionsSetTheirSettings) {
  struct option_case {
    std::vector<std::string> words;
    const char *resource;
    int integer;
    const char *text;
  };
  // The rows run in order on the same registry. That gives the "+" forms and -paldrive something
  // to undo: -paldrive has to bring back -1 after -ntscdrive has set -2.
  const option_case cases[] = {
      {{"-truedrive"}, "DriveTrueEmulation", 1, nullptr},
      {{"+truedrive"}, "DriveTrueEmulation", 0, nullptr},
      {{"-drive9type", "1571"}, "Drive9Type", 1571, nullptr},
      {{"-drive8type", "1542"}, "Drive8Type", 1542, nullptr},
      {{"-parallel8"}, "Drive8ParallelCable", 1, nullptr},
      {{"+parallel8"}, "Drive8ParallelCable", 0, nullptr},
      {{"-parallel9"}, "Drive9ParallelCable", 1, nullptr},
      {{"-drive8idle", "1"}, "Drive8IdleMethod", 1, nullptr},
      {{"-drive9idle", "0"}, "Drive9IdleMethod", 0, nullptr},
      {{"-drivesync", "65536"}, "DriveSyncFactor", 65536, nullptr},
      {{"-ntscdrive"}, "DriveSyncFactor", -2, nullptr},
      {{"-paldrive"}, "DriveSyncFactor", -1, nullptr},
      {{"-dos1541", "a1541"}, "DosName1541", 0, "a1541"},
      {{"-dos1541II", "a1541ii"}, "DosName1541ii", 0, "a1541ii"},
      {{"-dos1571", "a1571"}, "DosName1571", 0, "a1571"},
      {{"-dos1581", "a1581"}, "DosName1581", 0, "a1581"},
      {{"-dos2031", "a2031"}, "DosName2031", 0, "a2031"},
  };
  for (const option_case &c : cases) {
    std::vector<std::string> words = {"trel"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    std::vector<char *> argv;
    // The pointers are taken once the word list is complete. Adding a word afterwards could move
    // the strings and leave argv dangling. The scan gets writable, null-terminated arguments, as
    // main() does.
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    ASSERT_EQ(cmdline_scan(&argc, argv.data()), 0) << c.words[0];
    resource_value v = {};
    ASSERT_EQ(resource_fetch(c.resource, &v), 0);
    // A row with a text checks a string setting, and one without checks the integer; the 0 in the
    // text rows is only a filler.
    if (c.text != nullptr)
      EXPECT_STREQ(v.text, c.text) << c.words[0];
    else
      EXPECT_EQ(v.integer, c.integer) << c.words[0];
  }
  bool ambiguous = false;
  const option_row *row = cmdline_find_option("-drive8idle", &ambiguous);
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->description, "Set drive idling method (0: no traps, 1: skip cycles, 2: trap idle)");
}

TEST_F(DriveCoreTest, StartUpInstallsEachModelsRomAndPlacesTheHead) {
  put_all_roms();
  // Set before start(), so start-up itself has to give drive 9 its model and ROM, without a later
  // type change.
  ASSERT_EQ(resource_assign_int("Drive9Type", 1571), 0);
  LogCapture log;
  ASSERT_EQ(start(), 0);
  EXPECT_TRUE(drive_core_is_ready());
  EXPECT_NE(log.text().find("Drive: Finished loading ROM images."), std::string::npos) << log.text();
  EXPECT_EQ(log.text().find("not available"), std::string::npos) << log.text();
  const std::string r1541 = rom_bytes(16384, 1541 & 0xFF);
  const std::string r1571 = rom_bytes(32768, 1571 & 0xFF);
  // A 16 KB ROM lies at +0x4000, where the drive sees it at $C000; this compares the page at
  // $C100. The 1571's 32 KB image on the next line fills the area from its start.
  EXPECT_EQ(std::memcmp(drive_contexts[0].rom + 0x4000 + 0x100, r1541.data() + 0x100, 0x100), 0);
  EXPECT_EQ(std::memcmp(drive_contexts[1].rom, r1571.data(), r1571.size()), 0);
  EXPECT_EQ(seen.switched[0], 1541);
  EXPECT_EQ(seen.switched[1], 1571);
  EXPECT_EQ(seen.released[0], 1);
  EXPECT_EQ(seen.released[1], 1);
  for (const drive_unit &u : drive_units) {
    // The head starts on track 18, half-track 36, whose data is entry 17 because the track arrays
    // count from 0.
    EXPECT_EQ(u.half_track, DRIVE_START_HALF_TRACK);
    EXPECT_EQ(u.track_data, u.gcr_data[17]);
    EXPECT_EQ(u.track_size, 7142);
    EXPECT_EQ(u.write_byte, 0x55);
    EXPECT_EQ(u.read_mode, 1);
  }
  // The sizes follow from one turn of 200000 cycles at 1 MHz and the cycles per byte of each speed
  // zone: 200000 / 26 = 7692 for track 1, / 28 = 7142 for track 18 and / 32 = 6250 for track 42.
  EXPECT_EQ(drive_units[0].track_sizes[0], 7692);
  EXPECT_EQ(drive_units[0].track_sizes[41], 6250);
  EXPECT_EQ(start(), 0) << "a second start-up does nothing";
  // The count is still the one of the first start-up, which shows that the second call returned
  // before touching the drives.
  EXPECT_EQ(seen.released[0], 1);
}

TEST_F(DriveCoreTest, SyncFactorFollowsTheSettingAndTheClockMultiplier) {
  put_all_roms();
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(seen.factor[0], 66517u);
  ASSERT_EQ(resource_assign_int("Drive9Type", 1581), 0);
  EXPECT_EQ(seen.factor[0], 66517u);
  // A 1581 runs at 2 MHz, so its factor is the base times its clock multiplier: 2 * 66517 =
  // 133034. Drive 8 keeps the plain value, as the multiplier belongs to each drive.
  EXPECT_EQ(seen.factor[1], 133034u);
  ASSERT_EQ(resource_assign_int("DriveSyncFactor", -2), 0);
  EXPECT_EQ(seen.factor[0], 64079u);
  EXPECT_EQ(seen.factor[1], 128158u);
  // A positive setting replaces the computed base but not the multiplier, so the 1571 below gets 2
  // * 70000 = 140000 at 2 MHz.
  ASSERT_EQ(resource_assign_int("DriveSyncFactor", 70000), 0);
  EXPECT_EQ(seen.factor[0], 70000u);
  ASSERT_EQ(resource_assign_int("Drive8Type", 1571), 0);
  // The first argument turns the fast clock on or off and the second is the drive. The new factor
  // has to reach the processor at once, without another type change.
  drive_select_2mhz(1, 0);
  EXPECT_EQ(drive_contexts[0].clk_mult, 2);
  EXPECT_EQ(seen.factor[0], 140000u);
  drive_select_2mhz(0, 0);
  EXPECT_EQ(seen.factor[0], 70000u);
}

// Only the 1541-II and 1571 ROMs: the other models are refused once the core
// is ready, and the drive keeps the model it had, ROM and all.
TEST_F(DriveCoreTest, TypeWithAMissingRomIsRefusedAndTheOldModelStays) {
  put_roms({DRIVE_TYPE_1541II, DRIVE_TYPE_1571});
  ASSERT_EQ(resource_assign_int("Drive8Type", 1542), 0);
  LogCapture log;
  ASSERT_EQ(start(), 0);
  const std::string text = log.text();
  for (const char *model : {"1541", "1581", "2031"})
    EXPECT_NE(text.find(std::string("Drive: Error: ") + model + " ROM image not found.  Hardware-level " + model +
                        " emulation is not available."),
              std::string::npos)
        << model << "\n" << text;
  EXPECT_EQ(text.find("1541-II ROM image not found"), std::string::npos);
  ASSERT_EQ(resource_assign_int("DriveTrueEmulation", 1), 0);
  ASSERT_TRUE(drive_is_enabled(0));
  // This is the last type the processor was switched to, so a refused model that still got through
  // to it would show up as a changed value.
  const int switches_before = seen.switched[0];
  for (int type : {1541, 1581, 2031}) {
    EXPECT_LT(resource_assign_int("Drive8Type", type), 0) << type;
    EXPECT_EQ(drive_contexts[0].type, 1542);
    // The 1581 would have set the multiplier to 2, so a refusal that came too late would leave the
    // old model running at the wrong speed.
    EXPECT_EQ(drive_contexts[0].clk_mult, 1);
  }
  EXPECT_EQ(seen.switched[0], switches_before);
  EXPECT_TRUE(drive_is_enabled(0));
  const std::string r1542 = rom_bytes(16384, 1542 & 0xFF);
  EXPECT_EQ(std::memcmp(drive_contexts[0].rom + 0x4000, r1542.data(), r1542.size()), 0);
  // The same refusal without the setting in front: a model without its ROM and a number that is no
  // model both give -1.
  EXPECT_EQ(drive_change_type(1581, 0), -1);
  EXPECT_EQ(drive_change_type(1234, 0), -1);
  // The earlier refusals must not block the drive: a model whose ROM is loaded is still taken.
  EXPECT_EQ(resource_assign_int("Drive8Type", 1571), 0);
  EXPECT_EQ(drive_contexts[0].type, 1571);
  EXPECT_EQ(seen.switched[0], 1571);
}

TEST_F(DriveCoreTest, TypesThatDoNotFitTheBusesAreReplaced) {
  put_all_roms();
  ASSERT_EQ(start(), 0);
  offered = DRIVE_BUS_SERIAL;
  // The assignment succeeds although the drive ends up with another model: a 2031 needs the
  // IEEE-488 bus, so with only the serial bus it becomes a 1541.
  EXPECT_EQ(resource_assign_int("Drive9Type", 2031), 0);
  EXPECT_EQ(drive_contexts[1].type, 1541);
  offered = DRIVE_BUS_IEEE488;
  EXPECT_EQ(resource_assign_int("Drive9Type", 1571), 0);
  // The other way round, a serial drive becomes a 2031 where only IEEE-488 is offered. With no bus
  // at all the drive gets type 0.
  EXPECT_EQ(drive_contexts[1].type, 2031);
  offered = 0;
  EXPECT_EQ(resource_assign_int("Drive9Type", 1581), 0);
  EXPECT_EQ(drive_contexts[1].type, 0);
  // Type 0 needs no bus, so it fits even when none is offered.
  EXPECT_EQ(drive_type_on_bus(0, 0), 1);
}

TEST_F(DriveCoreTest, TrueEmulationTakesTheSerialTrapsOutAndPutsThemBack) {
  put_all_roms();
  ASSERT_EQ(start(), 0);
  ASSERT_TRUE(traps_in());
  EXPECT_FALSE(drive_is_enabled(0));
  ASSERT_EQ(resource_assign_int("DriveTrueEmulation", 1), 0);
  EXPECT_TRUE(traps_out());
  EXPECT_TRUE(drive_is_enabled(0));
  EXPECT_FALSE(drive_is_enabled(1)) << "Drive9Type 0";
  // Bit 0 of the mask is drive 8 and bit 1 is drive 9, so 1 means drive 8 alone and the 3 further
  // down means both.
  EXPECT_EQ(seen.led_mask, 1);
  // One call in the total over both drives: only the drive that was enabled is aligned and has its
  // stale cycles skipped.
  EXPECT_EQ(seen.aligns, 1);
  EXPECT_EQ(seen.skips, 1);
  EXPECT_GT(seen.writer_picks, 0);
  // Switching drive 9 on and off again leaves the traps out while true
  // emulation is on.
  ASSERT_EQ(resource_assign_int("Drive9Type", 1541), 0);
  EXPECT_TRUE(drive_is_enabled(1));
  EXPECT_EQ(seen.led_mask, 3);
  ASSERT_EQ(resource_assign_int("Drive9Type", 0), 0);
  EXPECT_FALSE(drive_is_enabled(1));
  EXPECT_TRUE(traps_out());
  // The count has run since SetUp(), so it includes what start-up did and not just the switching
  // above.
  EXPECT_EQ(seen.released[1], 2);
  ASSERT_EQ(resource_assign_int("DriveTrueEmulation", 0), 0);
  EXPECT_TRUE(traps_in());
  EXPECT_FALSE(drive_is_enabled(0));
  EXPECT_EQ(seen.led_mask, 0);
}

TEST_F(DriveCoreTest, TrueEmulationSetBeforeStartUpActivatesAtStartUp) {
  put_all_roms();
  ASSERT_EQ(resource_assign_int("DriveTrueEmulation", 1), 0);
  // The setting is only remembered here. start() has to act on it, or a drive switched on from the
  // command line would never run.
  EXPECT_TRUE(traps_in()) << "nothing happens before the core is ready";
  ASSERT_EQ(start(), 0);
  EXPECT_TRUE(traps_out());
  EXPECT_TRUE(drive_is_enabled(0));
}

TEST_F(DriveCoreTest, WithoutAnyRomTheCoreStaysOffAndTheTrapsStayIn) {
  ASSERT_EQ(resource_assign_int("DriveTrueEmulation", 1), 0);
  LogCapture log;
  EXPECT_EQ(start(), -1);
  EXPECT_NE(log.text().find("Drive: Error: No ROM image found at all!  Hardware-level emulation is not available."),
            std::string::npos)
      << log.text();
  EXPECT_FALSE(drive_core_is_ready());
  EXPECT_FALSE(drive_is_enabled(0)) << "a drive enabled by the settings cannot run";
  EXPECT_TRUE(traps_in());
  // The setting is still accepted without a core, but it must neither enable the drive nor remove
  // the traps; otherwise no serial device would be left to answer.
  ASSERT_EQ(resource_assign_int("DriveTrueEmulation", 1), 0);
  EXPECT_FALSE(drive_is_enabled(0));
  EXPECT_TRUE(traps_in());
  drive_per_frame();
  EXPECT_TRUE(seen.executed.empty());
}

// The 1541's idle loop where the idle patch goes: JMP $EBFF at $EC9B and the
// two branches of the checksum test, as the 1541 and 1541-II ROMs hold them.
std::string with_idle_loop(std::string rom) {
  // The addresses count from $C000, so the image must be a 16 KB one. The jump's operand is stored
  // low byte first, FF EB, and 0xD0 is the opcode BNE.
  const std::pair<uint16_t, uint8_t> bytes[] = {{0xEC9B, 0x4C}, {0xEC9C, 0xFF}, {0xEC9D, 0xEB}, {0xEAE4, 0xD0},
                                                {0xEAE5, 0x39}, {0xEAE8, 0xD0}, {0xEAE9, 0xDF}};
  for (const auto &[address, value] : bytes) rom[address - 0xC000] = static_cast<char>(value);
  return rom;
}

// The bytes the tests follow: the opcode of the jump and both bytes of each branch.
constexpr uint16_t idle_spots[] = {0xEC9B, 0xEAE4, 0xEAE5, 0xEAE8, 0xEAE9};

TEST_F(DriveCoreTest, IdlePatchFollowsTheIdleMethodWhereTheIdleLoopIs) {
  put_all_roms();
  const std::string r1541 = with_idle_loop(rom_bytes(16384, 1541 & 0xFF));
  trel_test::write_file(dir_.file("dos1541"), r1541);
  ASSERT_EQ(start(), 0);
  // The cast matters where char is signed: 0xEA would otherwise compare as -22 and never equal the
  // ROM's byte.
  auto original = [&](uint16_t a) { return static_cast<uint8_t>(r1541[a - 0xC000]); };
  EXPECT_EQ(rom_at(0, 0xEC9B), 0x00);
  // 0xEA is NOP. The BRK changes the ROM's sum, so the branches that react to a wrong checksum
  // have to go too, or the DOS would fail its own ROM test.
  for (uint16_t a : {0xEAE4, 0xEAE5, 0xEAE8, 0xEAE9}) EXPECT_EQ(rom_at(0, a), 0xEA) << std::hex << a;
  ASSERT_EQ(resource_assign_int("Drive8IdleMethod", 0), 0);
  for (uint16_t a : idle_spots) EXPECT_EQ(rom_at(0, a), original(a)) << std::hex << a;
  ASSERT_EQ(resource_assign_int("Drive8IdleMethod", 2), 0);
  EXPECT_EQ(rom_at(0, 0xEC9B), 0x00);
  ASSERT_EQ(resource_assign_int("Drive8IdleMethod", 1), 0);
  // Skipping cycles works without a patched ROM, so method 1 has to restore the bytes just as
  // method 0 does.
  for (uint16_t a : idle_spots) EXPECT_EQ(rom_at(0, a), original(a)) << std::hex << a;
  ASSERT_EQ(resource_assign_int("Drive8Type", 1542), 0);
  ASSERT_EQ(resource_assign_int("Drive8IdleMethod", 2), 0);
  const std::string r1542 = rom_bytes(16384, 1542 & 0xFF);
  // The pattern has (0x2C9B * 13 + 6) & 0xFF = 0xE5 at $EC9B instead of the jump's 0x4C, so the
  // patch must stay away even with trap idle selected.
  EXPECT_EQ(std::memcmp(drive_contexts[0].rom + 0x4000, r1542.data(), r1542.size()), 0)
      << "a 1541-II ROM without the idle loop stays unpatched";
  ASSERT_EQ(resource_assign_int("Drive8IdleMethod", 0), 0);
  ASSERT_EQ(resource_assign_int("Drive8Type", 1581), 0);
  // The 1581's own patch goes in with idle method 0 as well. The plain pattern holds 0xD0 at $AF6F
  // and 0xD3 at $C0BE, so the JMP $AFCA and the 0x00 can only come from the core.
  EXPECT_EQ(rom_at(0, 0xAF6F), 0x4C);
  EXPECT_EQ(rom_at(0, 0xAF70), 0xCA);
  EXPECT_EQ(rom_at(0, 0xAF71), 0xAF);
  EXPECT_EQ(rom_at(0, 0xC0BE), 0x00);
  EXPECT_EQ(drive_contexts[0].clk_mult, 2);
  EXPECT_EQ(drive_led_colour(0), 1);
}

// Whether trap idle patches a drive's ROM depends on the bytes where the
// patch goes, not on the model: a 1541-II ROM with the idle loop is patched,
// a 1541 ROM without it (or with another jump at $EC9B) is left as it is,
// and the idle method then changes nothing either.
TEST_F(DriveCoreTest, IdlePatchGoesWhereverTheIdleLoopIs) {
  struct Case {
    const char *what;
    int type;
    const char *file;
    bool idle_loop;
    uint8_t jump_high;  // the high byte of the jump at $EC9B
    bool patched;
  } cases[] = {
      {"1541 with the idle loop", DRIVE_TYPE_1541, "dos1541", true, 0xEB, true},
      {"1541-II with the idle loop", DRIVE_TYPE_1541II, "d1541II", true, 0xEB, true},
      {"1541 without it", DRIVE_TYPE_1541, "dos1541", false, 0xEB, false},
      {"1541-II without it", DRIVE_TYPE_1541II, "d1541II", false, 0xEB, false},
      {"1541-II jumping elsewhere", DRIVE_TYPE_1541II, "d1541II", true, 0xEC, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each row needs a fresh start-up, and start() does nothing on a ready core. The folder lives
    // on between rows, so the ROMs are written again to undo the previous row's replacement.
    SetUp();
    put_all_roms();
    std::string rom = rom_bytes(16384, c.type & 0xFF);
    if (c.idle_loop) rom = with_idle_loop(rom);
    // Written in every row, also where there is no idle loop: the right high byte alone must not
    // pass for the jump. With 0xEC the jump goes to $ECFF, which is a different loop.
    rom[0xEC9D - 0xC000] = static_cast<char>(c.jump_high);
    trel_test::write_file(dir_.file(c.file), rom);
    ASSERT_EQ(resource_assign_int("Drive8Type", c.type), 0);
    ASSERT_EQ(start(), 0);
    auto original = [&](uint16_t a) { return static_cast<uint8_t>(rom[a - 0xC000]); };
    EXPECT_EQ(rom_at(0, 0xEC9B), c.patched ? 0x00 : original(0xEC9B));
    for (uint16_t a : {0xEAE4, 0xEAE5, 0xEAE8, 0xEAE9})
      EXPECT_EQ(rom_at(0, a), c.patched ? 0xEA : original(a)) << std::hex << a;
    ASSERT_EQ(resource_assign_int("Drive8IdleMethod", 0), 0);
    // The whole image is compared, so a patch that changed a byte outside the expected places
    // would show here too.
    EXPECT_EQ(std::memcmp(drive_contexts[0].rom + 0x4000, rom.data(), rom.size()), 0) << "restored or untouched";
    ASSERT_EQ(resource_assign_int("Drive8IdleMethod", 2), 0);
    EXPECT_EQ(rom_at(0, 0xEC9B), c.patched ? 0x00 : original(0xEC9B));
  }
}

// The real 1541-II ROM holds the idle loop where the patch goes: trap idle
// patches it, and the other methods put its bytes back.
TEST_F(DriveCoreTest, IdlePatchOfTheReal1541IIRom) {
  const std::string path = trel_test::testdata_path("roms/c64/dos1541ii");
  if (!trel_test::file_readable(path)) GTEST_SKIP() << "test data missing: " << path;
  const std::string rom = trel_test::read_file(path);
  ASSERT_EQ(rom.size(), 16384u);
  put_all_roms();
  // This has to follow put_all_roms(), which writes a pattern image under the same name.
  trel_test::write_file(dir_.file("d1541II"), rom);
  ASSERT_EQ(resource_assign_int("Drive8Type", DRIVE_TYPE_1541II), 0);
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(rom_at(0, 0xEC9B), 0x00);
  for (uint16_t a : {0xEAE4, 0xEAE5, 0xEAE8, 0xEAE9}) EXPECT_EQ(rom_at(0, a), 0xEA) << std::hex << a;
  ASSERT_EQ(resource_assign_int("Drive8IdleMethod", 1), 0);
  EXPECT_EQ(std::memcmp(drive_contexts[0].rom + 0x4000, rom.data(), rom.size()), 0);
  ASSERT_EQ(resource_assign_int("Drive8IdleMethod", 2), 0);
  EXPECT_EQ(rom_at(0, 0xEC9B), 0x00);
}

TEST_F(DriveCoreTest, RomNamesReloadTheirImage) {
  put_roms({DRIVE_TYPE_1541II});
  // Two bytes in front, like a load address, make the file 16386 bytes long. Neither may be zero,
  // since the literal is a C string and would end there.
  trel_test::write_file(dir_.file("other1541"), "\x01\x02" + rom_bytes(16384, 3));
  ASSERT_EQ(start(), 0);
  // One ROM is enough to start the core; the other models just stay unloaded.
  EXPECT_FALSE(drive_rom_loaded(DRIVE_TYPE_1541));
  {
    LogCapture log;
    EXPECT_EQ(resource_assign_string("DosName1541ii", "d1541II"), 0);
    EXPECT_EQ(log.text(), "") << "the same name does nothing";
  }
  {
    LogCapture log;
    EXPECT_EQ(resource_assign_string("DosName1571", "nowhere"), -1);
    EXPECT_NE(log.text().find("1571 ROM image not found."), std::string::npos) << log.text();
  }
  {
    LogCapture log;
    EXPECT_EQ(resource_assign_string("DosName1541", "other1541"), 0);
    EXPECT_NE(log.text().find("two bytes too large"), std::string::npos) << log.text();
    uint32_t sum = 0;
    const std::string body = rom_bytes(16384, 3);
    // The sum covers the body without the two extra bytes. Each run of 256 bytes adds 0 + 1 + ...
    // + 255 = 32640, and 64 runs make 2088960. The cast keeps bytes from 0x80 up positive.
    for (char c : body) sum += static_cast<uint8_t>(c);
    EXPECT_NE(log.text().find("Drive: Warning: Unknown 1541 ROM image.  Sum: " + std::to_string(sum) + "."),
              std::string::npos)
        << log.text();
    EXPECT_TRUE(drive_rom_loaded(DRIVE_TYPE_1541));
    EXPECT_EQ(std::memcmp(drive_rom_image(DRIVE_TYPE_1541), body.data(), body.size()), 0);
  }
  // A suffix names "dos1541-" and the suffix when that file exists.
  trel_test::write_file(dir_.file("dos1541-new"), rom_bytes(16384, 5));
  EXPECT_EQ(drive_select_1541_rom_suffix("new"), 1);
  EXPECT_STREQ(drive_rom_name_1541, "dos1541-new");
  // Byte 0 is the seed, so 5 proves that the new file was loaded in place of the image with seed
  // 3.
  EXPECT_EQ(drive_rom_image(DRIVE_TYPE_1541)[0], 5);
  // There is no "dos1541-old", so the name falls back to the plain "dos1541", just as it does for
  // a null suffix.
  EXPECT_EQ(drive_select_1541_rom_suffix("old"), 1);
  EXPECT_STREQ(drive_rom_name_1541, "dos1541");
  EXPECT_EQ(drive_select_1541_rom_suffix(nullptr), 1);
  EXPECT_STREQ(drive_rom_name_1541, "dos1541");
  EXPECT_EQ(drive_rom_image(DRIVE_TYPE_1541)[0], 5) << "dos1541 is missing: the image stays";
  // A failed reload keeps the image loaded before.
  trel_test::write_file(dir_.file("short1541"), rom_bytes(100, 0));
  // 100 bytes is no valid ROM size. The load has to fail before it overwrites the image that
  // drives may be using.
  EXPECT_EQ(resource_assign_string("DosName1541", "short1541"), -1);
  EXPECT_TRUE(drive_rom_loaded(DRIVE_TYPE_1541));
  EXPECT_EQ(drive_rom_image(DRIVE_TYPE_1541)[0], 5);
}

TEST_F(DriveCoreTest, PerFrameRunsEnabledDrivesAndReportsIndicators) {
  put_all_roms();
  ASSERT_EQ(resource_assign_int("Drive9Type", 1541), 0);
  ASSERT_EQ(start(), 0);
  drive_per_frame();
  EXPECT_TRUE(seen.executed.empty()) << "no drive is enabled";
  ASSERT_EQ(resource_assign_int("DriveTrueEmulation", 1), 0);
  drive_contexts[0].led = 1;
  fake_main_clock = 20000;
  drive_per_frame();
  ASSERT_EQ(seen.executed.size(), 2u);
  EXPECT_EQ(seen.executed[0], (std::pair<int, uint32_t>{0, 20000}));
  EXPECT_EQ(seen.executed[1], (std::pair<int, uint32_t>{1, 20000}));
  // The first report covers both drives, including drive 9 whose LED is off. The track shown is
  // the half-track divided by 2, so 36 gives 18.0.
  EXPECT_EQ(seen.leds, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}}));
  EXPECT_EQ(seen.tracks, (std::vector<std::pair<int, double>>{{0, 18.0}, {1, 18.0}}));
  seen.executed.clear();
  seen.leds.clear();
  seen.tracks.clear();
  // Drive 9 skips cycles: not run at frame ends, its LED shown off.
  drive_contexts[1].led = 1;
  ASSERT_EQ(resource_assign_int("Drive9IdleMethod", 1), 0);
  drive_units[0].half_track = 37;
  drive_per_frame();
  ASSERT_EQ(seen.executed.size(), 1u);
  EXPECT_EQ(seen.executed[0].first, 0);
  // Only changes are reported. Drive 8's LED is as it was, and drive 9 shows off for as long as it
  // skips cycles, which matches its last report even though its LED is now lit.
  EXPECT_TRUE(seen.leds.empty());
  // Half-track 37 shows as 18.5. Drive 9's head has not moved, so it sends nothing.
  EXPECT_EQ(seen.tracks, (std::vector<std::pair<int, double>>{{0, 18.5}}));
  drive_catch_up_all(30000);
  ASSERT_EQ(seen.executed.size(), 3u) << "a snapshot's catch-up runs every enabled drive";
  // Entry 0 is left from the frame before, so entries 1 and 2 are this call, drive 8 first. Drive
  // 9 is run here despite its idle method.
  EXPECT_EQ(seen.executed[2], (std::pair<int, uint32_t>{1, 30000}));
  drive_reset_both();
  EXPECT_EQ(seen.resets, 2);
}

TEST_F(DriveCoreTest, ClockRebasesReachTheDriveAndItsStamps) {
  put_all_roms();
  ASSERT_EQ(start(), 0);
  drive_prevent_clk_overflow(5000, 1);
  EXPECT_EQ(seen.rebased[1], 5000u);
  {
    LogCapture log;
    // Only 0 and 1 are drives. A number beyond them is logged and must not be used as an index.
    drive_prevent_clk_overflow(5000, 2);
    EXPECT_NE(log.text().find("Unexpected drive number 2 in `drive_prevent_clk_overflow()'"), std::string::npos);
  }
  drive_unit &u = drive_units[0];
  u.rot_last_clk = 0x100000;
  u.attach_clk = 0x200000;
  u.detach_clk = 0;
  u.reattach_clk = 0x300000;
  LogCapture log;
  // The callback's data pointer carries the drive number itself, here 0, and points to nothing.
  drive_clk_overflow_callback(0x80000, reinterpret_cast<void *>(static_cast<intptr_t>(0)));
  EXPECT_NE(log.text().find("Drive: Warning: drive_clk_overflow_callback"), std::string::npos);
  // Each stamp moves back by the amount rebased, which keeps its distance to the clock: 0x100000 -
  // 0x80000 = 0x80000.
  EXPECT_EQ(u.rot_last_clk, 0x80000u);
  EXPECT_EQ(u.attach_clk, 0x180000u);
  // Zero means that nothing was stamped. Subtracting from it would wrap to 0xFFF80000 and look
  // like a time far ahead.
  EXPECT_EQ(u.detach_clk, 0u) << "an empty stamp stays empty";
  EXPECT_EQ(u.reattach_clk, 0x280000u);
}

TEST_F(DriveCoreTest, ImagesAreBoundOnlyWhereTheModelTakesThem) {
  put_all_roms();
  ASSERT_EQ(start(), 0);
  virtual_drive d81 = {};
  d81.unit = 8;
  d81.drive_type = 1581;
  // A clock other than 0, so that an attach stamp of 0 below can only mean that none was made.
  fake_drive_clock[0] = 4321;
  EXPECT_EQ(drive_insert_image(&d81), 0);
  // The image is still recorded as the drive's, so it can be removed in the normal way; just the
  // stamp and the track data are left out.
  EXPECT_EQ(drive_units[0].image, &d81);
  EXPECT_EQ(drive_units[0].attach_clk, 0u) << "a 1541 takes no D81: nothing is stamped";
  EXPECT_EQ(drive_units[0].gcr_present, 0);
  EXPECT_EQ(drive_remove_image(&d81), 0);
  // A blank 35-track D64 whose tracks the drive builds at insertion.
  trel_test::write_file(dir_.file("blank.d64"), std::string(174848, '\0'));
  const int fd = open(dir_.file("blank.d64").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  virtual_drive d64 = {};
  d64.unit = 9;
  d64.drive_type = 1541;
  d64.read_only = 1;
  // The descriptor has to stay open for as long as the image may be read; the test closes it at
  // the end.
  d64.image_fd = fd;
  d64.plain_image = 1;
  d64.tracks = 35;
  // The same contents at another address. Its removal must fail, because the drive knows its image
  // by the pointer and not by unit number or contents.
  virtual_drive stranger = d64;
  // A 1571 also takes 1541 images, so here the insertion has to go all the way through.
  ASSERT_EQ(resource_assign_int("Drive9Type", 1571), 0);
  fake_drive_clock[1] = 777;
  EXPECT_EQ(drive_insert_image(&d64), 0);
  EXPECT_EQ(drive_units[1].attach_clk, 777u);
  EXPECT_EQ(drive_units[1].read_only, 1);
  EXPECT_EQ(drive_units[1].wp_flip_once, 1);
  {
    LogCapture log;
    EXPECT_EQ(drive_remove_image(&stranger), -1);
    EXPECT_NE(log.text().find("Drive: Error: Whaaat?  Attempt for bogus drive detachment!"), std::string::npos);
    EXPECT_EQ(drive_units[1].image, &d64);
  }
  // The clock has moved on since insertion, so 999 shows that the detach stamp is taken at
  // removal.
  fake_drive_clock[1] = 999;
  EXPECT_EQ(drive_remove_image(&d64), 0);
  EXPECT_EQ(drive_units[1].image, nullptr);
  EXPECT_EQ(drive_units[1].detach_clk, 999u);
  virtual_drive unit10 = d64;
  // Only units 8 and 9 belong to the core, so an image for unit 10 is turned down.
  unit10.unit = 10;
  EXPECT_EQ(drive_insert_image(&unit10), -1);
  close(fd);
}

}  // namespace
