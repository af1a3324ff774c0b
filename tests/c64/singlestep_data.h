// Reader of the single-instruction test records (binary form of the per-opcode
// sets, one file per opcode, 16-bit values big-endian).
//
// singlestep_data.cpp: singlestep_load
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct singlestep_state {
  uint16_t pc;
  uint8_t sp, a, x, y, p;
  std::vector<std::pair<uint16_t, uint8_t>> ram;
};

struct singlestep_cycle {
  uint16_t addr;
  uint8_t value;
  char kind;  // 'r' or 'w'
};

struct singlestep_case {
  std::string name;
  singlestep_state initial, final;
  std::vector<singlestep_cycle> cycles;
};

// Reads every record of a file; false (with a reason) when the file is missing or
// a record is cut short or malformed.
bool singlestep_load(const std::string &path, std::vector<singlestep_case> *cases,
                     std::string *error);
