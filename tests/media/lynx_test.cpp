// Lynx archives: an archive made by cbmconvert from programs of the test's
// own, attached through the compressed-file layer, lists and loads as the
// originals; malformed directories are refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "media/lynx.h"
#include "tests/media/vdrive_test_support.h"
#include "tests/media/zfile_test_support.h"

using trel_test::read_file;
using trel_test::write_file;
using zfile_test::have_program;
using zfile_test::run;
using zfile_test::ZFileTest;

namespace {

// One file to pack, with what the directory of the attached archive must say about it.
struct sample_file {
  const char *host_name;  // cbmconvert takes name and type from it
  const char *name;       // as it is listed
  const char *type;
  size_t size;
};

// Sizes around the block edges: one byte, exactly one block, one more, many.
constexpr sample_file samples[] = {
    {"first.prg", "FIRST", "PRG", 1002},
    {"full.prg", "FULL", "PRG", 254},
    {"over.prg", "OVER", "PRG", 255},
    {"one.prg", "ONE", "PRG", 1},
    {"text.seq", "TEXT", "SEQ", 600},
    {"data.usr", "DATA", "USR", 300},
    {"big.prg", "BIG", "PRG", 40 * 254 + 17},
};

// The seed shifts the pattern, so files with different indexes start differently and a mix-up
// shows. For example, index 1 with seed 2 gives 13 + 14 = 27.
std::string sample_bytes(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; i++) s[i] = static_cast<char>((i * 13 + static_cast<size_t>(seed) * 7) & 0xFF);
  return s;
}

// Rounds up to blocks of 254 bytes: 254 gives 1 and 255 gives 2. An empty file still counts as one
// block.
size_t blocks_of(size_t size) { return size == 0 ? 1 : (size + 253) / 254; }

// The listing's entry lines as "blocks name type".
std::vector<std::string> entry_lines(const std::string &listing) {
  std::vector<std::string> lines;
  // Header line: load address, link, line 0, reverse on, then 32 bytes.
  size_t at = 2 + 4 + 1 + 16 + 2 + 1 + 5 + 1;
  // Every entry line is 32 bytes long as well. The text starts after the link and line number,
  // hence the 4, and the free-blocks line ends the walk.
  while (at + 32 <= listing.size() && listing.compare(at + 4, 12, "BLOCKS FREE.") != 0) {
    const std::string line = listing.substr(at, 32);
    // A directory listing is a BASIC program whose line numbers are the block counts, stored low
    // byte first.
    const int blocks = static_cast<uint8_t>(line[2]) | static_cast<uint8_t>(line[3]) << 8;
    const size_t open = line.find('"'), close = line.find('"', open + 1);
    // The type is taken with the column after it, where a locked file has its mark, so an ordinary
    // program gives "PRG " with a trailing space.
    lines.push_back(std::to_string(blocks) + " " + line.substr(open + 1, close - open - 1) + " " +
                    line.substr(close + 1).substr(line.substr(close + 1).find_first_not_of(' '), 4));
    at += 32;
  }
  return lines;
}

class LynxTest : public ZFileTest {
 protected:
  // Writes the samples and packs them into archive.lnx with cbmconvert; its name.
  std::string make_archive() {
    std::vector<std::string> args = {"cbmconvert", "-v0", "-L", dir_.file("archive.lnx"), "-n"};
    for (size_t i = 0; i < std::size(samples); i++) {
      // The index is the seed, so the test can produce the same bytes again when it compares the
      // loaded files.
      write_file(dir_.file(samples[i].host_name), sample_bytes(samples[i].size, static_cast<int>(i)));
      args.push_back(dir_.file(samples[i].host_name));
    }
    // The archive's path is returned even if cbmconvert fails; the failure is recorded here and
    // the attach in the test then reports its own.
    EXPECT_EQ(run(args), 0);
    return dir_.file("archive.lnx");
  }
};

