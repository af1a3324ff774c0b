// The tape slot and the Kernal tape traps: what attaching a T64 or a TAP
// image does to the traps and the sense line, the header search cycling
// through the T64's programs, and the reception of a block into RAM
// (short entries, VERIFY, ranges that would run past the end of memory).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "c64/c64.h"
#include "c64/c64mem.h"
#include "c64/c64rom.h"
#include "c64/maincpu.h"
#include "c64/mem.h"
#include "media/datasette.h"
#include "media/kernal_traps.h"
#include "media/tape.h"
#include "support/log_capture.h"
#include "support/tempdir.h"
#include "tests/media/machine_links.h"

namespace {

// The same address table that SetUp hands to `tape_setup`, so the tests poke and read the very
// cells the traps use.
const tape_kernal_locations &locations = c64_tape_locations;
constexpr uint16_t CASSETTE_BUFFER = 0x033C;
// The value in X with which the receive trap loads or verifies a block; another value, such as 8,
// is answered with an error in the log.
constexpr uint8_t READ_BLOCK = 14;

// A program to put into an image. Giving `end` by hand lets the directory promise more bytes than
// `data` holds, which makes a truncated entry. The header search stops at type 1 only.
struct program {
  const char *name;
  uint16_t start;
  std::string data;
  uint8_t type = 1;
  uint16_t end = 0;  // 0: start + data size
};

// A T64 image of the programs, their bytes one after the other behind the directory.
std::string t64_image(const std::vector<program> &programs) {
  std::string s(64 + 32 * programs.size(), '\0');
  std::memcpy(s.data(), "C64 tape image file", 19);
  auto put16 = [&](size_t at, uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  put16(34, static_cast<uint32_t>(programs.size()));
  put16(36, static_cast<uint32_t>(programs.size()));
  std::string data;
  for (size_t i = 0; i < programs.size(); i++) {
    const program &p = programs[i];
    const size_t at = 64 + 32 * i;
    s[at] = static_cast<char>(p.type);
    put16(at + 2, p.start);
    // The sum may pass $FFFF; `put16` then keeps its low 16 bits, as an end address after the top
    // of memory is written.
    put16(at + 4, p.end ? p.end : static_cast<uint32_t>(p.start + p.data.size()));
    // `s` has its final size here and `data` grows separately, so the sum is the position in the
    // finished file. Only the low half of the offset is written, which limits these images to 64
    // KB.
    put16(at + 8, static_cast<uint32_t>(s.size() + data.size()));
    std::memset(s.data() + at + 16, ' ', 16);
    std::memcpy(s.data() + at + 16, p.name, std::strlen(p.name));
    data += p.data;
  }
  return s + data;
}

// The explicit lengths matter: the first 13 bytes include the version byte, and a plain literal
// could not carry the 7 zeros. That gives a 20-byte header with two bytes of tape data behind it.
std::string tap_image() { return std::string("C64-TAPE-RAW\x01", 13) + std::string(7, '\0') + "\x30\x30"; }

// The traps, the ROM image, the RAM, the CPU registers and the sense line are globals shared by
// the whole test program. SetUp therefore rebuilds the parts the tests rely on before each test,
// and TearDown takes the tape slot down again.
class TapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link_media_to_the_machine();
    static bool once = false;
    // The memory tables and the datasette are set up once for the whole run, not for each test.
    if (!once) {
      once = true;
      c64mem_build_tables();
      datasette_setup();
    }
    // The flag is back at 0 before `tape_setup` runs below, because the tests expect its traps to
    // be in the ROM from the start.
    kernal_traps_set_disabled(1);
    kernal_traps_setup();
    kernal_traps_set_disabled(0);
    std::memset(c64_kernal_image, 0xEA, C64_KERNAL_SIZE);
    for (const kernal_trap *row = c64_tape_traps; row->routine; row++)
      std::memcpy(c64_kernal_image + (row->address - 0xE000), row->check, 3);
    // Addresses 0 and 1, the processor port of the 6510, keep their values. The buffer pointer is
    // poked afterwards because this clearing would wipe it.
    std::memset(main_ram + 2, 0, sizeof main_ram - 2);
    poke16(locations.buffer_pointer, CASSETTE_BUFFER);
    ASSERT_EQ(tape_setup(&locations, c64_tape_traps), 0);
  }
  void TearDown() override {
    // Several tests leave their image attached, so shutting down has to succeed with a full slot
    // as well as with an empty one.
    EXPECT_EQ(tape_shutdown(), 0);
    kernal_traps_setup();
  }

