// The file selector on folders the tests make: the listing with its pattern
// filter and order, the cells, paging, the type-ahead search, entering
// folders, the results of Enter and Esc, and the preview of an image.
#include "ui/uifilesel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "media/listing.h"
#include "media/zfile_test_support.h"
#include "browse_support.h"
#include "text_screen.h"
#include "ui/tui.h"

namespace {

using namespace ui_test;
using namespace browse_test;

constexpr int PAGE_UP = EXTENDED | 0x49, PAGE_DOWN = EXTENDED | 0x51;
// The window: 76 x 19 at (2, 3); cells of 18 from (4, 4), 17 rows.
constexpr int WINDOW_Y = 3, LIST_X = 4, LIST_Y = 4, CELL = 18, ROWS = 17, PAGE = 68;
// The path is written over the window's bottom frame, row 3 + 18 = 21.
constexpr int PATH_ROW = WINDOW_Y + 18, HELP_ROW = 24;
constexpr uint8_t HIGHLIGHTED = 0x30;

std::string cwd() {
  // With a null buffer getcwd allocates the string itself, so it is freed here after copying. On
  // failure the result is an empty string.
  char *p = getcwd(nullptr, 0);
  std::string s = p ? p : "";
  std::free(p);
  return s;
}

// Gives each test an empty folder of its own and checks afterwards that browsing did not move the
// process to another directory. As with the browser, keys and dumps are queued first and played
// when the selector runs.
class Selector : public TextScreen {
 protected:
  void SetUp() override {
    TextScreen::SetUp();
    tui_draw_desktop();
    start_cwd_ = cwd();
    // A failed ASSERT in SetUp keeps the test body from running, so no test works on a missing
    // folder.
    ASSERT_EQ(mkdir(folder().c_str(), 0755), 0);
  }
  void TearDown() override {
    EXPECT_EQ(cwd(), start_cwd_) << "the working directory stays";
    TextScreen::TearDown();
  }
  // The folder listed (the dumps go beside it), and a name in it.
  std::string folder() const { return dir_.file("list"); }
  std::string in_folder(const std::string &name) const { return folder() + "/" + name; }
  // The name may contain a subfolder, as in games/inner.prg, which must have been made before.
  void touch(const std::string &name) { trel_test::write_file(in_folder(name), "x"); }
  // The ASSERT leaves just this helper. The test is marked as failed but its body goes on.
  void mkdir_(const std::string &name) { ASSERT_EQ(mkdir(in_folder(name).c_str(), 0755), 0) << name; }
  // Keys in a short form: lower-case letters and digits typed, '<' Left,
  // '>' Right, 'v' Down, '^' Up, 'H' Home, 'E' End, '+' PgDn, '-' PgUp,
  // '#' Backspace, '!' Esc, '.' Enter, '_' Space.
  void keys(const std::string &spec) {
    for (char c : spec) {
      switch (c) {
        case '<': press(LEFT); break;
        case '>': press(RIGHT); break;
        case 'v': press(DOWN); break;
        case '^': press(UP); break;
        case 'H': press(HOME); break;
        case 'E': press(END); break;
        case '+': press(PAGE_DOWN); break;
        case '-': press(PAGE_UP); break;
        case '#': press(BACKSPACE); break;
        case '!': press(ESC); break;
        case '.': press(ENTER); break;
        case '_': press(SPACE); break;
        // Anything without a case is typed as it is, also a blank or a capital such as A. The
        // letters v, H and E and the full stop cannot be typed this way, because they stand for
        // keys.
        default: type(std::string(1, c)); break;
      }
    }
  }
  // Runs the selector on the test's folder; the result or "(none)".
  std::string run(const char *patterns, const char *default_name = nullptr, browse_listing_function listing = nullptr,
                  char **program = nullptr) {
    // The returned text belongs to the selector and lasts until its next call, so it is copied
    // into a string here and not freed.
    const char *r = fsel_select_file("Pick", folder().c_str(), patterns, default_name, listing, program);
    return r ? r : "(none)";
  }
  static std::string cell(const std::string &d, int k) {
    // Cells run down a column before the next one starts. Cell 20 is column 1, row 3, so its text
    // begins at (4 + 18, 4 + 3) = (22, 7).
    return dump_text(d, LIST_X + (k / ROWS) * CELL, LIST_Y + k % ROWS, CELL);
  }
  // The page cell of the cursor in a dump, or -1.
  static int lit_cell(const std::string &d) {
    for (int k = 0; k < PAGE; k++)
      if (dump_attr(d, LIST_X + (k / ROWS) * CELL, LIST_Y + k % ROWS) == HIGHLIGHTED) return k;
    return -1;
  }
  // The cell's name without blanks and the directory slash.
  static std::string cell_name(const std::string &d, int k) {
    std::string s = cell(d, k);
    // For a blank cell the search finds nothing and this erases the whole string; the next two
    // steps then leave it empty.
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    if (!s.empty() && s.back() == '/') s.pop_back();
    return s;
  }
  // A dump with the path row (the test folder's name varies) replaced.
  static std::string without_path(std::string d) {
    // A dump line is 80 characters and a line break, so the path row starts at 21 * 81 = 1701.
    // Replacing 80 characters keeps the length and the line break.
    d.replace(static_cast<size_t>(PATH_ROW) * 81, 80, std::string(80, '*'));
    return d;
  }

