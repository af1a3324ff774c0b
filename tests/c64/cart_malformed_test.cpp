// Malformed CRT files: each is refused with a reason, reads nothing outside
// the load buffer (run under AddressSanitizer), and leaves the cartridge
// attached before it exactly as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "c64/c64mem.h"
#include "c64/cart.h"
#include "c64/cart_rom.h"
#include "expansion_test_support.h"
#include "support/log_capture.h"
#include "support/tempdir.h"

using trel_test::LogCapture;
using trel_test::TempDir;

namespace {

// The -1 means that the packet holds all the data its size declares, so one packet takes 16 +
// 0x2000 bytes. The fill 0xEE differs from the good cartridge's 0xC3, so bytes of a refused file
// would show.
crt_chip chip8(int bank, int load) { return {bank, load, 0x2000, -1, 0xEE}; }

// crt is taken by value, so only the copy changes; offset must lie inside it.
std::string with_header_byte(std::string crt, size_t offset, char value) {
  crt[offset] = value;
  return crt;
}

// what labels the failing case, file holds the whole content of the image, and reason is a piece
// of text that the log must contain.
struct malformed {
  const char *what;
  std::string file;
  const char *reason;
};

std::vector<malformed> malformed_files() {
  std::vector<crt_chip> ocean_overflow;
  // Bank 31 is itself in range, as the row for bank 32 shows, so here it is the length 0xFF00 that
  // has to be caught.
  ocean_overflow.push_back({31, 0x8000, 0xFF00, -1, 0xEE});
  // A complete four-packet file from which two rows below are cut: one loses the whole last
  // packet, the other only its final byte. Both must name packet 4.
  const std::string good1 = crt_file(1, {chip8(0, 0x8000), chip8(1, 0x8000), chip8(2, 0x8000),
                                         chip8(3, 0x8000)});
  // Packets are counted from 1 in the reasons, while banks count from 0. Texts such as "CHIP
  // packet 2 (bank 4" stop early on purpose of matching whatever follows; they prove that the
  // first packet was accepted and the second refused. Sizes are in bytes: 0x4100 is 65 pages of
  // 256.
  return {
      {"empty file", "", "shorter than its 64-byte header"},
      {"short header", crt_file(0, {}).substr(0, 40), "shorter than its 64-byte header"},
      {"bad signature", with_header_byte(crt_file(0, {chip8(0, 0x8000)}), 4, 'X'),
       "no \"C64 CARTRIDGE\" signature"},
      {"hardware type 6", crt_file(6, {chip8(0, 0x8000)}), "hardware type 6 is not supported"},
      {"hardware type 9", crt_file(9, {chip8(0, 0x8000)}), "hardware type 9 is not supported"},
      {"hardware type 256", crt_file(0x100, {chip8(0, 0x8000)}),
       "hardware type 256 is not supported"},
      {"no CHIP packet", crt_file(0, {}), "CHIP packet 1 is missing or truncated"},
      {"short CHIP header", crt_file(0, {}) + crt_chip_packet(chip8(0, 0x8000)).substr(0, 10),
       "CHIP packet 1 is missing or truncated"},
      {"truncated chip data", crt_file(0, {{0, 0x8000, 0x2000, 0x1000, 0xEE}}),
       "CHIP packet 1 is missing or truncated"},
      {"missing fourth packet", good1.substr(0, good1.size() - (16 + 0x2000)),
       "CHIP packet 4 is missing or truncated"},
      {"truncated last packet", good1.substr(0, good1.size() - 1),
       "CHIP packet 4 is missing or truncated"},
      {"trailing partial header", crt_file(5, {chip8(0, 0x8000)}) + "CHIP",
       "CHIP packet 2 is missing or truncated"},
      {"generic chip of 65 pages", crt_file(0, {{0, 0x8000, 0x4100, -1, 0xEE}}), "does not fit"},
      {"generic chip of 0 pages", crt_file(0, {{0, 0x8000, 0, -1, 0xEE}}), "does not fit"},
      {"Ultimax chip not ending at $FFFF", crt_file(0, {{0, 0xE000, 0x1000, -1, 0xEE}}),
       "does not fit"},
      {"generic chip at $C000", crt_file(0, {chip8(0, 0xC000)}), "does not fit"},
      {"oversized Action Replay chip", crt_file(1, {{0, 0x8000, 0x4000, -1, 0xEE}}),
       "does not fit"},
      {"Action Replay bank 4", crt_file(1, {chip8(0, 0x8000), chip8(4, 0x8000)}),
       "CHIP packet 2 (bank 4"},
      {"KCS chip at $C000", crt_file(2, {chip8(0, 0x8000), chip8(0, 0xC000)}), "does not fit"},
      {"Final Cartridge III 8 KB chip", crt_file(3, {chip8(0, 0x8000)}), "does not fit"},
      {"Final Cartridge III bank 4", crt_file(3, {{4, 0x8000, 0x4000, -1, 0xEE}}),
       "does not fit"},
      {"Ocean bank 32", crt_file(5, {chip8(0, 0x8000), chip8(32, 0x8000)}),
       "CHIP packet 2 (bank 32"},
      {"Ocean chip past the buffer", crt_file(5, ocean_overflow), "does not fit"},
      {"Fun Play chip at $E000", crt_file(7, {chip8(0, 0xE000)}), "does not fit"},
      {"Super Games bank 17", crt_file(8, {{17, 0x8000, 0x4000, -1, 0xEE}}), "does not fit"},
      {"Super Games 8 KB chip", crt_file(8, {{0, 0x8000, 0x2000, -1, 0xEE}}), "does not fit"},
  };
}

// Attaches a good 8 KB cartridge once, then tries each bad file on top of it. The good one is
// never attached again, so damage done by one refusal would also show in the rounds after it.
TEST(CartMalformed, RefusedWithAReasonAndNothingChanges) {
  TempDir dir;
  expansion_test_reset();
  trel_test::write_file(dir.file("good.crt"),
                        crt_file(0, {{0, 0x8000, 0x2000, -1, 0xC3}}));
  ASSERT_EQ(cart_insert(CART_CRT, dir.file("good.crt").c_str()), 0);
  for (const malformed &m : malformed_files()) {
    SCOPED_TRACE(m.what);
    // Created anew in each round, so a reason logged for an earlier file cannot satisfy the check
    // for this one.
    LogCapture log;
    trel_test::write_file(dir.file("bad.crt"), m.file);
    EXPECT_EQ(cart_insert(CART_CRT, dir.file("bad.crt").c_str()), -1);
    const std::string text = log.text();
    EXPECT_NE(text.find("Cannot attach cartridge image `" + dir.file("bad.crt") + "'"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(m.reason), std::string::npos) << text;
    // From here on the checks cover each part of the old state: the types, the file name, the byte
    // the CPU reads, the ROM buffer up to the last byte of its 8 KB, and the EXROM line.
    EXPECT_EQ(cart_type, CART_GENERIC_8K);
    EXPECT_EQ(cart_attached_type, CART_CRT);
    EXPECT_EQ(cart_crt_type, 0);
    EXPECT_EQ(cart_current_file(), dir.file("good.crt"));
    EXPECT_EQ(c64mem_cpu_read(0x8000), 0xC3);
    EXPECT_EQ(cart_rom_low[0x1FFF], 0xC3);
    EXPECT_EQ(c64mem_exrom, 1);
  }
  // A file that cannot be opened takes a different path from a malformed one, but must keep the
  // old cartridge as well.
  LogCapture log;
  EXPECT_EQ(cart_insert(CART_CRT, dir.file("absent.crt").c_str()), -1);
  EXPECT_NE(log.text().find("cannot open the file"), std::string::npos);
  EXPECT_EQ(cart_type, CART_GENERIC_8K);
  expansion_test_reset();
}

// Bytes a CRT file does not fill are zero, whatever an earlier image left.
TEST(CartMalformed, GapsInTheBufferAreZero) {
  TempDir dir;
  expansion_test_reset();
  // Both buffers start with 0x99, a value that is neither the fill nor zero, so a byte that was
  // not cleared can be told from one that was.
  std::memset(cart_rom_low, 0x99, sizeof cart_rom_low);
  std::memset(cart_rom_high, 0x99, sizeof cart_rom_high);
  // Hardware type 1 needs four packets, so banks 0 and 1 are given twice; this makes a valid file
  // that leaves banks 2 and 3 empty.
  trel_test::write_file(dir.file("gaps.crt"),
                        crt_file(1, {chip8(0, 0x8000), chip8(0, 0x8000), chip8(1, 0x8000),
                                     chip8(1, 0x8000)}));
  ASSERT_EQ(cart_insert(CART_CRT, dir.file("gaps.crt").c_str()), 0);
  // With 0x2000 bytes to a bank, this is the start of bank 1, which was filled. Next come the
  // start of bank 2, the end of bank 3, and an offset far beyond the four banks.
  EXPECT_EQ(cart_rom_low[0x2000], 0xEE);
  EXPECT_EQ(cart_rom_low[0x4000], 0x00);
  EXPECT_EQ(cart_rom_high[0x7FFF], 0x00);
  EXPECT_EQ(cart_rom_low[0x1FFFF], 0x00);
  expansion_test_reset();
}

}  // namespace
