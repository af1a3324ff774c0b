// ROM set files and the ROM set archive.
#include "core/romset.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/sysfile.h"
#include "settings_support.h"
#include "support/tempdir.h"

using settings_test::LogCapture;
using settings_test::test_settings;
using trel_test::read_file;
using trel_test::TempDir;
using trel_test::write_file;

namespace {

// Drives ROM set files, which hold plain setting lines, and the archive, which holds named blocks
// of such lines, using small files written to a temporary folder. Loading a file or selecting an
// entry changes the settings in test_settings; dumping or storing reads them back through the
// registry. Settings and archive are both global, so SetUp resets the two of them, and TearDown
// empties the archive again for whatever test runs next.
class RomSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_settings::reset();
    rom_set_archive_clear();
  }
  void TearDown() override { rom_set_archive_clear(); }

  // Copies the lines into strings, so a result stays valid when the archive changes later. The
  // count bounds the loop; zero or less gives an empty vector.
  std::vector<std::string> lines_of(int index) {
    const char *const *lines = nullptr;
    int n = rom_set_archive_lines(index, &lines);
    std::vector<std::string> out;
    for (int i = 0; i < n; i++) out.emplace_back(lines[i]);
    return out;
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int i = 0; i < rom_set_archive_count(); i++) out.emplace_back(rom_set_archive_name(i));
    return out;
  }
  TempDir dir_;
};

TEST_F(RomSetTest, FileLoadGoesOnAfterABadLine) {
  std::string name = dir_.file("set.trs");
  write_file(name, "Speed=40\nbroken\nKernalName=\"k2\"\nUnknown=1\n[C64]\nFlag=1\n");
  LogCapture log;
  // The result is 1 although two lines are bad, so it is no count of errors. A file without bad
  // lines gives 0 and one that cannot be opened -1.
  EXPECT_EQ(rom_set_file_load(name.c_str()), 1);
  EXPECT_EQ(test_settings::speed, 40);
  EXPECT_STREQ(test_settings::kernal, "k2");
  EXPECT_EQ(test_settings::flag, 0);  // a "[" line ends the contents
  EXPECT_EQ(log.text(), "Loading ROM set from file '" + name + "'\n" +
                            "Error: " + name + ": Invalid resource specification at line 2.\n" +
                            "Error: Unknown resource `Unknown'.\n"
                            "Warning: " + name + ": Unknown resource specification at line 4.\n");
  write_file(name, "Speed=41\n");
  EXPECT_EQ(rom_set_file_load(name.c_str()), 0);
  EXPECT_EQ(rom_set_file_load(dir_.file("missing.trs").c_str()), -1);
}

TEST_F(RomSetTest, FileDumpWritesTheNamedSettings) {
  std::string name = dir_.file("out.trs");
  const char *const list[] = {"Speed", "Nope", "KernalName", nullptr};
  LogCapture log;
  // An unknown name in the list is warned about and left out, and the dump still succeeds. The
  // null pointer ends the list.
  ASSERT_EQ(rom_set_file_dump(name.c_str(), list), 0);
  EXPECT_EQ(read_file(name), "Speed=100\nKernalName=\"kernal\"\n");
  EXPECT_NE(log.text().find("Warning: Trying to save unknown resource 'Nope'"), std::string::npos);
  EXPECT_EQ(rom_set_file_dump(dir_.file("no/such/dir").c_str(), list), -1);
}

TEST_F(RomSetTest, ArchiveLoadAndSelect) {
  std::string name = dir_.file("sets");
  // Covers what the reader tolerates: a comment, a blank line, and indented names, braces and
  // settings. Leading blanks are dropped, but the trailing one in "Other set " stays part of the
  // name.
  write_file(name, "# comment\n\n  Default\n{\n\tKernalName=\"kernal2\"\n  Speed=\"3\"0\n}\nOther set \n {\n}\n");
  ASSERT_EQ(rom_set_archive_load(name.c_str(), 1), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"Default", "Other set "}));
  // The archive keeps the text with its quotes; they go only when the entry is applied, which
  // turns "3"0 into 30.
  EXPECT_EQ(lines_of(0), (std::vector<std::string>{"KernalName=\"kernal2\"", "Speed=\"3\"0"}));
  // Selected as the first entry: quotes anywhere are dropped.
  EXPECT_STREQ(test_settings::kernal, "kernal2");
  EXPECT_EQ(test_settings::speed, 30);
  EXPECT_EQ(rom_set_archive_select("default"), -1);  // names are compared exactly
  EXPECT_EQ(rom_set_archive_name(2), nullptr);
}

