// The datasette with TAP images the tests write: the pulses reach CIA1's FLAG
// line at the recorded distances (versions 0 and 1, less lateness), the
// motor gates playing, winding moves the counter, and a reset rewinds.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "c64/c64mem.h"
#include "c64/cia_c64.h"
#include "c64/maincpu.h"
#include "chips/ciatimer.h"
#include "media/datasette.h"
#include "support/tempdir.h"
#include "tests/media/machine_links.h"

namespace {

constexpr uint32_t ICR = 0xDC0D;
constexpr uint8_t ICR_FLAG = 0x10;

std::string tap_bytes(uint8_t version, const std::string &pulses) {
  std::string t = "C64-TAPE-RAW";
  t += static_cast<char>(version);
  t += std::string(7, '\0');
  return t + pulses;
}

class DatasetteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link_media_to_the_machine();
    static bool once = false;
    if (!once) {
      once = true;
      maincpu_setup();
      c64mem_build_tables();
      ciatimer_build_table();
      cia1_setup();
      datasette_setup();
    }
    maincpu_clock = 100;
    cia1_reset_state();
    datasette_motor_changed(0);
  }
  void TearDown() override {
    datasette_insert_tap(nullptr);
    if (tap_) tap_image_close(tap_);
  }

  tap_image_file *insert(uint8_t version, const std::string &pulses) {
    trel_test::write_file(dir_.file("t.tap"), tap_bytes(version, pulses));
    tap_ = tap_image_open(dir_.file("t.tap").c_str());
    datasette_insert_tap(tap_);
    return tap_;
  }

  // Runs the clock to `until`, one cycle at a time, and gives the clocks at
  // which CIA1 saw a FLAG edge.
  std::vector<uint32_t> flag_edges(uint32_t until) {
    std::vector<uint32_t> edges;
    while (maincpu_clock < until) {
      maincpu_clock++;
      alarm_queue_run_due(&maincpu_alarms, maincpu_clock);
      if (cia1_register_read(ICR) & ICR_FLAG) edges.push_back(maincpu_clock);
    }
    return edges;
  }
  // Runs the alarms from `from` on with every alarm `late` cycles late.
  void run_late(uint32_t late, int alarms) {
    for (int i = 0; i < alarms && maincpu_alarms.next_clk != ALARM_NONE_CLK; i++) {
      maincpu_clock = maincpu_alarms.next_clk + late;
      alarm_queue_run_due(&maincpu_alarms, maincpu_clock);
    }
  }

  trel_test::TempDir dir_;
  tap_image_file *tap_ = nullptr;
};

std::vector<uint32_t> gaps(const std::vector<uint32_t> &edges) {
  std::vector<uint32_t> g;
  for (size_t i = 1; i < edges.size(); i++) g.push_back(edges[i] - edges[i - 1]);
  return g;
}

TEST_F(DatasetteTest, RefusesWhatIsNoTap) {
  trel_test::write_file(dir_.file("short.tap"), "C64-TAPE-RAW\x01");
  EXPECT_EQ(tap_image_open(dir_.file("short.tap").c_str()), nullptr);
  trel_test::write_file(dir_.file("other.tap"), tap_bytes(1, "\x30").replace(0, 3, "C65"));
  EXPECT_EQ(tap_image_open(dir_.file("other.tap").c_str()), nullptr);
  EXPECT_EQ(tap_image_open(dir_.file("missing.tap").c_str()), nullptr);
}

// Playing starts at the pulse data: the header bytes are never pulses. The
// first pulse comes when the motor has run for a while, and every byte read
// gives the distance to the next one.
TEST_F(DatasetteTest, PulsesOnFlagAtTheRecordedDistances) {
  struct pulse_case {
    uint8_t version;
    std::string data;
    std::vector<uint32_t> gaps;
  };
  const pulse_case cases[] = {
      {0, std::string("\x30\x00\x10\x01", 4), {384, 19704, 128, 8}},
      {1, std::string("\x30\x00\x10\x27\x00\x05", 6), {384, 10000, 40}},
  };
  for (const pulse_case &c : cases) {
    SCOPED_TRACE(c.version);
    tap_image_file *t = insert(c.version, c.data);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->counter, TAP_HEADER_SIZE);
    datasette_press_button(DATASETTE_PLAY);
    EXPECT_EQ(c64mem_tape_sense, 1);
    const uint32_t start = maincpu_clock;
    datasette_motor_changed(1);
    const std::vector<uint32_t> edges = flag_edges(start + 40000);
    ASSERT_FALSE(edges.empty());
    EXPECT_EQ(edges[0] - start, DATASETTE_START_DELAY);
    EXPECT_EQ(gaps(edges), c.gaps);
    EXPECT_EQ(t->mode, DATASETTE_STOP);  // stopped itself at the end of the data
    EXPECT_EQ(t->counter, static_cast<long>(TAP_HEADER_SIZE + c.data.size()));
    datasette_motor_changed(0);
    datasette_insert_tap(nullptr);
    tap_image_close(tap_);
    tap_ = nullptr;
  }
}

