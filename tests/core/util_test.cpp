// Allocation, strings, paths, files and the command runner.
#include "core/util.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/log.h"
#include "support/tempdir.h"
#include "support/log_capture.h"

using trel_test::read_file;
using trel_test::TempDir;
using trel_test::write_file;

namespace {

// Takes ownership of a malloc'ed string and frees it after copying. Null becomes "(null)", so a
// null result and an empty string compare differently.
std::string take(char *s) {
  std::string r = s ? s : "(null)";
  std::free(s);
  return r;
}

using trel_test::LogCapture;

}  // namespace

// ---- Allocation ----

TEST(UtilAlloc, BlocksAreUsable) {
  char *p = static_cast<char *>(mem_alloc(16));
  std::memset(p, 'x', 16);
  p = static_cast<char *>(mem_realloc(p, 4096));
  // Byte 15 is the last one of the old 16-byte block, so it shows that growing the block carried
  // the contents over.
  EXPECT_EQ(p[15], 'x');
  std::free(p);
  unsigned char *z = static_cast<unsigned char *>(mem_calloc(100, 3));
  for (int i = 0; i < 300; i++) ASSERT_EQ(z[i], 0);
  std::free(z);
  std::free(mem_alloc(0));  // never none, even for 0 bytes
  char *d = mem_strdup("hello");
  EXPECT_STREQ(d, "hello");
  std::free(d);
}

TEST(UtilAllocDeath, MemAllocFailureEndsTheProgram) {
  EXPECT_EXIT(
      {
        log_use_stream(stderr);
        mem_alloc(SIZE_MAX);
      },
      testing::ExitedWithCode(255),
      "^Error: Virtual memory exhausted: cannot allocate 18446744073709551615 bytes\\.\n$");
}

TEST(UtilAllocDeath, MemCallocFailureNamesCountTimesSize) {
  EXPECT_EXIT(
      {
        log_use_stream(stderr);
        mem_calloc(static_cast<size_t>(PTRDIFF_MAX) / 2 + 1, 2);  // 2^63 bytes
      },
      testing::ExitedWithCode(255),
      "^Error: Virtual memory exhausted: cannot allocate 9223372036854775808 bytes\\.\n$");
}

TEST(UtilAllocDeath, MemReallocFailureEndsTheProgram) {
  EXPECT_EXIT(
      {
        log_use_stream(stderr);
        mem_realloc(nullptr, SIZE_MAX - 1);
      },
      testing::ExitedWithCode(255), "Virtual memory exhausted: cannot allocate [0-9]+ bytes\\.");
}

// ---- Strings ----

TEST(UtilString, JoinTexts) {
  EXPECT_EQ(take(str_join("a", "/", "b", nullptr)), "a/b");
  EXPECT_EQ(take(str_join("only", nullptr)), "only");
  // Joining empty texts still gives an allocated empty string; a null result would read "(null)"
  // here.
  EXPECT_EQ(take(str_join("", "", nullptr)), "");
}

TEST(UtilString, JoinTakesAtMost128Texts) {
  const char *t = "x";
  // 130 texts before the end marker: only the first 128 are joined.
  char *s = str_join(t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t,
                     t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t,
                     t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t,
                     t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t,
                     t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, "y",
                     "y", nullptr);
  // The two "y" texts are numbers 129 and 130, so either of them being joined would show up in the
  // result.
  EXPECT_EQ(std::string(s), std::string(128, 'x'));
  std::free(s);
}

TEST(UtilString, ReplaceAll) {
  EXPECT_EQ(take(str_replace_all("$$;X", "$$", "A;B")), "A;B;X");
  EXPECT_EQ(take(str_replace_all("no match", "$$", "A")), "no match");
  EXPECT_EQ(take(str_replace_all("aaaa", "aa", "b")), "bb");
  // Matches are taken from left to right without overlap: the first two letters become "b" and the
  // third is left over.
  EXPECT_EQ(take(str_replace_all("aaa", "aa", "b")), "ba");
  EXPECT_EQ(take(str_replace_all("xax", "a", "")), "xx");
  // The inserted text is not searched again; otherwise a replacement that contains the pattern
  // would never come to an end.
  EXPECT_EQ(take(str_replace_all("a", "a", "aaa")), "aaa");
}

