// The memory commands: displays in every radix, as text and as bitmaps, fill,
// hunt, compare, move and the I/O display, on the stand-in computer.
#include <algorithm>
#include <string>
#include <vector>

#include "mon_commands_fixture.h"

namespace {

using mon_test::Commands;

std::string blanks(size_t n) { return std::string(n, ' '); }

std::vector<uint8_t> bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(static_cast<uint8_t>(b));
  return v;
}

class Memory : public Commands {};

TEST_F(Memory, HexDisplayFromTheDotShowsItsDefaultLengthAndMovesTheDot) {
  // Each byte equals the low byte of its address, so a line that shows the wrong place gives
  // itself away.
  for (int i = 0; i < 256; i++) ram()[0x1000 + i] = static_cast<uint8_t>(i);
  mon_set_dot_address(MON_SPACE_COMPUTER, Commands::at(0x1000, MON_SPACE_COMPUTER));
  mon_display_memory(MON_RADIX_HEX, MON_ADDR_INVALID, MON_ADDR_INVALID);
  const std::string text = output();
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            ">C:1000  00 01 02 03  04 05 06 07  08 09 0a 0b  0c 0d 0e 0f   ................\n");
  // Without an end the hex display covers 8 lines of 16 bytes, 128 in all, so the dot moves from
  // $1000 to $1080.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
  EXPECT_NE(text.find(">C:1070  70 71 72 73  74 75 76 77  78 79 7a 7b  7c 7d 7e 7f   pqrstuvwxyz{|}~.\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(mon_dot_address(MON_SPACE_COMPUTER), Commands::at(0x1080, MON_SPACE_COMPUTER));
  // Again from the dot: the next 128 bytes.
  mon_display_memory(MON_RADIX_HEX, MON_ADDR_INVALID, MON_ADDR_INVALID);
  EXPECT_EQ(output().substr(0, 8), ">C:1080 ");
}

struct display_case {
  const char *name;
  int type;
  uint32_t end;  // from $1000
  std::vector<uint8_t> data;
  std::string expected;
};

TEST_F(Memory, EachRadixLaysOutItsItemsAndBlanksPastTheEnd) {
  // A line holds 16 items in hex, 8 in decimal and octal, and 3 in binary. Items past the end are
  // blanked at their full width: two octal items leave six cells of four, 24 blanks. Hex cells
  // take three, with one more blank between groups of four. The text column is not padded.
  const display_case cases[] = {
      {"hex, five bytes", MON_RADIX_HEX, 0x1004, bytes({'A', 'B', 'C', 'D', 'E'}),
       ">C:1000  41 42 43 44  45 " + blanks(9) + blanks(4) + blanks(9) + blanks(4) + blanks(9) + "  ABCDE\n"},
      {"decimal, two lines", MON_RADIX_DEC, 0x100f,
       bytes({0, 1, 2, 3, 4, 5, 6, 7, 200, 'a', 10, 11, 12, 13, 14, 255}),
       ">C:1000   0   1   2   3   4   5   6   7   ........\n"
       ">C:1008 200  97  10  11  12  13  14 255   .a......\n"},
      {"octal", MON_RADIX_OCT, 0x1001, bytes({8, 0x7e}), ">C:1000 010 176 " + blanks(24) + "  .~\n"},
      {"binary", MON_RADIX_BIN, 0x1002, bytes({0x81, 'A', 0x0f}),
       ">C:1000 10000001 01000001 00001111   .A.\n"},
      {"binary past the end", MON_RADIX_BIN, 0x1000, bytes({0x80}),
       ">C:1000 10000000 " + blanks(18) + "  .\n"},
  };
  for (const display_case &c : cases) {
    SCOPED_TRACE(c.name);
    // Bytes from earlier cases can stay behind the new data, so they would show up if a display
    // ran past its end.
    std::memcpy(ram() + 0x1000, c.data.data(), c.data.size());
    mon_display_memory(c.type, Commands::at(0x1000), Commands::at(c.end));
    EXPECT_EQ(output(), c.expected);
    EXPECT_EQ(mon_dot_address(MON_SPACE_COMPUTER), Commands::at(c.end + 1, MON_SPACE_COMPUTER));
    EXPECT_EQ(mon_state.default_radix, MON_RADIX_HEX);
  }
}

TEST_F(Memory, TextDisplayShowsWholeLinesOfForty) {
  poke(0x1000, "HELLO\x0d");
  // The range is five bytes, but the line is completed to 40 characters, so the dot goes to $1000
  // + 40 = $1028. The $0d just past the range is shown as M, and zero bytes as dots.
  mon_display_memory(MON_DISPLAY_TEXT, Commands::at(0x1000), Commands::at(0x1004));
  EXPECT_EQ(output(), ">C:1000 helloM" + std::string(34, '.') + "\n");
  EXPECT_EQ(mon_dot_address(MON_SPACE_COMPUTER), Commands::at(0x1028, MON_SPACE_COMPUTER));
}

TEST_F(Memory, RangeOverTheTopOfMemoryWraps) {
  ram()[0xffff] = 0x12;
  ram()[0x0000] = 0x34;
  // An end below the start is taken as a range over the top: $ffff and $0000, two bytes, leaving
  // the dot at $0001.
  mon_display_memory(MON_RADIX_HEX, Commands::at(0xffff), Commands::at(0x0000));
  EXPECT_EQ(output().substr(0, 20), ">C:ffff  12 34      ");
  EXPECT_EQ(mon_dot_address(MON_SPACE_COMPUTER), Commands::at(0x0001, MON_SPACE_COMPUTER));
}

TEST_F(Memory, BitmapsShowWholeBlocksEachFollowedByAnEmptyLine) {
  ram()[0x3000] = 0x81;
  mon_display_bitmap(Commands::at(0x3000), MON_ADDR_INVALID, 8, 8);
  std::string text = output();
  // Set bits are drawn as dots and clear bits as stars: $81 is 10000001 and gives .******. in the
  // row.
  EXPECT_EQ(text.substr(0, 17), ">C:3000 .******.\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
  EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
  EXPECT_EQ(mon_dot_address(MON_SPACE_COMPUTER), Commands::at(0x3008, MON_SPACE_COMPUTER));

  ram()[0x3001] = 0xff;
  // A row is three bytes wide here, so a block of 21 rows takes 63 bytes, $3f, and prints 22 lines
  // with the empty one.
  mon_display_bitmap(Commands::at(0x3000), MON_ADDR_INVALID, 24, 21);
  text = output();
  EXPECT_EQ(text.substr(0, 33), ">C:3000 .******.........********\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 22);
  EXPECT_EQ(mon_dot_address(MON_SPACE_COMPUTER), Commands::at(0x303f, MON_SPACE_COMPUTER));

  // Nine bytes: two whole characters.
  mon_display_bitmap(Commands::at(0x3000), Commands::at(0x3008), 8, 8);
  text = output();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 18);
}

TEST_F(Memory, FillRepeatsTheDataAndEnterDataWritesItOnce) {
  const std::vector<uint8_t> data = bytes({1, 2, 3});
  // Sixteen bytes take the three five times and then the first once more; the seventeenth byte
  // stays 0. Without an end the data is written once.
  mon_fill_memory(Commands::at(0x1000), Commands::at(0x100f), data);
  EXPECT_EQ(peek(0x1000, 17), std::string("\1\2\3\1\2\3\1\2\3\1\2\3\1\2\3\1\0", 17));
  mon_fill_memory(Commands::at(0x2000), MON_ADDR_INVALID, data);
  EXPECT_EQ(peek(0x2000, 4), std::string("\1\2\3\0", 4));
  EXPECT_EQ(output(), "");
}

TEST_F(Memory, HuntFindsEveryMatchUpToTheLastPositionInTheRange) {
  poke(0x1000, "\1\2\1\2\1");
  // The match at $1002 ends exactly on $1003 and counts. A range of one byte cannot hold the
  // two-byte pattern and is refused.
  mon_hunt_memory(Commands::at(0x1000), Commands::at(0x1003), bytes({1, 2}));
  EXPECT_EQ(output(), "1000\n1002\n");
  mon_hunt_memory(Commands::at(0x1000), Commands::at(0x1000), bytes({1, 2}));
  EXPECT_EQ(output(), "Invalid range.\n");
  mon_hunt_memory(Commands::at(0x1000), MON_ADDR_INVALID, bytes({1, 2}));
  EXPECT_EQ(output(), "Invalid range.\n");
}

TEST_F(Memory, CompareListsEachDifferenceWithBothBytes) {
  poke(0x1000, "abcd");
  poke(0x2000, "abXd");
  ram()[0x20ff] = 7;
  mon_compare_memory(Commands::at(0x1000), Commands::at(0x10ff), Commands::at(0x2000));
  EXPECT_EQ(output(), "$1002 $2002: 63 58\n$10ff $20ff: 00 07\n");
  // Against the drive's memory.
  drive_ram()[0x1001] = 'B';
  mon_compare_memory(Commands::at(0x1000), Commands::at(0x1001), Commands::at(0x1000, MON_SPACE_DISK9));
  EXPECT_EQ(output(), "$1000 $1000: 61 00\n$1001 $1001: 62 42\n");
}

TEST_F(Memory, MoveCopiesOverlappingRegionsWhole) {
  poke(0x1000, "abcdef");
  // Copying upwards byte by byte would read bytes already replaced and give ababab. The move down
  // below has the opposite hazard: copied from the end it would give efefef.
  mon_move_memory(Commands::at(0x1000), Commands::at(0x1003), Commands::at(0x1002));
  EXPECT_EQ(peek(0x1000, 6), "ababcd");
  poke(0x1000, "abcdef");
  mon_move_memory(Commands::at(0x1002), Commands::at(0x1005), Commands::at(0x1000));
  EXPECT_EQ(peek(0x1000, 6), "cdefef");
  mon_move_memory(Commands::at(0x1000), Commands::at(0x1001), Commands::at(0x0000, MON_SPACE_DISK9));
  EXPECT_EQ(std::string(reinterpret_cast<char *>(drive_ram()), 2), "cd");
  EXPECT_EQ(output(), "");
}

TEST_F(Memory, CompareAndMoveRefuseAnAbsentReversedOrMixedRange) {
  // These bytes make a move that ran in spite of the refusal visible at $2000. The last case names
  // the computer for the start and no space for the end, which counts as two spaces.
  poke(0x1000, "abcdef");
  const struct {
    const char *name;
    mon_addr start, end;
  } cases[] = {
      {"absent", MON_ADDR_INVALID, MON_ADDR_INVALID},
      {"start alone", Commands::at(0x1000), MON_ADDR_INVALID},
      {"reversed", Commands::at(0x1005), Commands::at(0x1000)},
      {"two spaces", Commands::at(0x1000, MON_SPACE_COMPUTER), Commands::at(0x1005)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    mon_compare_memory(c.start, c.end, Commands::at(0x2000));
    EXPECT_EQ(output(), "Invalid range.\n");
    mon_move_memory(c.start, c.end, Commands::at(0x2000));
    EXPECT_EQ(output(), "Invalid range.\n");
    EXPECT_EQ(peek(0x2000, 6), std::string(6, '\0'));
  }
}

TEST_F(Memory, AnAbsentDriveSaysSoForEveryByte) {
  mon_display_memory(MON_RADIX_HEX, Commands::at(0x1000, MON_SPACE_DISK8), Commands::at(0x1001, MON_SPACE_DISK8));
  const std::string message = "Korvo1541 emulation not supported for this machine.\n";
  // The message comes from the read of a byte, so it is printed in the middle of the line, before
  // the 00 shown for that byte; two bytes bring two messages.
  EXPECT_EQ(output(), ">8:1000  " + message + "00 " + message + "00 " + blanks(6) + blanks(4) + blanks(9) +
                          blanks(4) + blanks(9) + blanks(4) + blanks(9) + "  ..\n");
}

TEST_F(Memory, IoShowsTheFourChipAreasOfTheComputer) {
  mon_state.default_space = MON_SPACE_DISK9;
  mon_show_io();
  const std::string text = output();
  for (const char *line : {">C:d000 ", ">C:d020 ", ">C:dc00 ", ">C:dd00 ", ">C:d400 ", ">C:d410 "})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // $d000 takes three lines, $dc00 and $dd00 one each, and $d400 two, with no empty lines between.
  // The third line has 15 bytes, so the first area ends at $d02e.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 + 1 + 1 + 2);
  EXPECT_NE(text.find(">C:d020  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 " + blanks(3) + "  ...............\n"),
            std::string::npos)
      << text;
}

}  // namespace
