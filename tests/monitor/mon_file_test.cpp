// Host files of the monitor: load and save with and without the load address,
// their failures, recording command lines, snapshots and the working directory.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "mon_commands_fixture.h"
#include "support/tempdir.h"

namespace {

using mon_test::Commands;
using mon_test::FileSizeLimit;
using trel_test::read_file;
using trel_test::write_file;

// The names in a folder.
std::vector<std::string> names_in(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // The iterator gives entries in no set order, so they are sorted to let a caller compare them
  // with a written list.
  std::sort(names.begin(), names.end());
  return names;
}

// A call to output() hands over the text printed since the last call, so a test has to fetch or
// drop a command's messages before it checks those of the next command.
class Files : public Commands {
 protected:
  std::string path(const char *name) { return dir_.file(name); }
  // Joins two bytes, low byte first: $01 at $2b and $08 at $2c give $0801. The second index does
  // not wrap, so location has to be below $ffff.
  static uint16_t word(uint16_t location) {
    return static_cast<uint16_t>(main_ram[location] | (main_ram[location + 1] << 8));
  }
};

TEST_F(Files, SaveWritesTheStartFirstAndLoadPutsTheBytesBack) {
  poke(0x1000, "abcd");
  const std::string file = path("prog");
  // The end address belongs to the range: $1000 to $1003 is four bytes. The last argument 0 asks
  // for a load address in front, so the file is six bytes long.
  mon_save_file(file.c_str(), Commands::at(0x1000), Commands::at(0x1003), 0);
  EXPECT_EQ(output(), "Saving file `" + file + "'...\n");
  // The length 2 is needed because the string starts with a zero byte, which would otherwise end
  // it at once.
  EXPECT_EQ(read_file(file), std::string("\x00\x10", 2) + "abcd");

  mon_load_file(file.c_str(), Commands::at(0x2000), 0);
  EXPECT_EQ(output(), "Loading " + file + " from 2000\n4 bytes\n");
  EXPECT_EQ(peek(0x2000, 4), "abcd");
  // The start goes to $2b and $ac, and the first location after the data to $2d and $ae: $2000 + 4
  // = $2004.
  EXPECT_EQ(word(0x2b), 0x2000);
  EXPECT_EQ(word(0x2d), 0x2004);
  EXPECT_EQ(word(0xac), 0x2000);
  EXPECT_EQ(word(0xae), 0x2004);

  // Without an address: the file's own.
  poke(0x1000, "wxyz");
  mon_load_file(file.c_str(), MON_ADDR_INVALID, 0);
  EXPECT_EQ(output(), "Loading " + file + " from 1000\n4 bytes\n");
  EXPECT_EQ(peek(0x1000, 4), "abcd");
}

TEST_F(Files, RawFilesCarryNoAddress) {
  poke(0xc000, "raw!");
  const std::string file = path("raw");
  mon_save_file(file.c_str(), Commands::at(0xc000), Commands::at(0xc003), 1);
  EXPECT_EQ(read_file(file), "raw!");
  output();
  main_ram[0x2b] = 0x01;
  main_ram[0x2c] = 0x08;
  mon_load_file(file.c_str(), Commands::at(0xc100), 1);
  EXPECT_EQ(output(), "Loading " + file + " from C100\n4 bytes\n");
  EXPECT_EQ(peek(0xc100, 4), "raw!");
  EXPECT_EQ(word(0x2b), 0x0801) << "bload leaves the BASIC pointers";
  mon_load_file(file.c_str(), MON_ADDR_INVALID, 1);
  EXPECT_EQ(output(), "No LOAD address given.\n");
}

TEST_F(Files, AProgramForTheBasicStartGoesWhereTheStartPointerSays) {
  main_ram[0x2b] = 0x01;
  main_ram[0x2c] = 0x1c;
  const std::string file = path("basic");
  write_file(file, std::string("\x01\x04", 2) + "xyz");
  // The file asks for $0401, but the load goes to $1c01, the value at $2b. The file for $1000 in
  // the first test kept its own address, so the load address decides whether the pointer is used.
  mon_load_file(file.c_str(), MON_ADDR_INVALID, 0);
  EXPECT_EQ(output(), "Loading " + file + " from 1C01\n3 bytes\n");
  EXPECT_EQ(peek(0x1c01, 3), "xyz");
  EXPECT_EQ(word(0x2d), 0x1c04);
}

TEST_F(Files, ALoadIntoADriveLeavesTheComputersBasicPointers) {
  main_ram[0x2b] = 0x01;
  main_ram[0x2c] = 0x08;
  main_ram[0x2d] = 0x03;
  main_ram[0x2e] = 0x08;
  const std::string file = path("job");
  write_file(file, std::string("\x00\x03", 2) + "job");
  mon_load_file(file.c_str(), Commands::at(0x0300, MON_SPACE_DISK9), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(drive_ram()) + 0x300, 3), "job");
  EXPECT_EQ(word(0x2b), 0x0801);
  EXPECT_EQ(word(0x2d), 0x0803);
  // Wrapping at the top of the space.
  mon_load_file(file.c_str(), Commands::at(0xfffe, MON_SPACE_DISK9), 0);
  EXPECT_EQ(drive_ram()[0xffff], 'o');
  EXPECT_EQ(drive_ram()[0x0000], 'b');
}