TEST(UtilString, AssignReusesFreesAndCopies) {
  char *s = nullptr;
  EXPECT_STREQ(str_assign(&s, "a longer text"), "a longer text");
  const char *src = "short";
  char *r = str_assign(&s, src);
  // The returned pointer is the stored one, so a caller may use either, but the string has one
  // owner and is freed once.
  EXPECT_EQ(r, s);
  EXPECT_STREQ(s, "short");
  EXPECT_NE(s, src);  // a copy
  // A text inside the old string.
  str_assign(&s, "abcdef");
  // The source lies inside the string being replaced, so its text must be moved or copied before
  // the old block is given up.
  str_assign(&s, s + 2);
  EXPECT_STREQ(s, "cdef");
  EXPECT_EQ(str_assign(&s, nullptr), nullptr);
  EXPECT_EQ(s, nullptr);
  // Assigning null to a pointer that is already null is allowed and leaves it null.
  EXPECT_EQ(str_assign(&s, nullptr), nullptr);
}

TEST(UtilString, ParseNumber) {
  const char *end = nullptr;
  long v = 0;
  const char *t = "-1f";
  ASSERT_EQ(str_parse_number(t, &end, 16, &v), 0);
  // The sign applies to the whole number: 1f in base 16 is 16 + 15 = 31, so the value is -31, and
  // end points just past the last digit.
  EXPECT_EQ(v, -31);
  EXPECT_EQ(end, t + 3);

  t = " 1f";
  ASSERT_EQ(str_parse_number(t, &end, 16, &v), 0);
  EXPECT_EQ(v, 31);
  EXPECT_EQ(end, t + 3);

  EXPECT_EQ(str_parse_number(" -1f", &end, 16, &v), -1);  // sign only as the first character

  t = "0x10";
  ASSERT_EQ(str_parse_number(t, &end, 16, &v), 0);
  // There is no special treatment of a 0x prefix, unlike strtol in base 16: the digit 0 is taken
  // and reading stops at the x.
  EXPECT_EQ(v, 0);
  EXPECT_EQ(end, t + 1);

  // Without a single digit the call fails, whether the text is empty, only a sign, or starts with
  // a letter that is no digit in this base.
  EXPECT_EQ(str_parse_number("zz", &end, 10, &v), -1);
  EXPECT_EQ(str_parse_number("", &end, 10, &v), -1);
  EXPECT_EQ(str_parse_number("-", &end, 10, &v), -1);
  EXPECT_EQ(str_parse_number("x1", &end, 10, &v), -1);

  ASSERT_EQ(str_parse_number("+12abc", &end, 10, &v), 0);
  EXPECT_EQ(v, 12);
  EXPECT_STREQ(end, "abc");
  // The place for the end pointer is optional, so null is accepted when the caller does not need
  // it.
  ASSERT_EQ(str_parse_number("- 7", nullptr, 10, &v), 0);  // white space after the sign
  EXPECT_EQ(v, -7);
  ASSERT_EQ(str_parse_number("FfZ", &end, 16, &v), 0);  // either case
  EXPECT_EQ(v, 255);
  EXPECT_STREQ(end, "Z");
  ASSERT_EQ(str_parse_number("19", &end, 8, &v), 0);  // decimal digits count in every base
  // The 9 is accepted although base 8 has no such digit, which gives 17. Letters are checked
  // against the base, as the "g" case below shows.
  EXPECT_EQ(v, 1 * 8 + 9);
  ASSERT_EQ(str_parse_number("zz", &end, 36, &v), 0);
  EXPECT_EQ(v, 35 * 36 + 35);
  EXPECT_EQ(str_parse_number("g", &end, 16, &v), -1);
  ASSERT_EQ(str_parse_number("\t42", &end, 10, &v), 0);
  EXPECT_EQ(v, 42);
}

TEST(UtilString, TrimSpaces) {
  // Trimming happens in place, so the texts are writable arrays and not pointers to literals.
  char a[] = "  KEY=1  ";
  str_trim_spaces(a);
  EXPECT_STREQ(a, "KEY=1");
  // A text of spaces alone must shrink to nothing without the trim running past either end.
  char b[] = "    ";
  str_trim_spaces(b);
  EXPECT_STREQ(b, "");
  char c[] = "\tx\t";  // only the space character
  str_trim_spaces(c);
  EXPECT_STREQ(c, "\tx\t");
}

