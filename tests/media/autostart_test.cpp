// The autostart state machine's steps against a screen and keyboard buffer in
// RAM, as the Kernal's screen editor leaves them.
#include "media/autostart.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "c64/c64mem.h"
#include "c64/maincpu.h"
#include "core/log.h"
#include "core/resources.h"
#include "drive/drive.h"
#include "media/keybuf.h"
#include "support/tempdir.h"
#include "tests/media/machine_links.h"

namespace {

constexpr uint16_t BLINK = 0xCC, LINE_POINTER = 0xD1, COLUMN = 0xD3, LINE_LENGTH = 0xD5;
constexpr uint16_t BUFFER = 0x0277, COUNT = 0x00C6;
constexpr uint16_t SCREEN = 0x0400;
constexpr int COLUMNS = 40;
constexpr uint32_t MIN_CLOCK = 3 * 985248;

// A stand-in for the drive core's DriveTrueEmulation setting.
int true_drive_setting = 0;
int true_drive_setting_set(int value) {
  true_drive_setting = value;
  return 0;
}
const resource_row true_drive_rows[] = {
    resource_int("DriveTrueEmulation", 0, &true_drive_setting, true_drive_setting_set),
    RESOURCE_END,
};

std::vector<std::string> error_boxes;
void record_error_box(const char *text) { error_boxes.emplace_back(text); }

class AutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link_media_to_the_machine();
    c64mem_video = c64mem_video_defaults;
    c64mem_build_tables();
    keybuf_clear();
    keybuf_setup({.buffer_address = BUFFER, .count_address = COUNT, .buffer_size = 10, .min_clock = 985248});
    ASSERT_EQ(autostart_setup({.min_clock = MIN_CLOCK,
                               .may_switch_true_drive = 1,
                               .blink_flag = BLINK,
                               .screen_line_pointer = LINE_POINTER,
                               .cursor_column = COLUMN,
                               .line_length = LINE_LENGTH}),
              0);
    maincpu_clock = MIN_CLOCK;
    editor_waits_below("");
  }
  void TearDown() override {
    autostart_turn_off();
    keybuf_clear();
  }
  // The cursor at the start of screen line 2, the text on line 1, the
  // keyboard buffer empty and the cursor blinking.
  void editor_waits_below(const std::string &text) {
    for (int i = 0; i < COLUMNS; i++) c64mem_cpu_write(SCREEN + COLUMNS + i, 0x20);
    for (size_t i = 0; i < text.size(); i++)
      c64mem_cpu_write(SCREEN + COLUMNS + static_cast<uint16_t>(i), static_cast<uint8_t>(text[i]) % 64);
    const uint16_t line = SCREEN + 2 * COLUMNS;
    c64mem_cpu_write(LINE_POINTER, line & 0xFF);
    c64mem_cpu_write(LINE_POINTER + 1, line >> 8);
    c64mem_cpu_write(LINE_LENGTH, COLUMNS - 1);
    c64mem_cpu_write(COLUMN, 0);
    c64mem_cpu_write(BLINK, 0);
    c64mem_cpu_write(COUNT, 0);
  }
  // What the feeder typed so far, the C64 taking each portion.
  std::string typed() {
    std::string s;
    for (int round = 0; round < 8; round++) {
      keybuf_pump();
      for (int i = 0; i < c64mem_cpu_read(COUNT); i++) s += static_cast<char>(c64mem_cpu_read(BUFFER + i));
      c64mem_cpu_write(COUNT, 0);
    }
    return s;
  }
};

TEST_F(AutostartTest, ScreenCheck) {
  struct row {
    const char *what;
    std::string line_above;
    uint16_t address;  // 0: nothing more
    uint8_t value;
    int expected;
  } rows[] = {
      {"READY. shown", "READY.", 0, 0, 0},
      {"other text", "?FILE NOT FOUND  ERROR", 0, 0, 1},
      {"a blank in place of the text", "READY", 0, 0, 2},
      {"cursor not at column 0", "READY.", COLUMN, 3, 2},
      {"keys in the buffer", "READY.", COUNT, 1, 2},
      {"cursor blink off", "READY.", BLINK, 1, 2},
  };
  for (const row &r : rows) {
    editor_waits_below(r.line_above);
    if (r.address) c64mem_cpu_write(r.address, r.value);
    EXPECT_EQ(autostart_screen_shows("READY."), r.expected) << r.what;
  }
}

// Traps on: LOAD "*" is typed, RUN waits for the drive's first attention and
// the end of the transfer starts the program.
TEST_F(AutostartTest, DiskLoadTypesLoadThenRunOnTheBusCallbacks) {
  ASSERT_EQ(autostart_from_attached(AUTOSTART_KIND_DISK), 0);
  autostart_after_reset();
  EXPECT_EQ(autostart_current_state(), autostart_state_number::disk_wait) << "its own reset keeps it";
  maincpu_clock = MIN_CLOCK - 1;
  editor_waits_below("READY.");
  autostart_step();
  EXPECT_EQ(autostart_current_state(), autostart_state_number::disk_wait) << "nothing before the clock";
  maincpu_clock = MIN_CLOCK;
  autostart_step();
  EXPECT_EQ(autostart_current_state(), autostart_state_number::disk_loading);
  EXPECT_EQ(typed(), "LOAD\"*\",8,1\r");
  autostart_type_run();
  EXPECT_EQ(typed(), "RUN\r");
  autostart_program_started();
  EXPECT_EQ(autostart_current_state(), autostart_state_number::done);
}