  static void poke16(uint16_t addr, uint16_t v) {
    main_ram[addr] = static_cast<uint8_t>(v & 0xFF);
    main_ram[addr + 1] = static_cast<uint8_t>(v >> 8);
  }
  std::string write(const std::string &name, const std::string &contents) {
    trel_test::write_file(dir_.file(name), contents);
    return dir_.file(name);
  }
  // An installed trap shows as a $00 in place of the routine's first byte. The table ends at the
  // row without a routine.
  static bool traps_in_rom() {
    for (const kernal_trap *row = c64_tape_traps; row->routine; row++)
      if (c64_kernal_image[row->address - 0xE000] != 0x00) return false;
    return true;
  }
  // Not simply the opposite of `traps_in_rom`: if only some of the traps were installed, both
  // would return false.
  static bool rom_as_loaded() {
    for (const kernal_trap *row = c64_tape_traps; row->routine; row++)
      if (c64_kernal_image[row->address - 0xE000] != row->check[0]) return false;
    return true;
  }
  // The header search as the Kernal runs it: the type and name it leaves in the buffer.
  static std::string find_header() {
    // The trap routine is called directly, with no CPU running. The header it leaves has the type
    // at 0, start and end addresses at 1 and 3, and the name at 5.
    trap_tape_find_header();
    const uint8_t *h = main_ram + CASSETTE_BUFFER;
    std::string name(reinterpret_cast<const char *>(h + 5), 16);
    // Removes the padding. For a name of spaces only the search gives npos, npos + 1 is 0, and the
    // whole string goes.
    name.erase(name.find_last_not_of(' ') + 1);
    return std::to_string(h[0]) + " " + (h[0] == 1 ? name : "");
  }
  // The receive trap for start..end with the verify flag as given; ST afterwards.
  static uint8_t receive(uint16_t start, uint16_t end, uint8_t verify = 0, uint8_t x = READ_BLOCK) {
    poke16(locations.start_address, start);
    poke16(locations.end_address, end);
    main_ram[locations.verify_flag] = verify;
    // Cleared first, so the bits returned come from this call alone. Carry and interrupt disable
    // are set for the opposite reason: the check below then proves that the trap cleared them.
    main_ram[locations.status] = 0;
    maincpu_registers.x = x;
    maincpu_registers.p = CPU_FLAG_C | CPU_FLAG_I;
    trap_tape_receive();
    EXPECT_EQ(maincpu_registers.p & (CPU_FLAG_C | CPU_FLAG_I), 0);
    return main_ram[locations.status];
  }
  std::string ram(uint16_t addr, size_t n) const { return std::string(reinterpret_cast<char *>(main_ram + addr), n); }

  trel_test::TempDir dir_;
};

TEST_F(TapeTest, TrapsAreInTheRomExceptWhileATapIsAttached) {
  EXPECT_TRUE(traps_in_rom());
  const std::string t64 = write("a.t64", t64_image({{"A", 0x0801, "x"}}));
  ASSERT_EQ(tape_attach(t64.c_str()), 0);
  EXPECT_STREQ(tape_image_name(), t64.c_str());
  // With a T64 the sense line reads as if a key were already down, since there is no PLAY to wait
  // for.
  EXPECT_EQ(c64mem_tape_sense, 1);
  EXPECT_TRUE(traps_in_rom());

  // A TAP after the T64: the T64 goes (sense released), the TAP waits for PLAY.
  const std::string tap = write("b.tap", tap_image());
  ASSERT_EQ(tape_attach(tap.c_str()), 0);
  EXPECT_STREQ(tape_image_name(), tap.c_str());
  EXPECT_EQ(c64mem_tape_sense, 0);
  // A TAP is read by the Kernal's own routines, so their bytes must be back in the ROM while it is
  // attached.
  EXPECT_TRUE(rom_as_loaded());
  ASSERT_NE(datasette_inserted_tap(), nullptr);

  // Neither format: refused, the TAP stays.
  const std::string junk = write("c.bin", std::string(100, 'x'));
  EXPECT_EQ(tape_attach(junk.c_str()), -1);
  EXPECT_EQ(tape_attach(""), -1);
  EXPECT_EQ(tape_attach(nullptr), -1);
  EXPECT_STREQ(tape_image_name(), tap.c_str());
  EXPECT_TRUE(rom_as_loaded());

  EXPECT_EQ(tape_detach(), 0);
  EXPECT_EQ(tape_image_name(), nullptr);
  EXPECT_EQ(datasette_inserted_tap(), nullptr);
  EXPECT_TRUE(traps_in_rom());
  // Detaching from an empty slot is no error.
  EXPECT_EQ(tape_detach(), 0);
}

