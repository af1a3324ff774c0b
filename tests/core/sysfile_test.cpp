// The system-file search path, path search and the ROM loader.
#include "core/sysfile.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/dos_paths.h"
#include "core/resources.h"
#include "settings_support.h"
#include "support/tempdir.h"

using settings_test::LogCapture;
using trel_test::TempDir;
using trel_test::write_file;

namespace {

// Copies a malloc'ed result into a std::string and frees it, so that one expression can check the
// text without a leak. Null becomes "(none)", which none of the expected paths equals.
std::string take(char *s) {
  std::string r = s ? s : "(none)";
  std::free(s);
  return r;
}

// Runs the test from inside a temporary folder (the current directory counts).
class SysfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char *cwd = getcwd(nullptr, 0);
    old_cwd_ = cwd;
    std::free(cwd);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    // Expected paths are built from this name and not from dir_.path(), because the two differ
    // when the temporary folder is reached through a symbolic link.
    char *here = getcwd(nullptr, 0);  // the folder as the system names it
    here_ = here;
    std::free(here);
    system_file_set_machine("C64");
  }
  void TearDown() override {
    // The search path outlives the fixture, so it goes back to the machine's default list;
    // otherwise the next test would start with this one's folders.
    system_file_path_set("$$");
    EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
  }
  std::string old_cwd_, here_;
  TempDir dir_;
};

TEST_F(SysfileTest, SearchPathFromDirectory) {
  const std::string machine = dos_sysfile_path_list("C64");
  struct {
    std::string directory;
    std::string path;
  } cases[] = {
      {"$$", machine},
      {"ROMS;$$", here_ + "/ROMS;" + machine},
      {"/abs;rel/sub;", "/abs;" + here_ + "/rel/sub;" + here_ + "/"},
      {"\\dos", here_ + "/\\dos"},
  };
  // Relative entries get the current folder in front. The trailing semicolon in "/abs;rel/sub;"
  // leaves an empty last entry, which becomes the current folder plus a slash. A leading backslash
  // does not make an entry absolute.
  for (const auto &c : cases) {
    system_file_path_set(c.directory.c_str());
    ASSERT_NE(system_file_search_path(), nullptr);
    EXPECT_EQ(system_file_search_path(), c.path) << c.directory;
  }
  EXPECT_EQ(machine, std::string(dos_boot_dir()) + "/C64;" + dos_boot_dir() + "/DRIVES");
}

TEST_F(SysfileTest, NamesWithASlashAreOnlyNormalised) {
  struct {
    const char *name;
    std::string full;
  } cases[] = {
      {"roms/../kernal", here_ + "/kernal"},
      {"./a//b/./c", here_ + "/a/b/c"},
      {"/x/../../../y", "/y"},
      {"/x/y/", "/x/y/"},
  };
  // The null list shows that a name with a slash skips the search, and none of these files exists,
  // so only the text is worked on. In "/x/../../../y" the surplus ".." steps stop at the root.
  for (const auto &c : cases) EXPECT_EQ(take(path_list_find(c.name, nullptr, R_OK)), c.full) << c.name;
  // Starting with "d/" sends the name down the slash route. With the current folder in front it
  // grows beyond its own 1020 characters, and the answer is null, not a shortened path.
  std::string longname(1020, 'n');
  longname[0] = 'd';
  longname[1] = '/';
  EXPECT_EQ(path_list_find(longname.c_str(), nullptr, R_OK), nullptr);
}

