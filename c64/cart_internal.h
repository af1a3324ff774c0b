// What the cartridge type table is built from: the image layouts and the
// register handlers of each type.
//
// cart_install.cpp:   cart_layout_*, cart_current, cart_set_type
// cart_registers.cpp: cart_ar_*, cart_kcs_*, cart_fc3_*, cart_simons_*, cart_ocean_*,
//                     cart_funplay_*, cart_sg_*, cart_ss4_*
#pragma once
#include <cstdint>

void cart_layout_8k(const uint8_t *buffer);
void cart_layout_16k(const uint8_t *buffer);
void cart_layout_ultimax(const uint8_t *buffer);
void cart_layout_super_snapshot(const uint8_t *buffer);
void cart_layout_action_replay(const uint8_t *buffer);
void cart_layout_16k_banks(const uint8_t *buffer);  // four 16 KB banks
void cart_layout_8k_banks(const uint8_t *buffer);   // 32 banks of 8 KB

void cart_ar_io1_store(uint32_t addr, uint8_t value);
int cart_ar_io2_read(uint32_t addr);
void cart_ar_io2_store(uint32_t addr, uint8_t value);
int cart_kcs_io1_read(uint32_t addr);
void cart_kcs_io1_store(uint32_t addr, uint8_t value);
int cart_kcs_io2_read(uint32_t addr);
void cart_kcs_io2_store(uint32_t addr, uint8_t value);
int cart_fc3_io1_read(uint32_t addr);
int cart_fc3_io2_read(uint32_t addr);
void cart_fc3_io2_store(uint32_t addr, uint8_t value);
int cart_simons_io1_read(uint32_t addr);
void cart_simons_io1_store(uint32_t addr, uint8_t value);
void cart_ocean_io1_store(uint32_t addr, uint8_t value);
void cart_funplay_io1_store(uint32_t addr, uint8_t value);
void cart_sg_io2_store(uint32_t addr, uint8_t value);
int cart_ss4_io1_read(uint32_t addr);
void cart_ss4_io1_store(uint32_t addr, uint8_t value);
int cart_ss4_io2_read(uint32_t addr);
void cart_ss4_io2_store(uint32_t addr, uint8_t value);

struct cart_type_row;
// The row of cart_type (nullptr for none); cart_set_type keeps both together.
extern const cart_type_row *cart_current;
void cart_set_type(int type);