TEST(UtilString, TextLineBeforeAndAfter) {
  // The newlines sit at 2 and 5, so the lines start at 0, 3 and 6. The backward search begins two
  // bytes before the position to step over the newline that ends the previous line.
  const char *t = "ab\ncd\nef";
  // Position at most 2 bytes past the start: the start.
  EXPECT_EQ(text_line_before(t, t), t);
  EXPECT_EQ(text_line_before(t, t + 2), t);
  // Inside "ef" (position 7): search from 5, the newline at 5: 6.
  EXPECT_EQ(text_line_before(t, t + 7), t + 6);
  // At the start of "ef" (position 6): search from 4 back to the newline at 2.
  EXPECT_EQ(text_line_before(t, t + 6), t + 3);
  EXPECT_EQ(text_line_before(t, t + 4), t + 3);  // pos - 2 is the newline itself
  EXPECT_EQ(text_line_before(t, t + 3), t);      // reaching the start
  const char *n = "\nabcd";
  EXPECT_EQ(text_line_before(n, n + 4), n + 1);  // reaching a start that is a newline
  EXPECT_EQ(text_line_after(t, t), t + 3);
  // A position on a newline counts as part of the line that newline ends, so the next line starts
  // one byte later.
  EXPECT_EQ(text_line_after(t, t + 2), t + 3);
  EXPECT_EQ(text_line_after(t, t + 3), t + 6);
  EXPECT_EQ(text_line_after(t, t + 7), t + 7);  // no newline after it
}

TEST(UtilString, BufAppendGrowsInSteps) {
  // buf_append starts from a null buffer with both counters at 0. It may move the block, so the
  // returned pointer has to replace the old one each time.
  char *buf = nullptr;
  size_t used = 0, room = 0;
  char data[4096];
  std::memset(data, 'q', sizeof data);
  buf = buf_append(buf, &used, &room, "0123456789", 10);
  EXPECT_EQ(used, 10u);
  EXPECT_EQ(room, 4096u);
  buf = buf_append(buf, &used, &room, data, 4090);
  EXPECT_EQ(used, 4100u);
  // 10 + 4090 is 4100, four bytes more than the first 4096 hold, so the room goes up to 8192.
  EXPECT_EQ(room, 8192u);
  EXPECT_EQ(std::memcmp(buf, "0123456789", 10), 0);
  EXPECT_EQ(buf[4099], 'q');
  // 4100 + 4092 is exactly 8192. The room must not grow here, because a full buffer is allowed and
  // no byte is kept spare for a terminator.
  buf = buf_append(buf, &used, &room, data, 4092);  // exactly fills the room
  EXPECT_EQ(used, 8192u);
  EXPECT_EQ(room, 8192u);
  std::free(buf);
}

// ---- Paths and files ----

TEST(UtilPath, Split) {
  char *dir = nullptr, *name = nullptr;
  // The split falls at the last separator of either kind, even where both are mixed, and that
  // separator belongs to neither part.
  path_split("C:/A/B\\C.D64", &dir, &name);
  EXPECT_EQ(take(dir), "C:/A/B");
  EXPECT_EQ(take(name), "C.D64");
  path_split("C:\\A\\B/C.D64", &dir, &name);
  EXPECT_EQ(take(dir), "C:\\A\\B");
  EXPECT_EQ(take(name), "C.D64");
  path_split("FILE", &dir, &name);
  // Null means that the path had no separator at all. An empty folder, as for "/FILE" below, means
  // that the separator was the first character.
  EXPECT_EQ(dir, nullptr);
  EXPECT_EQ(take(name), "FILE");
  path_split("/FILE", &dir, &name);
  EXPECT_EQ(take(dir), "");
  EXPECT_EQ(take(name), "FILE");
  path_split("DIR/", &dir, &name);
  EXPECT_EQ(take(dir), "DIR");
  EXPECT_EQ(take(name), "");
  // The pointers start with a value that is neither null nor valid, so the checks below prove that
  // both were written for a null path.
  dir = name = reinterpret_cast<char *>(1);
  path_split(nullptr, &dir, &name);
  EXPECT_EQ(dir, nullptr);
  EXPECT_EQ(name, nullptr);
  path_split("a/b", nullptr, &name);  // either place is optional
  EXPECT_EQ(take(name), "b");
  path_split("a/b", &dir, nullptr);
  EXPECT_EQ(take(dir), "a");
}

TEST(UtilPath, CurrentDir) {
  char *cwd = current_dir_alloc();
  ASSERT_NE(cwd, nullptr);
  char buf[4096];
  ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
  EXPECT_STREQ(cwd, buf);
  std::free(cwd);
}

