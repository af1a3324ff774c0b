// The TAP reader: signature and version from the 20-byte header; the pulse
// data is read by the datasette as it plays.
#include <cstdlib>
#include <cstring>

#include "core/util.h"
#include "media/datasette.h"
#include "media/zfile.h"

namespace {

// Opens a TAP file by checking its header and measuring it, and leaves the stream at the first
// byte behind the header. The resulting image owns its stream and its copy of the name until
// tap_image_close releases both.
constexpr char tap_signature[] = "C64-TAPE-RAW";
// sizeof counts the terminating zero, which is not part of the signature in the file.
static_assert(sizeof tap_signature - 1 == TAP_SIGNATURE_SIZE);

}  // namespace

// Reads from the current position, so the stream must be at its start. The version may be null and
// is written only on success.
int tap_image_check_header(uint8_t *version, FILE *stream) {
  uint8_t header[TAP_HEADER_SIZE];
  if (!stream || std::fread(header, 1, sizeof header, stream) != sizeof header) return -1;
  if (std::memcmp(header, tap_signature, TAP_SIGNATURE_SIZE) != 0) return -1;
  if (version) *version = header[TAP_VERSION_OFFSET];
  return 0;
}

tap_image_file *tap_image_open(const char *file_name) {
  if (!file_name || file_read_refusal(file_name)) return nullptr;
  FILE *stream = zfile_fopen(file_name, "rb");
  if (!stream) return nullptr;
  uint8_t version = 0;
  long size = -1;
  if (tap_image_check_header(&version, stream) < 0 || std::fseek(stream, 0, SEEK_END) != 0 ||
      (size = std::ftell(stream)) < 0 || std::fseek(stream, TAP_HEADER_SIZE, SEEK_SET) != 0) {
    zfile_fclose(stream);
    return nullptr;
  }
  tap_image_file *image = static_cast<tap_image_file *>(mem_calloc(1, sizeof(tap_image_file)));
  image->name = mem_strdup(file_name);
  image->stream = stream;
  // The whole file length, header included.
  image->size = size;
  image->version = version;
  // Matches the stream position set by the last seek above.
  image->counter = TAP_HEADER_SIZE;
  image->mode = DATASETTE_STOP;
  return image;
}

int tap_image_close(tap_image_file *image) {
  if (!image) return -1;
  const int result = image->stream ? zfile_fclose(image->stream) : 0;
  std::free(image->name);
  std::free(image);
  return result;
}
