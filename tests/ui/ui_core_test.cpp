// The UI core: the JAM dialog's answers, the 40-track question, the error
// box, the menu's title line and the LED byte.
#include <cstdio>
#include <string>

#include "core/ui_hooks.h"
#include "monitor/mon_core.h"
#include "platform/video.h"
#include "support/log_capture.h"
#include "text_screen.h"
#include "ui/ui.h"

namespace {

using namespace ui_test;

TEST_F(TextScreen, JamDialogAnswers) {
  // The machine's JAM report reaches the dialog as the set-up wires it.
  ui_hooks.report_jam = ui_jam_dialog;
  const struct {
    const char *keys;  // typed one a line
    int answer;
  } cases[] = {
      {"r", UI_JAM_RESET},
      {"P", UI_JAM_POWER_UP},
      {"xm", UI_JAM_MONITOR},  // other keys are ignored
  };
  // The monitor's console has a line to read, so M is taken.
  FILE *commands = std::tmpfile();
  ASSERT_NE(commands, nullptr);
  std::fputs("x\n", commands);
  std::rewind(commands);
  mon_set_console(commands, nullptr);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keys);
    clear_script();
    dump_later("jam.txt");
    type(c.keys);
    EXPECT_EQ(ui_report_jam("   Main CPU: JAM at $%04X   ", 0xE000u), c.answer);
    EXPECT_FALSE(vga_text_mode_active()) << "back to the emulation";
  }
  mon_set_console(nullptr, nullptr);
  std::fclose(commands);
  expect_fixture("jam.txt", dumped("jam.txt"));
  // Nobody can answer without a script: a power-up reset, as the message is logged.
  clear_script();
  trel_test::LogCapture log;
  ASSERT_TRUE(log.ok());
  EXPECT_EQ(ui_report_jam("%s CPU: JAM at $%04X  ", "  1541", 0x0300u), UI_JAM_POWER_UP);
  EXPECT_NE(log.text().find("  1541 CPU: JAM at $0300  "), std::string::npos) << log.text();
  ui_hooks.report_jam = nullptr;
}

// With the monitor's console at its end (TREL started from a desktop) M
// would open a monitor that closes at once: a box says why, and the dialog
// waits for another answer. The console is left as it was.
TEST_F(TextScreen, JamDialogMonitorAnswerWithTheConsoleAtItsEnd) {
  FILE *empty = std::tmpfile();
  ASSERT_NE(empty, nullptr);
  mon_set_console(empty, nullptr);
  type("m");
  dump_later("closed.txt");
  press(ENTER);
  dump_later("again.txt");
  type("r");
  EXPECT_EQ(ui_jam_dialog("   Main CPU: JAM at $E000   "), UI_JAM_RESET);
  mon_set_console(nullptr, nullptr);
  std::fclose(empty);
  const std::string message = "The monitor reads the terminal TREL started from: its input is closed.";
  EXPECT_NE(dumped("closed.txt").find(message), std::string::npos) << dumped("closed.txt");
  EXPECT_NE(dumped("again.txt").find("R: Reset  P: Power-up reset  M: Monitor"), std::string::npos)
      << dumped("again.txt");
  EXPECT_EQ(dumped("again.txt").find(message), std::string::npos) << dumped("again.txt");
}

TEST_F(TextScreen, ExtendImageQuestionAndErrorBox) {
  dump_later("extend.txt");
  press(ENTER);
  type("y");
  EXPECT_EQ(ui_ask_extend_image(), 1);
  EXPECT_NE(dumped("extend.txt").find("Extend disk image in drive 8 to 40 tracks?  (Y/N)"), std::string::npos)
      << dumped("extend.txt");
  type("n");
  EXPECT_EQ(ui_ask_extend_image(), 0);
  // The error box shows and logs the text as it is, a '%' included.
  trel_test::LogCapture log;
  ASSERT_TRUE(log.ok());
  dump_later("error.txt");
  press(SPACE);
  ui_error_box("%s", "Audio: 100% broken");
  EXPECT_NE(dumped("error.txt").find("Audio: 100% broken"), std::string::npos);
  EXPECT_NE(log.text().find("Audio: 100% broken"), std::string::npos);
  EXPECT_FALSE(vga_text_mode_active());
}

TEST(UiCore, MenuTitleLine) {
  EXPECT_EQ(ui_menu_title(-1, -1), "C64 emulator");
  EXPECT_EQ(ui_menu_title(99.9, -1), "C64 emulator");
  EXPECT_EQ(ui_menu_title(99.9, 50.1), "C64 emulator at 99% speed, 50 fps");
  EXPECT_EQ(ui_menu_title(250.5, 125.7), "C64 emulator at 250% speed, 125 fps");
}

// Both drives share the activity LED (bit 2); warp is bit 0.
TEST(UiCore, LedByte) {
  ui_set_warp_led(0);
  ui_enable_drive_leds(0, nullptr);
  EXPECT_EQ(ui_led_byte(), 0);
  ui_set_drive_led(0, 1);
  ui_set_warp_led(1);
  EXPECT_EQ(ui_led_byte(), 5);
  ui_set_drive_led(2, 0);
  EXPECT_EQ(ui_led_byte(), 5) << "no drive 2";
  ui_enable_drive_leds(1, nullptr);
  EXPECT_EQ(ui_led_byte(), 1) << "drive 9's LED switched off while drive 8 is busy: the shared LED goes off";
  ui_set_drive_led(0, 1);
  ui_set_drive_led(1, 0);
  EXPECT_EQ(ui_led_byte(), 1);
  ui_send_leds();
  ui_set_warp_led(0);
  EXPECT_EQ(ui_led_byte(), 0);
}

}  // namespace