TEST_F(AutostartTest, TapeLoadTypesLoadThenRunAtTheNextReady) {
  ASSERT_EQ(autostart_from_attached(AUTOSTART_KIND_TAPE), 0);
  autostart_after_reset();
  editor_waits_below("READY.");
  autostart_step();
  EXPECT_EQ(autostart_current_state(), autostart_state_number::tape_loading);
  EXPECT_EQ(typed(), "LOAD\r");
  // While LOAD runs the editor does not blink the cursor.
  editor_waits_below("LOAD");
  c64mem_cpu_write(BLINK, 1);
  autostart_step();
  EXPECT_EQ(autostart_current_state(), autostart_state_number::tape_loading) << "LOAD still runs";
  editor_waits_below("READY.");
  autostart_step();
  EXPECT_EQ(autostart_current_state(), autostart_state_number::done);
  EXPECT_EQ(typed(), "RUN\r");
}

TEST_F(AutostartTest, OtherTextTurnsItOffAndAResetByTheUserCancelsIt) {
  ASSERT_EQ(autostart_from_attached(AUTOSTART_KIND_DISK), 0);
  autostart_after_reset();
  editor_waits_below("?SYNTAX  ERROR");
  autostart_step();
  EXPECT_EQ(autostart_current_state(), autostart_state_number::off);
  EXPECT_EQ(typed(), "");

  ASSERT_EQ(autostart_from_attached(AUTOSTART_KIND_TAPE), 0);
  autostart_after_reset();
  autostart_after_reset();
  EXPECT_EQ(autostart_current_state(), autostart_state_number::idle) << "a second reset is not its own";
  EXPECT_EQ(autostart_from_attached(3), -1);
}

// A PRG P00 file loads by the name in its header; one of type SEQ is refused.
TEST_F(AutostartTest, P00FilesByTypeAndHeaderName) {
  trel_test::TempDir dir;
  const std::string header = std::string("C64File\0", 8) + std::string("MY PROG\0\0\0\0\0\0\0\0\0", 16) +
                             std::string(2, '\0');
  trel_test::write_file(dir.file("data.s00"), header + "x");
  trel_test::write_file(dir.file("myprog.p00"), header + std::string("\x01\x08\0\0", 4));
  EXPECT_EQ(autostart_from_prg(dir.file("data.s00").c_str()), -1);
  EXPECT_EQ(autostart_from_prg(dir.file("missing.prg").c_str()), -1);
  ASSERT_EQ(autostart_from_prg(dir.file("myprog.p00").c_str()), 0);
  autostart_after_reset();
  editor_waits_below("READY.");
  autostart_step();
  EXPECT_EQ(typed(), "LOAD\"MY PROG\",8,1\r");
}

// DriveTrueEmulation on, drive 8 not at hardware level (as when only drive 9
// is): the setting is switched off for the load and comes back on when the
// program starts, and after a load that was turned off.
TEST_F(AutostartTest, TheTrueDriveSettingComesBackAsTheUserLeftIt) {
  resource_registry_init("C64");
  ASSERT_EQ(resource_table_register(true_drive_rows), 0);
  ASSERT_FALSE(drive_is_enabled(0));
  for (const bool started : {true, false}) {
    SCOPED_TRACE(started ? "the program started" : "autostart turned off");
    ASSERT_EQ(resource_assign_int("DriveTrueEmulation", 1), 0);
    ASSERT_EQ(autostart_from_attached(AUTOSTART_KIND_DISK), 0);
    autostart_after_reset();
    editor_waits_below("READY.");
    autostart_step();
    ASSERT_EQ(autostart_current_state(), autostart_state_number::disk_loading);
    EXPECT_EQ(true_drive_setting, 0) << "off while the traps load";
    if (started) {
      autostart_type_run();
      autostart_program_started();
    } else {
      ASSERT_EQ(autostart_from_attached(AUTOSTART_KIND_DISK), 0);
      autostart_after_reset();
      editor_waits_below("?SYNTAX  ERROR");
      autostart_step();
      ASSERT_EQ(autostart_current_state(), autostart_state_number::off);
    }
    EXPECT_EQ(true_drive_setting, 1);
    keybuf_clear();
  }
}

// The snapshot trap's failure is the user's to see: it reaches the error box.
TEST_F(AutostartTest, ASnapshotThatCannotBeLoadedShowsTheErrorBox) {
  error_boxes.clear();
  log_set_error_box(record_error_box);
  autostart_snapshot_trap(0, nullptr);
  log_set_error_box(nullptr);
  EXPECT_EQ(error_boxes, std::vector<std::string>{"Cannot load snapshot file."});
}

}  // namespace