TEST_F(LynxTest, AnArchiveListsAndLoadsAsItsFiles) {
  if (!have_program("cbmconvert")) GTEST_SKIP() << "cbmconvert is not installed";
  const std::string archive = make_archive();
  // Kept from before the attach, to prove at the end that the archive was not written to.
  const std::string packed = read_file(archive);
  vdrive_test::Drive d;
  // Attaching converts the archive into a temporary disk image, and that image is what the drive
  // works on from here.
  ASSERT_EQ(vdrive_attach_image(&d.drive, archive.c_str()), 0) << log_.text();
  // The archive shows up as a write-protected 1541 disk.
  EXPECT_EQ(d.drive.read_only, 1);
  EXPECT_EQ(d.drive.drive_type, DISK_DRIVE_1541);
  EXPECT_NE(log_.text().find("converted: 7 files"), std::string::npos) << log_.text();

  const std::string listing = d.load("$");
  // The name starts after the load address, link, line number and reverse-on byte, at 2 + 4 + 1 =
  // 7.
  EXPECT_EQ(listing.substr(7, 18), "\"lynximage       \"");
  EXPECT_EQ(listing.substr(26, 5), "00 2A");
  std::vector<std::string> expected;
  size_t used = 0;
  for (const sample_file &s : samples) {
    expected.push_back(std::to_string(blocks_of(s.size)) + " " + s.name + " " + s.type + " ");
    used += blocks_of(s.size);
  }
  EXPECT_EQ(entry_lines(listing), expected);
  // The samples take 4 + 1 + 2 + 1 + 3 + 2 + 41 = 54 blocks, so 610 stay free.
  EXPECT_EQ(vdrive_blocks_free(&d.drive), static_cast<int>(664 - used));
  for (size_t i = 0; i < std::size(samples); i++) {
    const std::string bytes = sample_bytes(samples[i].size, static_cast<int>(i));
    // The comparison sits inside EXPECT_TRUE so that a failure names the file instead of printing
    // its binary contents.
    EXPECT_TRUE(d.load(samples[i].name) == bytes) << samples[i].name;
  }
  // The archive itself is left as it was, and the temporary image goes with
  // the detach (the drive's own folder stays).
  vdrive_detach_image(&d.drive);
  EXPECT_EQ(read_file(archive), packed);
  // rfind with position 0 matches only at the start of the name, so this checks for the prefix.
  for (const std::string &f : temp_files()) EXPECT_NE(f.rfind("trel-zfile-", 0), 0u) << f;
}

// A small archive built here: directory lines after a loader, then the data.
std::string archive_of(const std::string &directory, const std::string &data, int directory_blocks = 1) {
  // A one-line BASIC program at $0801, 10 SYS 2061, followed by its line end and the zero link
  // that ends the program. The literal is split because the hex escape would swallow the digits
  // after it, and the explicit length keeps the zero byte inside.
  std::string a = std::string("\x01\x08\x0b\x08\x0a\x00\x9e" "2061", 11) + std::string(3, '\0') + "\r" +
                  directory;
  // Zeros fill the directory up to whole blocks, so the data starts on a block boundary. A
  // directory text longer than that would be cut.
  a.resize(static_cast<size_t>(directory_blocks) * LYNX_BLOCK_DATA, '\0');
  return a + data;
}

// Pads to the 16 characters of a disk name with shifted spaces. The name must not be longer than
// 16, or the unsigned subtraction wraps.
std::string padded_name(const std::string &name) { return name + std::string(16 - name.size(), '\xa0'); }

TEST(LynxParse, ADirectoryAndItsFiles) {
  // First the directory's blocks and the file count, then for each file its name, blocks, type and
  // the index of the last byte used in its last block. A REL file has its record length before
  // that index.
  const std::string dir = " 1  LYNX\r 2 \r" + padded_name("AB") + "\r 2 \rP\r 11 \r" + "REL\r 3\rR\r 40\r 5\r";
  // The 244 zeros fill up the first file's second block, because the next file begins on a block
  // boundary.
  const std::string data = std::string(254, 'a') + std::string(10, 'b') + std::string(244, '\0') +
                           std::string(2 * 254 + 4, 'r');
  auto d = std::make_unique<lynx_directory>();
  ASSERT_EQ(lynx_parse(reinterpret_cast<const uint8_t *>(archive_of(dir, data).data()),
                       archive_of(dir, data).size(), d.get()),
            0);
  EXPECT_EQ(d->directory_blocks, 1);
  ASSERT_EQ(d->count, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(d->entries[0].name), 2), "AB");
  // The padding is not part of the name's length.
  EXPECT_EQ(d->entries[0].name_length, 2);
  EXPECT_EQ(d->entries[0].type, FILE_TYPE_PRG);
  EXPECT_EQ(d->entries[0].offset, 254u);
  // Indexes count from 2 in a disk block, so a last index of 11 means 10 bytes: 254 + 10 = 264.
  EXPECT_EQ(d->entries[0].size, 264u);
  EXPECT_EQ(d->entries[1].type, FILE_TYPE_REL);
  EXPECT_EQ(d->entries[1].record_length, 40);
  // One directory block and the two blocks of the first file come before it.
  EXPECT_EQ(d->entries[1].offset, 3 * 254u);
  EXPECT_EQ(d->entries[1].size, 2 * 254u + 4);
}