// Lateness shortens the next pause; a pause that lateness used up still
// schedules the next pulse a cycle ahead, so the deck goes on to the end.
TEST_F(DatasetteTest, LatenessIsTakenFromThePause) {
  tap_image_file *t = insert(0, std::string("\x10\x01\x01\x01", 4));
  ASSERT_NE(t, nullptr);
  datasette_press_button(DATASETTE_PLAY);
  datasette_motor_changed(1);
  run_late(0, 1);  // the first pulse, on time: 128 cycles to the next
  EXPECT_EQ(maincpu_alarms.next_clk, maincpu_clock + 128);
  run_late(28, 1);  // 28 late: the next pause of 8 becomes at least 1
  EXPECT_EQ(maincpu_alarms.next_clk, maincpu_clock + 1);
  run_late(0, 10);
  EXPECT_EQ(t->mode, DATASETTE_STOP);
  EXPECT_EQ(t->counter, static_cast<long>(TAP_HEADER_SIZE + 4));
}

TEST_F(DatasetteTest, AZeroLengthLongPulseDoesNotStallTheDeck) {
  tap_image_file *t = insert(1, std::string("\x00\x00\x00\x00\x20", 5));
  ASSERT_NE(t, nullptr);
  datasette_press_button(DATASETTE_PLAY);
  const uint32_t start = maincpu_clock;
  datasette_motor_changed(1);
  const std::vector<uint32_t> edges = flag_edges(start + 5000);
  EXPECT_EQ(edges.size(), 3u);
  EXPECT_EQ(t->mode, DATASETTE_STOP);
}

TEST_F(DatasetteTest, MotorGatesPlaying) {
  tap_image_file *t = insert(0, std::string(100, '\x20'));
  ASSERT_NE(t, nullptr);
  // The motor runs before PLAY is down and its first alarm found the deck
  // stopped: nothing plays until the motor starts again.
  datasette_motor_changed(1);
  EXPECT_TRUE(flag_edges(maincpu_clock + 2000).empty());
  datasette_press_button(DATASETTE_PLAY);
  EXPECT_TRUE(flag_edges(maincpu_clock + 5000).empty());
  datasette_motor_changed(0);
  datasette_motor_changed(1);
  EXPECT_EQ(flag_edges(maincpu_clock + 1000 + 256 * 3).size(), 4u);
  datasette_motor_changed(0);
  EXPECT_TRUE(flag_edges(maincpu_clock + 5000).empty());
  const long stopped_at = t->counter;
  // Starting again seeks back to the counter: no byte is lost.
  datasette_motor_changed(1);
  flag_edges(maincpu_clock + 1000 + 256);
  EXPECT_EQ(t->counter, stopped_at + 2);
}

TEST_F(DatasetteTest, WindingMovesTheCounterAndStopsAtTheEnds) {
  tap_image_file *t = insert(0, std::string(1000 - TAP_HEADER_SIZE, '\x20'));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->size, 1000);
  // 20 bytes a step, the first step 1000 cycles after the button, then one
  // every 10000 cycles: 48 steps from the start of the data reach 980.
  const uint32_t last_step = DATASETTE_START_DELAY + 47 * DATASETTE_WIND_STEP;
  uint32_t pressed = maincpu_clock;
  datasette_press_button(DATASETTE_FORWARD);
  EXPECT_EQ(c64mem_tape_sense, 0);
  flag_edges(pressed + last_step);
  EXPECT_EQ(t->counter, 980);
  EXPECT_EQ(t->mode, DATASETTE_FORWARD);
  flag_edges(pressed + last_step + DATASETTE_WIND_STEP);
  EXPECT_EQ(t->counter, 1000);
  EXPECT_EQ(t->mode, DATASETTE_STOP);

  pressed = maincpu_clock;
  datasette_press_button(DATASETTE_REWIND);
  flag_edges(pressed + last_step);
  EXPECT_EQ(t->counter, 40);
  flag_edges(pressed + last_step + DATASETTE_WIND_STEP);
  EXPECT_EQ(t->counter, TAP_HEADER_SIZE);  // back at the pulse data, not in the header
  EXPECT_EQ(t->mode, DATASETTE_STOP);
  const long stopped = t->counter;
  flag_edges(maincpu_clock + 3 * DATASETTE_WIND_STEP);
  EXPECT_EQ(t->counter, stopped);
}

