// Arcus engine: signed 32-bit fixed-point arithmetic that wraps like the
// engine's 32-bit registers. Each product or sum is formed in 64 bits and then
// truncated to 32 bits, so an overflow wraps instead of being undefined.
// Everything is inline here (hot paths): arcus_mul32, arcus_add32, arcus_sub32, arcus_neg32.
#pragma once
#include <cstdint>

inline int32_t arcus_mul32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(a) * b));
}
inline int32_t arcus_add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t arcus_sub32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t arcus_neg32(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
