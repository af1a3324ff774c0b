// Files opened through the compressed-file layer. Compressed and archived files
// are unpacked to a temporary copy first; this form opens plain files only.
//
// zfile.cpp: zfile_fopen, zfile_fclose
#pragma once
#include <cstdio>

FILE *zfile_fopen(const char *name, const char *mode);
int zfile_fclose(FILE *stream);