TEST_F(TapeTest, DetachLogsTheImage) {
  const std::string t64 = write("a.t64", t64_image({{"A", 0x0801, "x"}}));
  // Starts before the attach so that both messages are caught. The first quotes the path with two
  // apostrophes, the second opens with a backquote.
  trel_test::LogCapture log;
  ASSERT_EQ(tape_attach(t64.c_str()), 0);
  EXPECT_EQ(tape_detach(), 0);
  EXPECT_EQ(c64mem_tape_sense, 0);
  EXPECT_NE(log.text().find("Tape: T64 image '" + t64 + "' attached."), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("Tape: Detaching T64 image `" + t64 + "'."), std::string::npos) << log.text();
}

TEST_F(TapeTest, HeaderSearchCyclesThroughThePrograms) {
  const std::string t64 = write(
      "three.t64", t64_image({{"ONE", 0x0801, "1"}, {"DATA", 0x0801, "d", 3}, {"TWO", 0xC000, "22"}, {"THREE", 0x1000, "333"}}));
  ASSERT_EQ(tape_attach(t64.c_str()), 0);
  // Values other than zero, so that the zeros expected after the search show that the trap wrote
  // them.
  main_ram[locations.status] = 0x55;
  main_ram[locations.verify_flag] = 1;
  poke16(locations.irq_save, 0xEA31);
  EXPECT_EQ(find_header(), "1 ONE");
  EXPECT_EQ(main_ram[locations.status], 0);
  EXPECT_EQ(main_ram[locations.verify_flag], 0);
  EXPECT_EQ(main_ram[locations.irq_save] | (main_ram[locations.irq_save + 1] << 8), 0);
  EXPECT_EQ(maincpu_registers.z, 0);
  EXPECT_EQ(find_header(), "1 TWO");
  EXPECT_EQ(main_ram[CASSETTE_BUFFER + 1] | (main_ram[CASSETTE_BUFFER + 2] << 8), 0xC000);
  // The end address is exclusive: two bytes from $C000 give $C002.
  EXPECT_EQ(main_ram[CASSETTE_BUFFER + 3] | (main_ram[CASSETTE_BUFFER + 4] << 8), 0xC002);
  EXPECT_EQ(find_header(), "1 THREE");
  // After the last program the search starts again at the first, passing over DATA because of its
  // type 3.
  EXPECT_EQ(find_header(), "1 ONE");
}

TEST_F(TapeTest, HeaderSearchWithoutAFileIsEndOfTape) {
  // Type 5 is the end-of-tape header; `find_header` adds a name only for type 1, which leaves the
  // space.
  EXPECT_EQ(find_header(), "5 ");
  const std::string t64 = write("data.t64", t64_image({{"DATA", 0x0801, "d", 3}, {"SEQ", 0x0801, "s", 4}}));
  ASSERT_EQ(tape_attach(t64.c_str()), 0);
  EXPECT_EQ(find_header(), "5 ");  // no program of type 1: the search ends all the same
}

TEST_F(TapeTest, StopKeyInTheKeyboardBufferSetsCarry) {
  main_ram[locations.keyboard_buffer] = 'A';
  // 3 is the code of the STOP key. With a count of 1 it lies behind the valid part of the buffer
  // and must be ignored; with 2 it counts.
  main_ram[locations.keyboard_buffer + 1] = 3;
  main_ram[locations.keyboard_count] = 1;
  find_header();
  EXPECT_EQ(maincpu_registers.p & CPU_FLAG_C, 0);
  main_ram[locations.keyboard_count] = 2;
  find_header();
  EXPECT_EQ(maincpu_registers.p & CPU_FLAG_C, CPU_FLAG_C);
}

