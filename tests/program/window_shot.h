// Shared by the whole-program window tests: the shipped default palette, a
// screenshot of the Xvfb root window as xwd writes it, and the lookup of the
// outside tools a test needs.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/tempdir.h"

namespace window_shot {

struct rgb {
  int r, g, b;
};

// Colours 0-15 of the shipped default palette.
inline std::vector<rgb> default_palette() {
  std::vector<rgb> p;
  const std::filesystem::path file = std::filesystem::path(TREL_EXE).parent_path() / "C64" / "default.tpl";
  FILE *f = std::fopen(file.c_str(), "r");
  if (!f) return p;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    unsigned r, g, b, d;
    if (line[0] != '#' && std::sscanf(line, "%x %x %x %x", &r, &g, &b, &d) == 4)
      p.push_back({static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)});
  }
  std::fclose(f);
  return p;
}

struct image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb_bytes;
  rgb at(int x, int y) const {
    const uint8_t *p = &rgb_bytes[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

// A 24-bit XWD dump of the root window (the format xwd writes under Xvfb).
inline bool read_xwd(const std::string &name, image *out) {
  const std::string d = trel_test::read_file(name);
  if (d.size() < 100) return false;
  auto field = [&](int i) {
    const auto *p = reinterpret_cast<const uint8_t *>(d.data()) + 4 * i;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  };
  const uint32_t header = field(0), width = field(4), height = field(5), byte_order = field(7),
                 bits = field(11), bytes_per_line = field(12), colours = field(19);
  if (bits != 24 && bits != 32) return false;
  const size_t start = header + static_cast<size_t>(colours) * 12, step = bits / 8;
  if (d.size() < start + static_cast<size_t>(bytes_per_line) * height) return false;
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  out->rgb_bytes.resize(static_cast<size_t>(width) * height * 3);
  for (uint32_t y = 0; y < height; y++) {
    for (uint32_t x = 0; x < width; x++) {
      const auto *p = reinterpret_cast<const uint8_t *>(d.data()) + start + y * bytes_per_line + x * step;
      uint8_t *q = &out->rgb_bytes[(static_cast<size_t>(y) * width + x) * 3];
      if (byte_order == 0) {  // least significant byte first: blue, green, red
        q[0] = p[2], q[1] = p[1], q[2] = p[0];
      } else {
        q[0] = p[step - 3], q[1] = p[step - 2], q[2] = p[step - 1];
      }
    }
  }
  return true;
}

inline bool on_path(const char *program) {
  const char *path = std::getenv("PATH");
  if (!path) return false;
  std::string p = path;
  for (size_t start = 0; start <= p.size();) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    if (access((p.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace window_shot
