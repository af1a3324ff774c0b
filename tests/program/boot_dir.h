// Shared by the whole-program tests: a boot folder holding a copy of trel, its
// palette and the machine's ROMs, and programs run in that folder.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/tempdir.h"
#include "support/testdata.h"

extern char **environ;

namespace program_test {

// Copies trel and the palette built beside it into dir, and the machine's ROMs
// into dir/C64; trel's path in *exe. The first missing ROM's path, or "".
inline std::string prepare_boot_dir(const trel_test::TempDir &dir, std::string *exe) {
  namespace fs = std::filesystem;
  for (const char *rom : {"kernal", "basic", "chargen"}) {
    const std::string path = trel_test::testdata_path(std::string("roms/c64/") + rom);
    if (!trel_test::file_readable(path)) return path;
  }
  *exe = dir.file("trel");
  fs::copy_file(TREL_EXE, *exe);
  fs::permissions(*exe, fs::perms::owner_all);
  fs::create_directory(dir.file("C64"));
  for (const char *rom : {"kernal", "basic", "chargen"})
    fs::copy_file(trel_test::testdata_path(std::string("roms/c64/") + rom), dir.file(std::string("C64/") + rom));
  const fs::path palette = fs::path(TREL_EXE).parent_path() / "C64" / "default.tpl";
  if (fs::exists(palette)) fs::copy_file(palette, dir.file("C64/default.tpl"));
  return "";
}

// Starts a program (found along PATH) with its arguments in dir, without the
// TREL_ and DISPLAY variables of this process but with env_extra (an entry
// there replaces this process's variable of that name), its output in
// dir/stdout and dir/stderr and its input from stdin_file when one is named;
// own_group puts it in a process group of its own. Its pid, or -1.
inline pid_t spawn_start_in(const trel_test::TempDir &dir, std::vector<std::string> args,
                            const std::vector<std::string> &env_extra = {}, const std::string &stdin_file = "",
                            bool own_group = false) {
  std::vector<std::string> env;
  auto replaced = [&env_extra](const char *e) {
    for (const std::string &x : env_extra)
      if (std::strncmp(e, x.c_str(), x.find('=') + 1) == 0) return true;
    return false;
  };
  for (char **e = environ; *e; e++)
    if (std::strncmp(*e, "TREL_", 5) != 0 && std::strncmp(*e, "DISPLAY=", 8) != 0 && !replaced(*e))
      env.emplace_back(*e);
  env.insert(env.end(), env_extra.begin(), env_extra.end());
  std::vector<char *> argv, envp;
  for (std::string &s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (std::string &e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  if (!stdin_file.empty()) posix_spawn_file_actions_addopen(&actions, 0, stdin_file.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, dir.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (own_group) {
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
  }
  pid_t pid;
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : -1;
}

// Runs a program as spawn_start_in starts it and waits for it: the exit
// code, or -1.
inline int spawn_in(const trel_test::TempDir &dir, std::vector<std::string> args,
                    const std::vector<std::string> &env_extra = {}, const std::string &stdin_file = "") {
  const pid_t pid = spawn_start_in(dir, std::move(args), env_extra, stdin_file);
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A screen dump's lines, each without its trailing blanks.
inline std::vector<std::string> screen_lines(const std::string &text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The screen from the line after the first one holding `after` up to the next
// "READY.", as it stands; "" when either is missing.
inline std::string screen_after(const std::string &screen, const std::string &after) {
  const size_t from = screen.find(after);
  const size_t start = from == std::string::npos ? from : screen.find('\n', from);
  const size_t end = start == std::string::npos ? start : screen.find("READY.", start);
  return end == std::string::npos ? "" : screen.substr(start + 1, end - start - 1);
}

// A program file of that many pseudo-random bytes from the seed, with its
// two-byte load address in front.
inline std::string random_program(uint16_t load_address, size_t bytes, uint32_t seed) {
  std::string prg = {static_cast<char>(load_address & 0xFF), static_cast<char>(load_address >> 8)};
  uint32_t x = seed;
  for (size_t i = 0; i < bytes; i++) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    prg += static_cast<char>(x & 0xFF);
  }
  return prg;
}

}  // namespace program_test