TEST_F(Files, LoadFailuresSayWhy) {
  mon_load_file(path("missing").c_str(), Commands::at(0x1000), 0);
  EXPECT_EQ(output(), "Loading failed.\n");
  const std::string one = path("one");
  write_file(one, "\x01");
  // One byte is half of a load address, so the load fails and the pointers keep their zero.
  mon_load_file(one.c_str(), Commands::at(0x1000), 0);
  EXPECT_EQ(output(), "Loading failed.\n") << "no room for the load address";
  EXPECT_EQ(word(0x2b), 0);
  // An empty raw file loads nothing.
  const std::string empty = path("empty");
  write_file(empty, "");
  mon_load_file(empty.c_str(), Commands::at(0x1000), 1);
  EXPECT_EQ(output(), "Loading " + empty + " from 1000\n0 bytes\n");
}

TEST_F(Files, SaveFailuresSayWhy) {
  const std::string file = path("x");
  mon_save_file(file.c_str(), Commands::at(0x1000), Commands::at(0x0fff), 0);
  EXPECT_EQ(output(), "Start address must be below end address.\n");
  mon_save_file(file.c_str(), Commands::at(0x1000), MON_ADDR_INVALID, 0);
  EXPECT_EQ(output(), "Invalid range.\n");
  // Start and end in different spaces make no range, even though $1000 is below $1001. After these
  // refusals the file must not exist.
  mon_save_file(file.c_str(), Commands::at(0x1000, MON_SPACE_COMPUTER), Commands::at(0x1001, MON_SPACE_DISK9), 0);
  EXPECT_EQ(output(), "Invalid range.\n");
  EXPECT_NE(access(file.c_str(), F_OK), 0);
  const std::string bad = path("no/such/dir");
  // Here the file cannot be opened, so the failure comes without the line that announces the save.
  // /dev/full opens and fails on writing, so there both lines appear.
  mon_save_file(bad.c_str(), Commands::at(0x1000), Commands::at(0x1001), 0);
  EXPECT_EQ(output(), "Saving for `" + bad + "' failed: No such file or directory.\n");
  if (access("/dev/full", W_OK) == 0) {
    mon_save_file("/dev/full", Commands::at(0x1000), Commands::at(0x1001), 0);
    EXPECT_EQ(output(), "Saving file `/dev/full'...\nSaving for `/dev/full' failed: No space left on device.\n");
  }
}