TEST(UtilPath, CurrentDirLongerThanTheFirstBuffer) {
  TempDir tmp;
  std::string deep = tmp.path();
  // Each level adds a slash and 60 letters, so six of them add 366 bytes and the path passes 256
  // whatever the temporary folder is called.
  for (int i = 0; i < 6; i++) {
    deep += "/" + std::string(60, static_cast<char>('a' + i));
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(deep.c_str()), 0);
  char *cwd = current_dir_alloc();
  char now[4096];
  char *ok = getcwd(now, sizeof now);
  // The old folder is restored before the results are checked, since a failing ASSERT leaves the
  // test at once and would strand later tests in the deep folder.
  ASSERT_EQ(chdir(old), 0);
  ASSERT_NE(cwd, nullptr);
  ASSERT_NE(ok, nullptr);
  EXPECT_GT(std::strlen(cwd), 256u);
  EXPECT_STREQ(cwd, now);
  std::free(cwd);
}

TEST(UtilPath, IsRelative) {
  // Null counts as not relative. A drive letter and a leading backslash mark a path as absolute,
  // just as a leading slash does.
  EXPECT_EQ(path_is_relative(nullptr), 0);
  EXPECT_EQ(path_is_relative("/abs/x"), 0);
  EXPECT_EQ(path_is_relative("C:/x"), 0);
  EXPECT_EQ(path_is_relative("\\x"), 0);
  EXPECT_EQ(path_is_relative("rel/x"), 1);
  EXPECT_EQ(path_is_relative("x"), 1);
}

TEST(UtilPath, BackupName) {
  EXPECT_EQ(take(backup_name_of("C:/T/TRELRC")), "C:/T/TRELRC.BAK");
  EXPECT_EQ(take(backup_name_of("X.CFG")), "X.BAK");
  // Only a dot after the last separator starts an extension; the one in the folder name "a.b" must
  // not be cut. With several dots in the name, the last one counts.
  EXPECT_EQ(take(backup_name_of("a.b/trelrc")), "a.b/trelrc.BAK");
  EXPECT_EQ(take(backup_name_of("a.b\\c.tar.gz")), "a.b\\c.tar.BAK");
}

TEST(UtilFile, RenameToBackup) {
  TempDir tmp;
  std::string f = tmp.file("trelrc");
  write_file(f, "[C64]\n");
  ASSERT_EQ(file_rename_to_backup(f.c_str()), 0);
  EXPECT_EQ(read_file(tmp.file("trelrc.BAK")), "[C64]\n");
  // The backup is made by moving the file, so the original name is free afterwards and a second
  // call has nothing to work on.
  EXPECT_EQ(file_can_open(f.c_str()), 0);
  EXPECT_EQ(file_rename_to_backup(f.c_str()), -1);  // nothing to rename
}

TEST(UtilFile, CanOpen) {
  TempDir tmp;
  std::string f = tmp.file("x");
  EXPECT_EQ(file_can_open(f.c_str()), 0);
  write_file(f, "1");
  EXPECT_EQ(file_can_open(f.c_str()), 1);
  EXPECT_EQ(file_can_open(tmp.path().c_str()), 0);  // a directory is not a file
  EXPECT_EQ(file_can_open(nullptr), 0);
}

TEST(UtilFile, ReadAndWriteAll) {
  TempDir tmp;
  std::string f = tmp.file("data");
  const char data[] = "0123456789";
  ASSERT_EQ(file_write_all(f.c_str(), data, 10), 0);
  EXPECT_EQ(read_file(f), "0123456789");
  char buf[16] = {};
  EXPECT_EQ(file_read_all(f.c_str(), buf, 10), 0);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  // The size asked for may be less than the file holds; only a file that is too short, as in the
  // next call, is a failure.
  EXPECT_EQ(file_read_all(f.c_str(), buf, 4), 0);  // exactly 4 bytes read
  EXPECT_EQ(file_read_all(f.c_str(), buf, 11), -1);  // fewer than asked
  EXPECT_EQ(file_read_all(tmp.file("missing").c_str(), buf, 1), -1);
  ASSERT_EQ(file_write_all(f.c_str(), "ab", 2), 0);  // truncates
  EXPECT_EQ(read_file(f), "ab");
  EXPECT_EQ(file_write_all(tmp.file("no/such/dir").c_str(), "ab", 2), -1);

  int fd = open(f.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fd_size(fd), 2);
  close(fd);
  // An invalid descriptor gives -1, which cannot be confused with the size 0 of an empty file.
  EXPECT_EQ(fd_size(-1), -1);
}