TEST(LynxParse, MalformedDirectoriesAreRefused) {
  trel_test::LogCapture log;
  // A correct entry of one block with last index 3, which is exactly the two bytes of data given
  // with it.
  const std::string entry = padded_name("A") + "\r 1 \rP\r 3 \r";
  const std::string two_bytes = "xy";
  // Each case breaks one thing. The archives are std::string, with explicit lengths where zero
  // bytes occur, so that the parser gets every byte.
  const struct {
    const char *what;
    std::string archive;
  } cases[] = {
      {"empty", ""},
      {"other load address", "\x02\x08" + archive_of(" 1 \r 1 \r" + entry, two_bytes).substr(2)},
      {"loader without end", std::string("\x01\x08\x0b\x08\x0a\x00", 6)},
      {"no CR after the loader", std::string("\x01\x08\0\0\0 1 \r", 9)},
      {"directory size 0", archive_of(" 0 \r 1 \r" + entry, two_bytes)},
      {"directory size not a number", archive_of("X\r 1 \r" + entry, two_bytes)},
      {"no files", archive_of(" 1 \r 0 \r", "")},
      {"too many files", archive_of(" 1 \r 145 \r" + entry, two_bytes)},
      {"huge number", archive_of(" 1 \r 99999999999999999999 \r" + entry, two_bytes)},
      {"fewer entries than said", archive_of(" 1 \r 2 \r" + entry, two_bytes)},
      {"empty name", archive_of(" 1 \r 1 \r\r 1 \rP\r 3 \r", two_bytes)},
      {"name too long", archive_of(" 1 \r 1 \rABCDEFGHIJKLMNOPQ\r 1 \rP\r 3 \r", two_bytes)},
      {"0 blocks", archive_of(" 1 \r 1 \r" + padded_name("A") + "\r 0 \rP\r 3 \r", two_bytes)},
      {"unknown type", archive_of(" 1 \r 1 \r" + padded_name("A") + "\r 1 \rQ\r 3 \r", two_bytes)},
      {"last index 0", archive_of(" 1 \r 1 \r" + padded_name("A") + "\r 1 \rP\r 0 \r", two_bytes)},
      {"last index 256", archive_of(" 1 \r 1 \r" + padded_name("A") + "\r 1 \rP\r 256 \r", two_bytes)},
      {"REL without record length", archive_of(" 1 \r 1 \r" + padded_name("A") + "\r 1 \rR\r", "")},
      {"data cut short", archive_of(" 1 \r 1 \r" + entry, "x")},
      {"data block past the end", archive_of(" 200 \r 1 \r" + entry, two_bytes).substr(0, 400)},
      {"line without end", archive_of(" 1 \r 1 \r" + std::string(300, 'A'), "")},
      {"directory longer than its blocks",
       archive_of(" 1 \r 9 \r" + entry + entry + entry + entry + entry + entry + entry + entry + entry,
                  std::string(9 * 254, 'd'), 2)},
  };
  auto d = std::make_unique<lynx_directory>();
  // One directory object goes through all the cases; a refused archive must leave its count at 0,
  // so a caller finds no half-read entries.
  for (const auto &c : cases) {
    EXPECT_EQ(lynx_parse(reinterpret_cast<const uint8_t *>(c.archive.data()), c.archive.size(), d.get()), -1)
        << c.what;
    EXPECT_EQ(d->count, 0) << c.what;
  }
  // A good one for comparison.
  const std::string good = archive_of(" 1 \r 1 \r" + entry, two_bytes);
  // The same entry is accepted when nothing around it is broken, so the refusals above come from
  // the change in each case.
  EXPECT_EQ(lynx_parse(reinterpret_cast<const uint8_t *>(good.data()), good.size(), d.get()), 0);
  EXPECT_NE(log.text().find("Lynx archive: "), std::string::npos);
}

// The archive is well formed, as last index 255 means a full final block and all 700 * 254 bytes
// are there. Only the 664 free blocks of the disk stand in the way, and opening then falls back to
// the archive itself.
TEST_F(ZFileTest, ALynxArchiveTooLargeForTheDiskIsNotConverted) {
  // 700 blocks of one file do not fit on a 1541 disk.
  const std::string archive =
      archive_of(" 1 \r 1 \r" + padded_name("HUGE") + "\r 700 \rP\r 255 \r", std::string(700 * 254, 'h'));
  write_file(dir_.file("huge.lnx"), archive);
  const int fd = zfile_open(dir_.file("huge.lnx").c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(zfile_open_count(), 0);  // opened as it is
  EXPECT_TRUE(temp_files().empty());
  EXPECT_EQ(zfile_close(fd), 0);
  // The reason has to reach the log, since the caller gets a valid descriptor and no error.
  EXPECT_NE(log_.text().find("does not fit on the disk image"), std::string::npos) << log_.text();
}

}  // namespace