TEST_F(SysfileTest, PlainNamesAreSearchedInOrder) {
  std::filesystem::create_directories("one");
  std::filesystem::create_directories("two/kernal.d");
  std::filesystem::create_directories("two/basic");
  write_file("two/kernal", "k");
  write_file("one/basic", "b");
  // The list holds a missing folder, which is passed over, and one with a trailing slash, which
  // must not give a double slash in the result.
  std::string list = here_ + "/none;" + here_ + "/one/;" + here_ + "/two";
  EXPECT_EQ(take(path_list_find("kernal", list.c_str(), R_OK)), here_ + "/two/kernal");
  EXPECT_EQ(take(path_list_find("basic", list.c_str(), R_OK)), here_ + "/one/basic");
  // A folder of that name is not a file.
  EXPECT_EQ(take(path_list_find("kernal.d", list.c_str(), R_OK)), "(none)");
  EXPECT_EQ(take(path_list_find("chargen", list.c_str(), R_OK)), "(none)");
  EXPECT_EQ(take(path_list_find("kernal", nullptr, R_OK)), "(none)");

  system_file_path_set("none;two");
  char *full = nullptr;
  EXPECT_EQ(system_file_find("kernal", &full), 0);
  EXPECT_EQ(take(full), here_ + "/two/kernal");
  // With "none;two" only the folder two/basic bears this name, so the search fails. It must also
  // reset full, which still holds the pointer freed by take() above.
  EXPECT_EQ(system_file_find("basic", &full), -1);
  EXPECT_EQ(full, nullptr);
}

class RomImageTest : public SysfileTest {};

TEST_F(RomImageTest, SizeChecks) {
  system_file_path_set(".");
  struct {
    int file_size;
    int min_size;
    int result;
    int dest_offset;  // where the file's first loaded byte lands
    int file_offset;  // which byte of the file that is
    const char *message;
  } cases[] = {
      {8192, 8192, 8192, 0, 0, ""},
      {8194, 8192, 8192, 0, 2, "Warning: ROM `%s': two bytes too large - removing assumed start address.\n"},
      {4096, 4096, 4096, 4096, 0, ""},
      {9000, 8192, 8192, 0, 0, "Warning: ROM `%s': long file, discarding end.\n"},
      {100, 4096, -1, -1, 0, "Error: ROM %s: short file.\n"},
  };
  for (const auto &c : cases) {
    std::string data(static_cast<size_t>(c.file_size), '\0');
    // Adding i / 256 keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte 256 is
    // 1. A load shifted by a whole page therefore shows up too.
    for (int i = 0; i < c.file_size; i++) data[static_cast<size_t>(i)] = static_cast<char>(i * 7 + i / 256);
    write_file("rom", data);
    // The 0xEE fill reveals bytes the loader should have left alone: the lower half for the
    // 4096-byte file, and the whole area for the short one.
    std::vector<uint8_t> area(8192, 0xEE);
    LogCapture log;
    EXPECT_EQ(rom_image_load("rom", area.data(), c.min_size, 8192), c.result) << c.file_size;
    // The "." entry stays in the found path, since a plain name is only appended to its folder and
    // not normalised.
    std::string full = here_ + "/./rom";
    std::string expected = "Loading system file `" + full + "'.\n";
    if (*c.message) {
      char buf[256];
      std::snprintf(buf, sizeof buf, c.message, full.c_str());
      expected += buf;
    }
    EXPECT_EQ(log.text(), expected) << c.file_size;
    for (int i = 0; i < 8192; i++) {
      // For the 8194-byte file, area byte 0 must be file byte 2; for the 4096-byte file, area byte
      // 4096 must be file byte 0. Below dest_offset this index is negative, but the condition on
      // the next line then keeps it from being used.
      int from = i - c.dest_offset + c.file_offset;
      uint8_t want = (c.result < 0 || i < c.dest_offset) ? 0xEE : static_cast<uint8_t>(data[static_cast<size_t>(from)]);
      if (area[static_cast<size_t>(i)] != want) {
        ADD_FAILURE() << "file of " << c.file_size << " bytes: byte " << i;
        break;
      }
    }
  }
}

TEST_F(RomImageTest, MissingFileGivesNoMessage) {
  system_file_path_set(".");
  uint8_t area[16];
  LogCapture log;
  EXPECT_EQ(rom_image_load("nothing", area, 16, 16), -1);
  EXPECT_EQ(log.text(), "");
}

}  // namespace