TEST(UtilFile, TempFileCreateGivesAnOrdinaryNewFile) {
  TempDir dir;
  std::string name = dir.file("cfg.XXXXXX");
  // The template is changed in place, the X's giving way to the chosen letters, so it has to be
  // writable storage that the caller keeps.
  const int fd = temp_file_create(name.data());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(name.find("XXXXXX"), std::string::npos) << name;
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  // The mask can only be read by setting it, so it is set to 0 and put back at once.
  const mode_t mask = umask(0);
  umask(mask);
  // The file gets the rights an ordinary new file would have: with a mask of 022 that is 0644, not
  // the 0600 that mkstemp gives.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  close(fd);
  EXPECT_TRUE(file_can_open(name.c_str()));
  std::string missing = dir.file("no/such/dir.XXXXXX");
  EXPECT_EQ(temp_file_create(missing.data()), -1);
}

TEST(UtilFile, LineReadTrimmed) {
  TempDir tmp;
  std::string f = tmp.file("lines");
  write_file(f, "  KEY=1  \n\tTAB\t\n     \nCRLF=2 \r\nlast\r");
  FILE *s = std::fopen(f.c_str(), "r");
  ASSERT_NE(s, nullptr);
  // One buffer serves all the calls, so line.text has to be checked before the next line is read
  // into it.
  line_buffer line;
  // The result is the length after trimming, so the four outer spaces are not counted.
  EXPECT_EQ(line_read_trimmed(&line, s), 5);
  EXPECT_STREQ(line.text, "KEY=1");
  EXPECT_EQ(line_read_trimmed(&line, s), 5);
  EXPECT_STREQ(line.text, "\tTAB\t");  // tabs stay
  // A line of spaces gives 0, which must stay distinct from the -1 at the end of the file; a loop
  // that stopped at 0 would lose the rest.
  EXPECT_EQ(line_read_trimmed(&line, s), 0);
  EXPECT_STREQ(line.text, "");
  // The CR goes together with the newline before the spaces are trimmed; otherwise the space in
  // front of it would remain and the length would be 7.
  EXPECT_EQ(line_read_trimmed(&line, s), 6);  // CR LF read as a text line end
  EXPECT_STREQ(line.text, "CRLF=2");
  EXPECT_EQ(line_read_trimmed(&line, s), 5);  // no final newline: its CR stays
  EXPECT_STREQ(line.text, "last\r");
  EXPECT_EQ(line_read_trimmed(&line, s), -1);
  std::fclose(s);
}

TEST(UtilFile, LinesComeWholeWhateverTheirLength) {
  TempDir tmp;
  std::string f = tmp.file("long");
  const std::string long_line(5000, 'a');
  write_file(f, long_line + "\n\nk");
  FILE *s = std::fopen(f.c_str(), "r");
  ASSERT_NE(s, nullptr);
  line_buffer line;
  // Starting at -1, a value that the checks below do not expect, shows that the call really sets
  // the flag: 1 for a line ended by a newline, 0 for a last line without one.
  int newline = -1;
  EXPECT_EQ(line_read_whole(&line, s, &newline), 5000);
  EXPECT_EQ(std::string(line.text), long_line);
  EXPECT_EQ(newline, 1);
  EXPECT_EQ(line_read_whole(&line, s, &newline), 0);
  EXPECT_STREQ(line.text, "");
  EXPECT_EQ(line_read_whole(&line, s, &newline), 1);
  EXPECT_STREQ(line.text, "k");
  EXPECT_EQ(newline, 0);
  EXPECT_EQ(line_read_whole(&line, s, &newline), -1);
  std::fclose(s);
}

TEST(UtilFile, AnEndlessLineIsRefusedAtTheLimit) {
  FILE *zero = std::fopen("/dev/zero", "r");
  if (!zero) GTEST_SKIP() << "/dev/zero cannot be opened here";
  line_buffer line;
  // The device delivers zero bytes without end and no newline, so only the length limit stops the
  // reading from using up memory.
  EXPECT_EQ(line_read_trimmed(&line, zero), LINE_TOO_LONG);
  // The buffer may overshoot while it grows, but by no more than a factor of two.
  EXPECT_LE(line.room, 2 * TEXT_FILE_LIMIT);
  std::fclose(zero);
}

