// Little-endian sample and header-field output for the file devices.
#include "sound/sound_sample_file.h"

// Splits each sample into a low and a high byte, up to 512 samples per block, and stops at the
// first short write. fwrite counts two-byte items, so the result is in whole samples. A null
// stream gives 0.
int sound_samples_put(FILE *stream, const int16_t *samples, int count) {
  if (!stream) return 0;
  uint8_t bytes[1024];
  int done = 0;
  while (done < count) {
    int n = count - done < 512 ? count - done : 512;
    for (int i = 0; i < n; i++) {
      const uint16_t s = static_cast<uint16_t>(samples[done + i]);
      bytes[2 * i] = static_cast<uint8_t>(s & 0xFF);
      bytes[2 * i + 1] = static_cast<uint8_t>(s >> 8);
    }
    const size_t put = std::fwrite(bytes, 2, static_cast<size_t>(n), stream);
    done += static_cast<int>(put);
    if (put != static_cast<size_t>(n)) break;
  }
  return done;
}

// bytes must be 0 to 4, the size of b; value 0x1234 with bytes 2 writes 34 then 12.
int sound_put_le(FILE *stream, uint32_t value, int bytes) {
  uint8_t b[4];
  for (int i = 0; i < bytes; i++) b[i] = static_cast<uint8_t>(value >> (8 * i));
  return std::fwrite(b, 1, static_cast<size_t>(bytes), stream) == static_cast<size_t>(bytes) ? 0 : -1;
}
