#include "media/zfile.h"

FILE *zfile_fopen(const char *name, const char *mode) { return std::fopen(name, mode); }

int zfile_fclose(FILE *stream) { return std::fclose(stream) == 0 ? 0 : -1; }