TEST(UtilFile, TextFilesMustBeRegularAndBounded) {
  TempDir tmp;
  // The starting text makes it visible that a successful open resets the reason to null.
  const char *refusal = "unset";
  // A regular file opens.
  const std::string good = tmp.file("good");
  write_file(good, "line\n");
  FILE *f = text_file_open(good.c_str(), &refusal);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(refusal, nullptr);
  EXPECT_EQ(text_stream_refusal(f), nullptr);
  std::fclose(f);
  // A missing file: no refusal, errno says why.
  EXPECT_EQ(text_file_open(tmp.file("missing").c_str(), &refusal), nullptr);
  EXPECT_EQ(refusal, nullptr);
  // errno has to come through the call unchanged, as a null refusal leaves it as the only
  // explanation.
  EXPECT_EQ(errno, ENOENT);
  // A FIFO without a writer neither blocks the open nor is read.
  const std::string fifo = tmp.file("fifo");
  // Opening a FIFO for reading normally waits for a writer. There is none here, so a plain
  // blocking open would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(text_file_open(fifo.c_str(), &refusal), nullptr);
  EXPECT_STREQ(refusal, "not a regular file");
  EXPECT_EQ(text_file_open(tmp.path().c_str(), &refusal), nullptr);
  EXPECT_STREQ(refusal, "not a regular file");
  // One byte past the limit (a sparse file).
  const std::string big = tmp.file("big");
  write_file(big, "");
  // Extending the file with truncate sets its size without writing 16 MiB of data.
  ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(TEXT_FILE_LIMIT) + 1), 0);
  EXPECT_EQ(text_file_open(big.c_str(), &refusal), nullptr);
  EXPECT_STREQ(refusal, "larger than 16 MiB");
  // Exactly the limit is still accepted; the refusal starts one byte above it.
  ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(TEXT_FILE_LIMIT)), 0);
  f = text_file_open(big.c_str(), &refusal);
  EXPECT_NE(f, nullptr);
  if (f) std::fclose(f);
  // An endless device.
  f = std::fopen("/dev/zero", "r");
  if (f) {
    // The same check works on a stream that is already open, where no file name is at hand.
    EXPECT_STREQ(text_stream_refusal(f), "not a regular file");
    std::fclose(f);
    EXPECT_EQ(text_file_open("/dev/zero", &refusal), nullptr);
    EXPECT_STREQ(refusal, "not a regular file");
  }
}

TEST(UtilFile, DwordArraysAreLittleEndian) {
  TempDir tmp;
  std::string f = tmp.file("dwords");
  const uint32_t values[3] = {0x12345678u, 0xDEADBEEFu, 1u};
  int fd = open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  // The length counts bytes, not elements: three values of four bytes make 12.
  EXPECT_EQ(dword_array_write(fd, values, 12), 0);
  close(fd);
  // The low byte comes first, so 0x12345678 is stored as 78 56 34 12. The explicit length is
  // needed because the text contains zero bytes, which would otherwise end it early.
  EXPECT_EQ(read_file(f), std::string("\x78\x56\x34\x12\xEF\xBE\xAD\xDE\x01\x00\x00\x00", 12));

  uint32_t back[3] = {};
  fd = open(f.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(dword_array_read(fd, back, 12), 0);
  EXPECT_EQ(back[0], values[0]);
  EXPECT_EQ(back[1], values[1]);
  EXPECT_EQ(back[2], values[2]);
  EXPECT_EQ(dword_array_read(fd, back, 4), -1);  // at the end: fewer bytes came
  close(fd);

  fd = open(f.c_str(), O_RDONLY);
  // The file holds 12 bytes, so asking for 16 fails even though three whole values could be read.
  EXPECT_EQ(dword_array_read(fd, back, 16), -1);
  close(fd);
  EXPECT_EQ(dword_array_write(-1, values, 4), -1);
}

// ---- Running outside programs ----

TEST(UtilRun, RedirectsStandardOutput) {
  TempDir tmp;
  std::string out = tmp.file("out");
  // The program to run and argv[0] are given separately, and the list ends with a null pointer as
  // exec requires.
  char *argv[] = {const_cast<char *>("echo"), const_cast<char *>("hello"), nullptr};
  EXPECT_EQ(command_run_redirected("/bin/echo", argv, out.c_str(), nullptr), 0);
  EXPECT_EQ(read_file(out), "hello\n");
  // Searched along PATH.
  EXPECT_EQ(command_run_redirected("echo", argv, out.c_str(), nullptr), 0);
  EXPECT_EQ(read_file(out), "hello\n");  // truncated, not appended
}

TEST(UtilRun, NoShellIsInvolved) {
  TempDir tmp;
  std::string out = tmp.file("out");
  char *argv[] = {const_cast<char *>("echo"), const_cast<char *>("$HOME;*"),
                  const_cast<char *>("a b"), nullptr};
  EXPECT_EQ(command_run_redirected("echo", argv, out.c_str(), nullptr), 0);
  // A shell would have replaced $HOME, ended the command at the semicolon and expanded the star;
  // the text arriving unchanged shows that the arguments go straight to the program.
  EXPECT_EQ(read_file(out), "$HOME;* a b\n");
}

TEST(UtilRun, RedirectsStandardErrorSeparately) {
  TempDir tmp;
  std::string out = tmp.file("out"), err = tmp.file("err");
  char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"),
                  const_cast<char *>("echo to-out; echo to-err >&2"), nullptr};
  // The shell is used here only as a program that writes to both streams; each must end up in its
  // own file.
  EXPECT_EQ(command_run_redirected("/bin/sh", argv, out.c_str(), err.c_str()), 0);
  EXPECT_EQ(read_file(out), "to-out\n");
  EXPECT_EQ(read_file(err), "to-err\n");
}