TEST_F(RomSetTest, LongLinesAreReadWhole) {
  // Longer than the old line pieces of both readers: no tail comes back as a
  // line of its own.
  const std::string kernal(1500, 'k');
  std::string name = dir_.file("long.trs");
  write_file(name, "KernalName=\"" + kernal + "\"\nSpeed=9\n");
  LogCapture log;
  EXPECT_EQ(rom_set_file_load(name.c_str()), 0) << log.text();
  EXPECT_EQ(std::string(test_settings::kernal), kernal);
  EXPECT_EQ(test_settings::speed, 9);
  name = dir_.file("long-archive");
  write_file(name, "Long\n{\n\tKernalName=\"" + kernal + "\"\n}\n");
  // With 0 as the second argument the entry is only stored and no setting changes, so the check
  // below looks at the archive's lines.
  ASSERT_EQ(rom_set_archive_load(name.c_str(), 0), 0);
  EXPECT_EQ(lines_of(0), std::vector<std::string>{"KernalName=\"" + kernal + "\""});
}

TEST_F(RomSetTest, ArchiveParseErrors) {
  struct {
    const char *text;
    int line;
  } cases[] = {
      {"Set\nKernalName=x\n}\n", 2},
      {"Set\n", 2},
      {"Set\n{\nSpeed=1\n", 4},
  };
  for (const auto &c : cases) {
    std::string name = dir_.file("bad");
    write_file(name, c.text);
    LogCapture log;
    EXPECT_EQ(rom_set_archive_load(name.c_str(), 0), -1) << c.text;
    EXPECT_NE(log.text().find("Warning: Parse error at line " + std::to_string(c.line) + "\n"), std::string::npos)
        << c.text << log.text();
  }
  // The last line without a newline ends the block.
  std::string name = dir_.file("short");
  // Differs from the last case above only in the missing final newline, yet it loads and keeps its
  // setting.
  write_file(name, "Set\n{\nSpeed=1");
  EXPECT_EQ(rom_set_archive_load(name.c_str(), 0), 0);
  EXPECT_EQ(lines_of(0), std::vector<std::string>{"Speed=1"});
}

TEST_F(RomSetTest, ReplaceDeleteStoreAndSave) {
  std::string a = dir_.file("a"), b = dir_.file("b");
  write_file(a, "One\n{\nSpeed=1\n}\nTwo\n{\nSpeed=2\n}\nThree\n{\n}\n");
  write_file(b, "Two\n{\nSpeed=22\nFlag=1\n}\nBroken\n");
  ASSERT_EQ(rom_set_archive_load(a.c_str(), 0), 0);
  // Entries completed before the parse error stay; a known name keeps its place.
  EXPECT_EQ(rom_set_archive_load(b.c_str(), 0), -1);
  // A second load merges into the archive. Two stays at index 1 while its old line is replaced by
  // both new ones, and Broken, which never got a block, is not added.
  EXPECT_EQ(names(), (std::vector<std::string>{"One", "Two", "Three"}));
  EXPECT_EQ(lines_of(1), (std::vector<std::string>{"Speed=22", "Flag=1"}));

  // Deleting closes the gap, so later entries move down one index: Two goes from 1 to 0 and Three
  // from 2 to 1.
  EXPECT_EQ(rom_set_archive_delete("One"), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"Two", "Three"}));
  EXPECT_EQ(rom_set_archive_name(2), nullptr);
  EXPECT_EQ(rom_set_archive_delete("One"), -1);

  resource_assign_int("Speed", 64);
  resource_assign_string("PaletteFile", nullptr);
  const char *const list[] = {"Speed", "KernalName", "PaletteFile", "Nope", nullptr};
  // Storing takes the current values from the registry and replaces the lines of an existing
  // entry. Nope is left out without making the call fail.
  EXPECT_EQ(rom_set_archive_store("Three", list), 0);
  EXPECT_EQ(lines_of(1), (std::vector<std::string>{"Speed=64", "KernalName=\"kernal\"", "PaletteFile="}));

  std::string out = dir_.file("out");
  ASSERT_EQ(rom_set_archive_save(out.c_str()), 0);
  EXPECT_EQ(read_file(out),
            "Two\n{\n\tSpeed=22\n\tFlag=1\n}\nThree\n{\n\tSpeed=64\n\tKernalName=\"kernal\"\n\tPaletteFile=\n}\n");
  // Overwrites the same file with this one entry, which is why the full archive is saved again
  // before it is read back.
  ASSERT_EQ(rom_set_archive_save_entry(out.c_str(), "Two"), 0);
  EXPECT_EQ(read_file(out), "Two\n{\n\tSpeed=22\n\tFlag=1\n}\n");
  EXPECT_EQ(rom_set_archive_save_entry(out.c_str(), "Nope"), -1);

  // Reading the saved archive back and selecting gives the stored values.
  ASSERT_EQ(rom_set_archive_save(out.c_str()), 0);
  // Emptying the archive first proves that the entries come from the file.
  rom_set_archive_clear();
  EXPECT_EQ(rom_set_archive_count(), 0);
  ASSERT_EQ(rom_set_archive_load(out.c_str(), 0), 0);
  // Puts Speed back to 100 and PaletteFile to "default", so 64 and the empty text can only come
  // from the selected entry. The palette was null when stored and returns as an empty string.
  test_settings::reset();
  EXPECT_EQ(rom_set_archive_select("Three"), 0);
  EXPECT_EQ(test_settings::speed, 64);
  EXPECT_STREQ(test_settings::palette, "");
}

}  // namespace