// A file longer than the 64 KB of a space is loaded up to that size and said
// to be cut; a device that never ends (/dev/zero, /dev/urandom) is one.
TEST_F(Files, LoadStopsAtTheSizeOfTheSpace) {
  constexpr size_t SPACE = 0x10000;
  const std::string exact = path("exact");
  write_file(exact, std::string(SPACE, 'a'));
  const std::string longer = path("longer");
  write_file(longer, std::string(SPACE, 'a') + "b");
  const std::string program = path("program");
  // Two address bytes, 64 KB of data and one byte too many. A load that went on would wrap and put
  // q on top of the first p.
  write_file(program, std::string("\x00\x40", 2) + std::string(SPACE, 'p') + "q");
  struct load_case {
    std::string file;
    uint32_t address;  // where it goes; NO_ADDRESS: its own load address
    int raw;
    std::string said;  // after "Loading <file> "
    char first;        // what the target's first byte then holds
  };
  constexpr uint32_t NO_ADDRESS = 0x10000;
  const std::string cut = "10000 bytes\nFile cut at 64 KB.\n";
  // The exact file fits and gets no cut message; one byte more brings it. From $c000 the data
  // wraps round the top and fills the space below. /dev/zero without an address supplies two zero
  // bytes as its own, hence $0000.
  const load_case cases[] = {
      {exact, 0x0000, 1, "from 0000\n10000 bytes\n", 'a'},
      {longer, 0x0000, 1, "from 0000\n" + cut, 'a'},
      {longer, 0xc000, 1, "from C000\n" + cut, 'a'},
      {program, NO_ADDRESS, 0, "from 4000\n" + cut, 'p'},
      {"/dev/zero", 0x0000, 1, "from 0000\n" + cut, '\0'},
      {"/dev/zero", NO_ADDRESS, 0, "from 0000\n" + cut, '\0'},
      {"/dev/urandom", 0xc000, 1, "from C000\n" + cut, '\0'},
  };
  for (const load_case &c : cases) {
    SCOPED_TRACE(c.file + " raw " + std::to_string(c.raw));
    // The filler differs from the expected first bytes, so a zero from /dev/zero cannot be
    // mistaken for memory left alone.
    std::memset(ram(), 0xee, SPACE);
    mon_load_file(c.file.c_str(), c.address == NO_ADDRESS ? MON_ADDR_INVALID : Commands::at(c.address), c.raw);
    EXPECT_EQ(output(), "Loading " + c.file + " " + c.said);
    const uint16_t target = c.address == NO_ADDRESS ? word(0x2b) : static_cast<uint16_t>(c.address);
    if (c.file == "/dev/urandom") continue;  // no byte to expect
    EXPECT_EQ(ram()[target], static_cast<uint8_t>(c.first));
  }
}

// save, bsave and save_labels write beside the old file and rename: a write
// that fails (the disk is full) leaves the old file as it was, and nothing else.
TEST_F(Files, AFailedSaveLeavesTheOldFile) {
  constexpr rlim_t ROOM = 4096;  // less than the 8 KB saved
  const std::string file = path("old");
  const std::string old_text = "the older file\n";
  // The label file has to exceed ROOM as well: its shortest line, al C:0000 .label0 with the line
  // end, takes 18 characters, so 400 lines make at least 7200.
  for (int i = 0; i < 400; i++) mon_add_label(Commands::at(static_cast<uint32_t>(i)), (".label" + std::to_string(i)).c_str());
  output();
  struct save_case {
    const char *what;
    void (*save)(const char *name);
    const char *announce;
  };
  const save_case cases[] = {
      {"save", [](const char *name) { mon_save_file(name, Commands::at(0x1000), Commands::at(0x2fff), 0); },
       "Saving file `"},
      {"bsave", [](const char *name) { mon_save_file(name, Commands::at(0x1000), Commands::at(0x2fff), 1); },
       "Saving file `"},
      {"save_labels", [](const char *name) { mon_save_labels(MON_SPACE_COMPUTER, name); }, "Saving symbol table to `"},
  };
  for (const save_case &c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for each case, because the case before ended with a successful save over it.
    write_file(file, old_text);
    {
      // The limit ends with this block. Without the braces it would still hold during the second
      // save, which must succeed.
      FileSizeLimit full(ROOM);
      c.save(file.c_str());
    }
    EXPECT_EQ(output(), c.announce + file + "'...\nSaving for `" + file + "' failed: File too large.\n");
    EXPECT_EQ(read_file(file), old_text);
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"old"}) << "no temporary file is left";
    // With room the new file takes the old one's place.
    c.save(file.c_str());
    EXPECT_EQ(output(), c.announce + file + "'...\n");
    EXPECT_GT(read_file(file).size(), ROOM);
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"old"});
  }
}

TEST_F(Files, VerifyOnlySaysWhatItWouldCompare) {
  mon_verify_file("prog", Commands::at(0x0801));
  EXPECT_EQ(output(), "Verify file prog at address $0801\n");
}