// After winding, PLAY and the motor starting play from the wound position.
// When the motor already runs while the tape winds, PLAY (after STOP or in
// the middle of the wind) plays nothing until the motor starts again. Each
// 20-byte step of the tape holds its own pulse length, so the distance after
// the first pulse tells where playing began.
TEST_F(DatasetteTest, PlayAfterWindingStartsAtTheWoundPosition) {
  constexpr long DATA_SIZE = 600;
  constexpr uint32_t FORWARD_STEPS = 5;
  constexpr uint32_t REWIND_STEPS = 2;
  std::string data;
  for (long i = 0; i < DATA_SIZE; i++) data += static_cast<char>(0x10 + i / DATASETTE_WIND_BYTES);
  auto pulse_at = [&](long counter) {
    return TAP_PULSE_UNIT * static_cast<uint8_t>(data[static_cast<size_t>(counter - TAP_HEADER_SIZE)]);
  };
  struct Case {
    const char *what;
    bool rewind_too;       // wind forward, then back REWIND_STEPS steps
    bool motor_during;     // the motor runs while winding and when PLAY goes down
    bool wait_for_stop;    // STOP after the steps (else PLAY interrupts the winding)
  } cases[] = {
      {"forward, stop, play, motor starts", false, false, true},
      {"forward, play at once, motor starts", false, false, false},
      {"forward, stop, play, motor running and restarted", false, true, true},
      {"forward, play at once, motor running and restarted", false, true, false},
      {"rewind, stop, play, motor starts", true, false, true},
      {"rewind, play at once, motor running and restarted", true, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    tap_image_file *t = insert(1, data);
    ASSERT_NE(t, nullptr);
    // Play a few pulses first, so the stream stands somewhere else.
    datasette_press_button(DATASETTE_PLAY);
    datasette_motor_changed(1);
    flag_edges(maincpu_clock + DATASETTE_START_DELAY + 3 * pulse_at(TAP_HEADER_SIZE) + 1);
    datasette_motor_changed(0);
    ASSERT_EQ(t->counter, TAP_HEADER_SIZE + 4);
    if (c.motor_during) datasette_motor_changed(1);

    datasette_press_button(DATASETTE_FORWARD);
    flag_edges(maincpu_clock + DATASETTE_START_DELAY + (FORWARD_STEPS - 1) * DATASETTE_WIND_STEP + 1);
    long wound = TAP_HEADER_SIZE + 4 + FORWARD_STEPS * DATASETTE_WIND_BYTES;
    if (c.rewind_too) {
      datasette_press_button(DATASETTE_REWIND);
      flag_edges(maincpu_clock + DATASETTE_START_DELAY + (REWIND_STEPS - 1) * DATASETTE_WIND_STEP + 1);
      wound -= REWIND_STEPS * DATASETTE_WIND_BYTES;
    }
    ASSERT_EQ(t->counter, wound);
    if (c.wait_for_stop) datasette_press_button(DATASETTE_STOP);

    datasette_press_button(DATASETTE_PLAY);
    if (c.motor_during) {
      EXPECT_TRUE(flag_edges(maincpu_clock + 2 * DATASETTE_WIND_STEP).empty());
      EXPECT_EQ(t->counter, wound);
      datasette_motor_changed(0);
    }
    const uint32_t start = maincpu_clock;
    datasette_motor_changed(1);
    const std::vector<uint32_t> edges = flag_edges(start + DATASETTE_START_DELAY + 2 * 0x40 * TAP_PULSE_UNIT);
    ASSERT_GE(edges.size(), 2u);
    EXPECT_EQ(edges[0] - start, DATASETTE_START_DELAY);
    EXPECT_EQ(edges[1] - edges[0], pulse_at(wound));
    EXPECT_EQ(t->counter, wound + static_cast<long>(edges.size()));

    datasette_motor_changed(0);
    datasette_insert_tap(nullptr);
    tap_image_close(tap_);
    tap_ = nullptr;
  }
}

TEST_F(DatasetteTest, ResetRewindsAndReleasesPlay) {
  tap_image_file *t = insert(0, std::string(200, '\x20'));
  ASSERT_NE(t, nullptr);
  datasette_press_button(DATASETTE_PLAY);
  datasette_motor_changed(1);
  flag_edges(maincpu_clock + 1000 + 256 * 10);
  EXPECT_GT(t->counter, TAP_HEADER_SIZE);
  datasette_on_reset();
  EXPECT_EQ(t->counter, TAP_HEADER_SIZE);
  EXPECT_EQ(t->mode, DATASETTE_STOP);
  EXPECT_EQ(c64mem_tape_sense, 0);
  EXPECT_TRUE(flag_edges(maincpu_clock + 5000).empty());
}

TEST_F(DatasetteTest, ButtonsWithoutATapeDoNothing) {
  datasette_press_button(DATASETTE_PLAY);
  EXPECT_EQ(c64mem_tape_sense, 0);
  EXPECT_EQ(datasette_inserted_tap(), nullptr);
}

}  // namespace