  std::string start_cwd_;
};

std::vector<std::string> names_of(const fsel_list *list) {
  std::vector<std::string> names;
  // The slash puts the kind of entry into the name, so one comparison checks names, kinds and
  // order together.
  for (int i = 0; i < list->count; i++)
    names.push_back(std::string(list->entries[i].name) + (list->entries[i].is_directory ? "/" : ""));
  return names;
}

TEST_F(Selector, ListsDirectoriesFirstFilteredOnce) {
  for (const char *d : {"games", "zdir", "a_long_directory_name"}) mkdir_(d);
  for (const char *f : {"a.d64", "ab.d64", "abc.t64", "b.txt", "Zed.d64", "a_very_long_file_name.d64"}) touch(f);
  // The link's name matches *.d64, so its absence from the list comes from the missing target and
  // not from the filter.
  ASSERT_EQ(symlink(in_folder("missing").c_str(), in_folder("broken.d64").c_str()), 0);
  // Directories are listed even when no pattern fits them, as games/ shows. Files follow in byte
  // order, which puts Zed.d64 before a.d64, because capitals have lower codes.
  fsel_list *list = fsel_list_dir_lfn((folder() + "/").c_str(), "*.d64;*.t64;a*");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(names_of(list), (std::vector<std::string>{"./", "../", "a_long_directory_name/", "games/", "zdir/",
                                                      "Zed.d64", "a.d64", "a_very_long_file_name.d64", "ab.d64",
                                                      "abc.t64"}))
      << "a.d64 matches two patterns and is listed once; the broken link is skipped";
  fsel_list_free(list);
  list = fsel_list_dir_lfn((folder() + "/").c_str(), nullptr);
  ASSERT_NE(list, nullptr);
  // Five directories, counting . and .., and six files. The broken link is not counted here
  // either.
  EXPECT_EQ(list->count, 11) << "no patterns: every file";
  fsel_list_free(list);
  EXPECT_EQ(fsel_list_dir_lfn(in_folder("missing/").c_str(), nullptr), nullptr);

  dump_later("screen");
  keys("!");
  EXPECT_EQ(run("*.d64;*.t64;a*"), "(none)");
  const std::string d = dumped("screen");
  expect_fixture("filesel.txt", without_path(d));
  // The host's own path, with its slashes.
  const std::string path = folder() + "/";
  EXPECT_EQ(dump_text(d, 3, PATH_ROW, static_cast<int>(path.size()) + 1), path + "-") << "the path over the frame";
}

TEST(FselCells, NamesAreCutToTheCell) {
  // A cell is a leading blank, up to 16 characters and one more column. A 17-character file name
  // keeps 14 characters and two dots. A directory's slash can use the last column when the name
  // has 16, but a cut directory name keeps 13 to make room for it.
  const struct {
    const char *name;
    int is_directory;
    const char *cell;
  } cases[] = {
      {"sixteen_chars_ab", 0, " sixteen_chars_ab "},
      {"seventeen_chars_a", 0, " seventeen_char.. "},
      {"twenty_characters_ab", 0, " twenty_charact.. "},
      {"short", 1, " short/           "},
      {"sixteen_chars_ab", 1, " sixteen_chars_ab/"},
      {"seventeen_chars_a", 1, " seventeen_cha../ "},
  };
  // This test has no screen fixture, so it enters and leaves text mode itself.
  vga_enter_text_mode();
  fsel_list list{.capacity = 1, .count = 1, .entries = nullptr};
  fsel_entry entry{};
  // The list borrows an entry on the stack, so it must not be passed to fsel_list_free.
  list.entries = &entry;
  for (const auto &c : cases) {
    std::snprintf(entry.name, sizeof entry.name, "%s", c.name);
    entry.is_directory = c.is_directory;
    // Dots on 20 columns surround the cell drawn at columns 1 to 18. One overwritten at either end
    // would show that the drawing left its cell.
    tui_hline(0, 0, '.', 20);
    fsel_draw_entry(&list, 0, 1, 0);
    std::string got;
    for (int i = 0; i < 20; i++) got += static_cast<char>(video_text_cells()[i].character);
    EXPECT_EQ(got, std::string(".") + c.cell + ".") << c.name;
  }
  // Index 1 is past the count of 1. The cell still holds the last name, so blanks prove that it
  // was cleared.
  fsel_draw_entry(&list, 1, 1, 0);
  EXPECT_EQ(video_text_cells()[1].character, ' ') << "past the end: blanks";
  EXPECT_EQ(video_text_cells()[18].character, ' ');
  vga_leave_text_mode();
}

// 100 entries: ".", ".." and f00 to f97 (entry i is f(i - 2)).
class SelectorPaging : public Selector {
 protected:
  void SetUp() override {
    Selector::SetUp();
    for (int i = 0; i < 98; i++) {
      char name[8];
      // Two digits with a leading zero make the byte order of the names the same as their numeric
      // order.
      std::snprintf(name, sizeof name, "f%02d", i);
      touch(name);
    }
  }
  static int index_of(const std::string &name) {
    if (name == ".") return 0;
    if (name == "..") return 1;
    // Skips the f and adds the two directory entries, so f68 is entry 70.
    return std::atoi(name.c_str() + 1) + 2;
  }
};

TEST_F(SelectorPaging, MovingAndScrolling) {
  // top and cursor are indices in the list of 100. End gives top 100 - 68 = 32; PgUp from there
  // would give -36, so the top stops at 0, while the cursor still moves by 68 to 31. Typing f9
  // finds entry 92 and scrolls just far enough to put it in the last cell: 92 - 67 = 25. The
  // default name F68 finds f68 despite its capital and moves the top by a whole column, to 17.
  const struct {
    const char *what;
    const char *keys;
    const char *default_name;
    int top, cursor;
  } cases[] = {
      {"End shows entries 32-99", "E", nullptr, 32, 99},
      {"PgUp after End", "E-", nullptr, 0, 31},
      {"Down from the 68th cell scrolls by one entry", ">>>vvvvvvvvvvvvvvvvv", nullptr, 1, 68},
      {"Down within the page", "vv", nullptr, 0, 2},
      {"Up at the start stays", "^", nullptr, 0, 0},
      {"Up above the top", "+^", nullptr, 67, 67},
      {"Right stays on the page", ">>", nullptr, 0, 34},
      {"Right off the page moves the top by a column", ">>>>", nullptr, 17, 68},
      {"Right past the last entry stays", "E>", nullptr, 32, 99},
      {"Left in the first column of the first page stays", "v<", nullptr, 0, 1},
      {"Left off the page moves the top back", ">>>><<<<", nullptr, 0, 0},
      {"PgDn moves cursor and top", "+", nullptr, 68, 68},
      {"PgDn past the end does nothing", "++", nullptr, 68, 68},
      {"PgUp before the start does nothing", "vv-", nullptr, 0, 2},
      {"PgUp twice after End stops on the first page", "E--", nullptr, 0, 31},
      {"PgDn after End does nothing", "E+", nullptr, 32, 99},
      {"PgDn then PgUp comes back", "+-", nullptr, 0, 0},
      {"PgDn keeps the cursor's place on the page", "vvvvv+", nullptr, 68, 73},
      {"Home", "E H", nullptr, 0, 0},
      {"a default name of entry 70 starts at top 17", "", "F68", 17, 70},
      {"a default name on the first page", "", "f10", 0, 12},
      {"typing scrolls to a later entry", "f9", nullptr, 25, 92},
      {"typing scrolls back to an earlier one", "Ef0", nullptr, 2, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    clear_script();
    keys(c.keys);
    dump_later("page");
    keys("!");
    EXPECT_EQ(run(nullptr, c.default_name), "(none)");
    const std::string d = dumped("page");
    EXPECT_EQ(index_of(cell_name(d, 0)), c.top);
    // The dump knows page cells, not list indices, so the cursor is compared relative to the top.
    EXPECT_EQ(lit_cell(d), c.cursor - c.top);
  }
}

TEST_F(Selector, TypeAheadFindsPrefixesAndBeeps) {
  for (const char *f : {"zeta", "alpha", "abel", "abcd", "b"}) touch(f);
  // Entries: . .. abcd abel alpha b zeta
  const struct {
    const char *what;
    const char *keys;
    const char *cursor;
    int beeps;
  } cases[] = {
      {"a then b", "ab", "abcd", 0},
      {"a longer prefix", "abe", "abel", 0},
      {"no name begins with abx: a beep, the prefix stays ab", "abxe", "abel", 1},
      {"the search is case-sensitive", "A", ".", 1},
      {"Backspace goes back to the shorter prefix", "abe#", "abcd", 0},
      {"Backspace with one character is Home", "z#", ".", 0},
      {"a movement key clears the prefix", "avb", "b", 0},
      {"a blank: a beep for Space, then a typed character that matches nothing", "a_", "abcd", 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    clear_script();
    keys(c.keys);
    dump_later("typed");
    keys("!");
    // The count runs on across cases, so the difference before and after the run is checked.
    const int beeps = video_text_beep_count();
    EXPECT_EQ(run(nullptr), "(none)");
    EXPECT_EQ(video_text_beep_count() - beeps, c.beeps);
    const std::string d = dumped("typed");
    EXPECT_EQ(cell_name(d, lit_cell(d)), c.cursor);
  }
}

TEST_F(Selector, EnterReturnsAbsolutePathsAndEntersFolders) {
  mkdir_("games");
  touch("games/inner.prg");
  touch("ab.d64");
  const std::string base = folder() + "/";
  // Going back through .. takes the folder off the path, so the result has no games/.. in it.
  // Entering . does add ./ to the path, and the result keeps it.
  const struct {
    const char *what;
    const char *keys;
    std::string result;
  } cases[] = {
      {"Enter on a file", "ab.", base + "ab.d64"},
      {"Enter on a folder, then on a file in it", "g.i.", base + "games/inner.prg"},
      {"into a folder and back with ..", "g.v.ab.", base + "ab.d64"},
      {"Esc", "ab!", "(none)"},
      {"Enter on . stays in the folder", ".ab.", base + "./ab.d64"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    clear_script();
    keys(c.keys);
    EXPECT_EQ(run(nullptr), c.result);
  }
}

TEST_F(Selector, RelativeStartDirectoryGivesAbsolutePaths) {
  touch("ab.d64");
  const std::string relative = std::filesystem::relative(folder(), cwd()).string();
  // Makes sure that the start directory really is relative, as the test would prove nothing
  // otherwise.
  ASSERT_NE(relative.front(), '/');
  keys("ab.");
  const char *r = fsel_select_file("Pick", relative.c_str(), nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(r, nullptr);
  // Both sides are made canonical because the selector's path may hold .. parts or links and still
  // name the same file.
  EXPECT_EQ(std::filesystem::weakly_canonical(r), std::filesystem::weakly_canonical(in_folder("ab.d64")));
  // This needs its own check, since weakly_canonical would also turn a relative result into an
  // absolute path.
  EXPECT_EQ(r[0], '/');
}

TEST_F(Selector, ParentOfTheRootIsTheRoot) {
  // The second entry is .., so Down and Enter go to the parent. The path must then still be a
  // single slash, with the frame directly behind it.
  keys("v.");
  dump_later("root");
  keys("!");
  EXPECT_EQ(fsel_select_file("Root", "/", nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(dump_text(dumped("root"), 3, PATH_ROW, 2), "/-");
}

TEST_F(Selector, StartsInTheCurrentDirectoryAndRestoresTheScreen) {
  const std::string before = dump();
  dump_later("here");
  keys("!");
  EXPECT_EQ(fsel_select_file("Here", nullptr, "*.no-such-suffix", nullptr, nullptr, nullptr), nullptr);
  std::string shown = cwd() + "/";
  // The path has 76 - 2 = 74 columns inside the frame. A longer one keeps its last 72 characters
  // behind two dots, so the end of the path stays visible.
  if (shown.size() > 74) shown = ".." + shown.substr(shown.size() - 72);
  EXPECT_EQ(dump_text(dumped("here"), 3, PATH_ROW, static_cast<int>(shown.size())), shown);
  const std::string after = dump();
  for (int row = 0; row < HELP_ROW; row++) EXPECT_EQ(dump_text(after, 0, row, 80), dump_text(before, 0, row, 80));
}

TEST_F(Selector, UnreadableStartDirectoryReturnsAtOnce) {
  const std::string before = dump();
  keys("!");
  EXPECT_EQ(fsel_select_file("None", in_folder("missing").c_str(), nullptr, nullptr, nullptr, nullptr), nullptr);
  // The full dump is compared, help row included, since no window may have been opened at all.
  EXPECT_EQ(dump(), before) << "nothing drawn";
}

TEST_F(Selector, ResultStaysUntilTheNextCall) {
  touch("ab.d64");
  keys("ab.");
  const char *first = fsel_select_file("Pick", folder().c_str(), nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  // The text is read before the second run, because the pointer is good only until then.
  EXPECT_EQ(std::string(first), in_folder("ab.d64"));
  clear_script();
  keys("!");
  EXPECT_EQ(run(nullptr), "(none)");
}

// ---- Preview ----

std::vector<std::string> preview_names;
std::string previewed;
// Records which file the selector asks for and returns the prepared names without a free-blocks
// count.
dir_listing *preview_listing(const char *file_name) {
  previewed = file_name;
  return made_listing(preview_names, -1);
}

TEST_F(Selector, SpacePreviewsAnImageAndReturnsTheProgram) {
  mkdir_("games");
  touch("disk.d64");
  preview_names = {"INTRO", "GAME"};
  // Enter in the preview ends both windows and gives the image path and the program. Esc in the
  // preview closes just that window, so a second key is needed to end the selector. Space on a
  // folder beeps twice: for the refused preview and for the blank as a typed character.
  const struct {
    const char *what;
    const char *keys;
    std::string result;
    const char *program;
    int beeps;
  } cases[] = {
      {"a program chosen in the preview", "d_v.", in_folder("disk.d64"), "GAME", 0},
      {"the preview left: the selection goes on", "d_!!", "(none)", nullptr, 0},
      {"left, then Enter on the image", "d_!.", in_folder("disk.d64"), nullptr, 0},
      {"Space on a folder beeps", "g_!", "(none)", nullptr, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    clear_script();
    keys(c.keys);
    // The pointer starts with an old value so that the test can tell whether the selector resets
    // it when no program is chosen.
    char *program = strdup("stale");
    char *const stale = program;
    const int beeps = video_text_beep_count();
    EXPECT_EQ(run(nullptr, nullptr, preview_listing, &program), c.result);
    // The selector overwrites the caller's pointer without freeing what it pointed to, so the old
    // string is released through the copy kept here.
    std::free(stale);
    EXPECT_EQ(video_text_beep_count() - beeps, c.beeps);
    if (c.program) {
      ASSERT_NE(program, nullptr);
      EXPECT_STREQ(program, c.program);
      EXPECT_EQ(previewed, in_folder("disk.d64"));
    } else {
      EXPECT_EQ(program, nullptr) << "set to none first";
    }
    // If program still held the old string, which is already freed, null is passed instead to
    // avoid freeing it twice.
    std::free(program == stale ? nullptr : program);
  }
}

// Space on a FIFO named like an image shows why it cannot be previewed and
// returns to the selector at once: the listing is never asked, as the open of
// a FIFO with no writer would wait for ever.
TEST_F(Selector, SpaceOnAFifoRefusesThePreviewAtOnce) {
  ASSERT_EQ(mkfifo(in_folder("x.d64").c_str(), 0600), 0);
  const struct {
    const char *what;
    browse_listing_function listing;
  } cases[] = {{"the disk image listing", dirlist_read_disk_image}, {"a made listing", preview_listing}};
  alarm(20);  // a blocked open ends the test program instead of hanging it
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    clear_script();
    // Cleared for each case, so that an empty string at the end shows that the made listing was
    // not called.
    previewed.clear();
    keys("x_");
    dump_later("refused");
    // The first Esc closes the message and the second leaves the selector.
    keys("!!");
    char *program = nullptr;
    EXPECT_EQ(run(nullptr, nullptr, c.listing, &program), "(none)");
    EXPECT_EQ(program, nullptr);
    EXPECT_NE(dumped("refused").find("Cannot preview: not a regular file"), std::string::npos);
    EXPECT_EQ(previewed, "");
  }
  // Cancels the pending alarm, which would otherwise end the program during a later test.
  alarm(0);
}

TEST_F(Selector, HelpLineNamesThePreviewOnlyWithAListingFunction) {
  touch("disk.d64");
  const struct {
    browse_listing_function listing;
    const char *help;
    int beeps;
  } cases[] = {
      {preview_listing, "\x18\x19\x1B\x1A: Move  <Enter>: Select  <Space>: Preview", 0},
      {nullptr, "\x18\x19\x1B\x1A: Move  <Enter>: Select", 2},
  };
  preview_names = {"ONE"};
  for (const auto &c : cases) {
    clear_script();
    keys("d");
    dump_later("help");
    // With a listing function the first Esc closes the preview and the second the selector.
    // Without one, Space just beeps and the first Esc already ends the run; clear_script drops
    // what is left before a following case.
    keys("_!!");
    char *program = nullptr;
    const int beeps = video_text_beep_count();
    EXPECT_EQ(run(nullptr, nullptr, c.listing, &program), "(none)");
    EXPECT_EQ(video_text_beep_count() - beeps, c.beeps) << "without a listing function Space beeps";
    std::string help = c.help;
    // The arrows are codes below 0x20, which the dump writes as dots, so the expected text is
    // changed in the same way.
    for (char &ch : help)
      if (static_cast<uint8_t>(ch) < 0x20) ch = '.';
    // Padding to the full row checks that nothing of an older help text remains behind the new
    // one.
    help.resize(80, ' ');
    EXPECT_EQ(dump_text(dumped("help"), 0, HELP_ROW, 80), help);
    EXPECT_EQ(dump_attr(dumped("help"), 79, HELP_ROW), 0x70);
  }
}

}  // namespace