TEST_F(TapeTest, ReceiveLoadsTheEntryAndContinuesWhereItStopped) {
  std::string data(300, '\0');
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<char>(i * 13);
  const std::string t64 = write("p.t64", t64_image({{"P", 0x2000, data}}));
  ASSERT_EQ(tape_attach(t64.c_str()), 0);
  ASSERT_EQ(find_header(), "1 P");
  EXPECT_EQ(receive(0x2000, 0x2000 + 100), 0x40);
  // $2064 is $2000 + 100. The second call has to go on at byte 100 of the entry; starting over
  // would put the first bytes there again and fail the comparison below.
  EXPECT_EQ(receive(0x2064, 0x2064 + 200), 0x40);
  EXPECT_EQ(ram(0x2000, 300), data);
}

TEST_F(TapeTest, ShortEntryLoadsWhatThereIsAndWarns) {
  // The directory promises 16 bytes and the file holds 3.
  const std::string t64 = write("s.t64", t64_image({{"S", 0x3000, "abc", 1, 0x3010}}));
  ASSERT_EQ(tape_attach(t64.c_str()), 0);
  ASSERT_EQ(find_header(), "1 S");
  trel_test::LogCapture log;
  EXPECT_EQ(receive(0x3000, 0x3010), 0x10);
  // The fourth byte is still the zero from SetUp: nothing is written for bytes that could not be
  // read.
  EXPECT_EQ(ram(0x3000, 4), std::string("abc\0", 4));
  EXPECT_NE(log.text().find("Tape: Warning: Unexpected end of tape: file may be truncated."), std::string::npos)
      << log.text();
}

TEST_F(TapeTest, UnsupportedCommandLoadsNothing) {
  const std::string t64 = write("u.t64", t64_image({{"U", 0x3000, "abc"}}));
  ASSERT_EQ(tape_attach(t64.c_str()), 0);
  ASSERT_EQ(find_header(), "1 U");
  trel_test::LogCapture log;
  // The status is the same $40 as after a good load, so only the log and the untouched RAM tell
  // that the command was refused.
  EXPECT_EQ(receive(0x3000, 0x3003, 0, 8), 0x40);
  EXPECT_EQ(ram(0x3000, 3), std::string(3, '\0'));
  EXPECT_NE(log.text().find("Tape: Error: Kernal command 8 not supported."), std::string::npos) << log.text();
}

TEST_F(TapeTest, VerifyComparesAndLeavesMemoryAlone) {
  const std::string t64 = write("v.t64", t64_image({{"V", 0x4000, "same"}}));
  ASSERT_EQ(tape_attach(t64.c_str()), 0);
  std::memcpy(main_ram + 0x4000, "same", 4);
  ASSERT_EQ(find_header(), "1 V");
  EXPECT_EQ(receive(0x4000, 0x4004, 1), 0x40);
  std::memcpy(main_ram + 0x4000, "sane", 4);
  // The first VERIFY used up the entry. Searching again wraps round to the same program and starts
  // it from its first byte.
  ASSERT_EQ(find_header(), "1 V");
  // One differing byte adds $10 to the $40 of a finished block.
  EXPECT_EQ(receive(0x4000, 0x4004, 1), 0x10 | 0x40);
  EXPECT_EQ(ram(0x4000, 4), "sane");
}

// A range past $FFFF (an end below the start) loads up to $FFFF and no
// further; without a tape nothing is loaded at all.
TEST_F(TapeTest, ReceiveStaysInsideMemory) {
  EXPECT_EQ(receive(0x1000, 0x1010), 0x10);
  // Of the $30 bytes, 16 fit at $FFF0 to $FFFF. The other 32 would land at $0000 to $001F if the
  // address wrapped, hence the marker at $0002.
  const std::string t64 = write("w.t64", t64_image({{"W", 0xFFF0, std::string(0x30, 'w'), 1, 0x0020}}));
  ASSERT_EQ(tape_attach(t64.c_str()), 0);
  ASSERT_EQ(find_header(), "1 W");
  main_ram[0x0002] = 0x77;
  EXPECT_EQ(receive(0xFFF0, 0x0020), 0x10);
  EXPECT_EQ(ram(0xFFF0, 16), std::string(16, 'w'));
  EXPECT_EQ(main_ram[0x0002], 0x77);
}

}  // namespace