TEST(UtilRun, ReturnsTheExitStatus) {
  char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"),
                  const_cast<char *>("exit 3"), nullptr};
  // Null in place of a file name means that this stream is not redirected.
  EXPECT_EQ(command_run_redirected("/bin/sh", argv, nullptr, nullptr), 3);
  // A program's own status 127 is its status, not "not found".
  char *argv127[] = {const_cast<char *>("sh"), const_cast<char *>("-c"),
                     const_cast<char *>("exit 127"), nullptr};
  EXPECT_EQ(command_run_redirected("/bin/sh", argv127, nullptr, nullptr), 127);
}

TEST(UtilRun, MissingProgramIsAnError) {
  TempDir tmp;
  std::string out = tmp.file("out");
  char *argv[] = {const_cast<char *>("trel-no-such-program"), nullptr};
  // A name without a slash is looked up along PATH, and the next call gives a full path; both
  // kinds of failure report -1, which no exit status can equal.
  EXPECT_EQ(command_run_redirected("trel-no-such-program", argv, out.c_str(), nullptr), -1);
  EXPECT_EQ(command_run_redirected(tmp.file("missing").c_str(), argv, nullptr, nullptr), -1);
  // A file that is not executable cannot be run either.
  write_file(tmp.file("plain"), "data");
  EXPECT_EQ(command_run_redirected(tmp.file("plain").c_str(), argv, nullptr, nullptr), -1);
}

TEST(UtilRun, ProgramKilledBySignalIsAnError) {
  // Inside the script $$ is the shell's own process number, so it kills itself. Signal 9 cannot be
  // caught, and the run ends without any exit status to return.
  char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"),
                  const_cast<char *>("kill -9 $$"), nullptr};
  EXPECT_EQ(command_run_redirected("/bin/sh", argv, nullptr, nullptr), -1);
}

TEST(UtilRun, UncreatableOutputFileRunsNothing) {
  TempDir tmp;
  std::string marker = tmp.file("marker");
  // The script leaves a marker file, so its absence below proves that the program was not started
  // at all.
  std::string script = "echo ran > '" + marker + "'";
  char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"),
                  const_cast<char *>(script.c_str()), nullptr};
  std::string bad = tmp.file("no/such/dir/out");
  LogCapture log;
  EXPECT_EQ(command_run_redirected("/bin/sh", argv, bad.c_str(), nullptr), -1);
  EXPECT_EQ(command_run_redirected("/bin/sh", argv, nullptr, bad.c_str()), -1);
  EXPECT_EQ(file_can_open(marker.c_str()), 0);
  std::string line = "Error: open(\"" + bad + "\") failed: No such file or directory.\n";
  // The same unusable name is tried once for each stream, so the same message must appear twice
  // and nothing else.
  EXPECT_EQ(log.text(), line + line);
}

TEST(UtilRun, ParentStandardStreamsAreNotSwapped) {
  // Device and inode together identify the open file behind a descriptor, so equal pairs before
  // and after mean that descriptors 1 and 2 still lead to the same places.
  struct stat before1, before2, after1, after2;
  ASSERT_EQ(fstat(1, &before1), 0);
  ASSERT_EQ(fstat(2, &before2), 0);
  TempDir tmp;
  std::string out = tmp.file("out"), err = tmp.file("err");
  char *argv[] = {const_cast<char *>("echo"), const_cast<char *>("x"), nullptr};
  EXPECT_EQ(command_run_redirected("echo", argv, out.c_str(), err.c_str()), 0);
  ASSERT_EQ(fstat(1, &after1), 0);
  ASSERT_EQ(fstat(2, &after2), 0);
  EXPECT_EQ(before1.st_ino, after1.st_ino);
  EXPECT_EQ(before1.st_dev, after1.st_dev);
  EXPECT_EQ(before2.st_ino, after2.st_ino);
  EXPECT_EQ(before2.st_dev, after2.st_dev);
  // No descriptor is left open by the run.
  int probe = open("/dev/null", O_RDONLY);
  ASSERT_GE(probe, 0);
  close(probe);
  for (int i = 0; i < 5; i++)
    EXPECT_EQ(command_run_redirected("echo", argv, out.c_str(), err.c_str()), 0);
  int probe2 = open("/dev/null", O_RDONLY);
  EXPECT_EQ(probe2, probe);
  close(probe2);
}