TEST_F(Files, RecordingKeepsEachLineUntilStop) {
  const std::string file = path("session");
  mon_record_stop();
  EXPECT_EQ(output(), "No file is currently being recorded.\n");
  mon_record_line("not recorded");
  mon_record_start(file.c_str());
  // The second start is refused and leaves the first recording open, since the next lines still
  // reach the session file.
  mon_record_start(path("other").c_str());
  EXPECT_EQ(output(), "Recording already in progress. Use 'stop' to end recording.\n");
  mon_record_line("m 1000");
  mon_record_line("stop");
  mon_record_stop();
  EXPECT_EQ(output(), "Closed file " + file + ".\n");
  EXPECT_EQ(read_file(file), "m 1000\nstop\n");
  mon_record_line("after");
  EXPECT_EQ(read_file(file), "m 1000\nstop\n");

  const std::string bad = path("no/such/dir");
  mon_record_start(bad.c_str());
  EXPECT_EQ(output(), "Cannot create `" + bad + "': No such file or directory.\n");
  mon_record_stop();
  EXPECT_EQ(output(), "No file is currently being recorded.\n");
}

TEST_F(Files, AFailedRecordingWriteEndsTheRecording) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not there";
  mon_record_start("/dev/full");
  // The device opens but refuses data. The error shows at this call and not at the stop, so the
  // line has to be pushed out at once and not kept in a buffer.
  mon_record_line("m 1000");
  EXPECT_EQ(output(), "Error while recording commands. Output file closed.\n");
  mon_record_stop();
  EXPECT_EQ(output(), "No file is currently being recorded.\n");
}

TEST_F(Files, PlaybackOfAMissingFileFailsOnceAndDropsTheRequest) {
  const std::string file = path("missing");
  mon_request_playback(file.c_str());
  EXPECT_EQ(mon_playback_requested(), 1);
  mon_play_file();
  EXPECT_EQ(output(), "Playback for `" + file + "' failed: No such file or directory.\n");
  EXPECT_EQ(mon_playback_requested(), 0);
  mon_play_file();
  EXPECT_EQ(output(), "");
  mon_load_labels(MON_SPACE_DISK9, file.c_str());
  EXPECT_EQ(mon_playback_requested(), 1);
  mon_play_file();
  EXPECT_EQ(output(), "Playback for `" + file + "' failed: No such file or directory.\n");
}

TEST_F(Files, PlaybackRunsWholeLinesUpToStop) {
  const std::string file = path("commands");
  std::string long_line = "> 1000";
  // The items are written in decimal but read as hex, so they run from $10 to $19. The last,
  // number 199, goes to $1000 + 199 = $10c7 and is $19, which a shortened line would not reach.
  for (int i = 0; i < 200; i++) long_line += " " + std::to_string(10 + i % 10);
  // The pb line asks for this same file while it is being played. That request must neither start
  // it over nor stay behind, and the line after it still has to run.
  write_file(file, long_line + "\nm 10c7 10c7\npb \"" + file + "\"\n> 2000 aa\nstop\n> 2001 bb\n");
  mon_request_playback(file.c_str());
  mon_play_file();
  EXPECT_EQ(ram()[0x1000], 0x10) << "a line of " << long_line.size() << " characters runs whole";
  EXPECT_EQ(ram()[0x10c7], 0x19);
  EXPECT_EQ(output(), ">C:10c7  19 " + std::string(3 * 15 + 3, ' ') + "  .\n") << "played once, not again";
  EXPECT_EQ(ram()[0x2000], 0xaa);
  EXPECT_EQ(ram()[0x2001], 0x00) << "stop ends the playback";
  EXPECT_EQ(mon_playback_requested(), 0);

  // The last line keeps its last character when it has no line end.
  write_file(file, "> 3000 12\n> 3001 34");
  mon_request_playback(file.c_str());
  mon_play_file();
  // A lost last character would leave 3 and store $03.
  EXPECT_EQ(ram()[0x3001], 0x34);
  EXPECT_EQ(output(), "");
}

TEST_F(Files, ChangingTheWorkingDirectory) {
  // The working directory belongs to the whole process, so it is remembered here and put back at
  // the end for the tests that follow.
  char before[PATH_MAX];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  mon_change_dir(dir_.path().c_str());
  EXPECT_EQ(output(), "Changing to directory: `" + dir_.path() + "'\n");
  char now[PATH_MAX];
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  EXPECT_EQ(std::string(now), dir_.path());
  const std::string bad = path("nowhere");
  mon_change_dir(bad.c_str());
  EXPECT_EQ(output(), "Cannot change to directory `" + bad + "':\nNo such file or directory");
  ASSERT_EQ(chdir(before), 0);
}

}  // namespace