// ---- Replacing a file whole ----

namespace {

// Writer callback for file_replace: the data is a zero-terminated text, and its terminator is not
// written. It must write to the name it is handed, which need not be the final one.
int write_text(const char *file_name, void *data) {
  return file_write_all(file_name, static_cast<const char *>(data),
                        std::strlen(static_cast<const char *>(data)));
}

// The names in the folder that do not start with a dot.
int visible_entries(const TempDir &dir) {
  // Skipping names with a leading dot also drops the "." and ".." entries that readdir returns. A
  // folder that cannot be opened counts as 0.
  int entries = 0;
  if (DIR *d = opendir(dir.path().c_str())) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') entries++;
    closedir(d);
  }
  return entries;
}

// Writer callback that leaves four bytes behind and then reports failure. errno is set after the
// write, as that call could change it.
int fail_half_way(const char *file_name, void *) {
  file_write_all(file_name, "half", 4);
  errno = ENOSPC;
  return -1;
}

}  // namespace

TEST(UtilFileReplace, NewOldAndLinkedNamesEndUpWhole) {
  TempDir dir;
  const std::string name = dir.file("out.bin");
  char fresh[] = "fresh";
  EXPECT_EQ(file_replace(name.c_str(), write_text, fresh), 0);
  EXPECT_EQ(read_file(name), "fresh");
  char second[] = "second";
  // A second replacement over an existing file must leave only the new text, with nothing of the
  // old one remaining.
  EXPECT_EQ(file_replace(name.c_str(), write_text, second), 0);
  EXPECT_EQ(read_file(name), "second");
  // A link stays a link; the file it names is replaced.
  const std::string link = dir.file("link.bin");
  ASSERT_EQ(symlink(name.c_str(), link.c_str()), 0);
  char third[] = "third";
  EXPECT_EQ(file_replace(link.c_str(), write_text, third), 0);
  struct stat st {};
  // lstat looks at the link itself where stat would follow it, so this tells a kept link from one
  // overwritten by a regular file.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_file(name), "third");
}

TEST(UtilFileReplace, AFailedWriteKeepsTheOldFileAndLeavesNothingBeside) {
  TempDir dir;
  const std::string name = dir.file("keep.bin");
  write_file(name, "old data");
  EXPECT_EQ(file_replace(name.c_str(), fail_half_way, nullptr), FILE_REPLACE_WRITE_FAILED);
  // The writer's errno must survive the cleaning up that follows the failure, so that the caller
  // can still report the cause.
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(read_file(name), "old data");
  // The one entry is the old file; the half-written data must not remain under another visible
  // name.
  EXPECT_EQ(visible_entries(dir), 1);
}

// A directory cannot be written into: the rename fails and keeps it.
TEST(UtilFileReplace, ADirectoryIsKeptAndTheRenameFails) {
  TempDir dir;
  const std::string name = dir.file("folder");
  ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
  char text[] = "never";
  // The writer itself succeeds here, and only moving the result over the directory fails, which is
  // why the code differs from that of a failed write.
  EXPECT_EQ(file_replace(name.c_str(), write_text, text), FILE_REPLACE_RENAME_FAILED);
  struct stat st {};
  ASSERT_EQ(lstat(name.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(visible_entries(dir), 1);
}

TEST(UtilFileReplace, AFifoIsWrittenToAndStaysAFifo) {
  TempDir dir;
  const std::string name = dir.file("pipe");
  ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
  // A reader on the other end, so that the write does not block.
  const int reader = open(name.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  char text[] = "through";
  EXPECT_EQ(file_replace(name.c_str(), write_text, text), 0);
  char got[16] = {};
  // All 7 bytes of "through" arriving shows that the writer went into the pipe itself. Renaming a
  // new file over the name would have left this reader with nothing.
  EXPECT_EQ(read(reader, got, sizeof got), 7);
  EXPECT_STREQ(got, "through");
  close(reader);
  struct stat st {};
  ASSERT_EQ(lstat(name.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
