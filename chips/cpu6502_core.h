// The 6502/6510 instruction set, written once as a template over a CPU
// instance: every opcode (documented, undocumented, decimal mode) with each
// memory access made through the instance's page tables at its own clock
// offset. The main CPU and the two drive CPUs instantiate it with their own
// policy.
//
// A policy P is a struct of static members:
//   page_shift                  address >> page_shift indexes the handler tables
//   uint32_t &clk()             the clock the instructions advance
//   byte_reader *read_table()   the rows in force (re-read at every access, since a
//   byte_writer *write_table()  store may switch them)
//   uint8_t *ram()              zero page and stack, reached without a handler
//   store_zero_page(a, v)       the plain zero-page store (STA zp and such)
//   zpx_rmw_reads_table         DEC zp,X and DCP zp,X read through the read table at +2
//   sax_zpy_uses_table          SAX zp,Y stores through the write table
//   uint32_t &rmw_flag()        1 around the store of a read-modify-write instruction
//   uint32_t &opcode_info()     the last-opcode word (bits 8-10 below)
//   sample_so(r)                PHP, BVC and BVS look at the SO line first
//   v_cleared()                 an instruction has cleared V as its result
//   irq_unmasked()              an instruction has cleared I (a held IRQ may come);
//                               optional
//   bool brk_trap(r)            BRK after its 7 cycles: true when a trap took it
//   jam(r)                      a JAM opcode
//   new_window(r)               the program counter was set by a jump, call or return
//
// Timing: "+k" in the comments is the clock offset from the start of the
// instruction at which a handler is called; the clock holds that value during
// the call, and a handler may move it on (cycle stealing), which later offsets
// are added to.
#pragma once
#include <cstdint>

#include "core/byte_handler.h"
#include "core/cpu_registers.h"
#include "core/interrupt.h"

#if defined(__GNUC__)
#define CPU6502_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define CPU6502_ALWAYS_INLINE inline
#endif

// On the function that holds an interpreter loop: GCC's straight-line
// vectoriser would join the loop's A, X, Y and SP into one four-byte vector
// (for the copies of the register record around the slow roads) and take them
// apart again at every instruction, spilling the rest to the stack.
#if defined(__GNUC__) && !defined(__clang__)
#define CPU6502_LOOP __attribute__((optimize("no-tree-slp-vectorize")))
#else
#define CPU6502_LOOP
#endif

// A copy of the registers field by field: a loop that copies its working
// registers only this way keeps each of them in a host register of its own
// (a whole-record copy makes the compiler carry A, X, Y and SP packed in one
// word, unpacking them at every instruction).
CPU6502_ALWAYS_INLINE void cpu6502_copy_registers(cpu_registers &to, const cpu_registers &from) {
  to.pc = from.pc;
  to.a = from.a;
  to.x = from.x;
  to.y = from.y;
  to.sp = from.sp;
  to.p = from.p;
  to.n = from.n;
  to.z = from.z;
}

// Bits of a CPU's last-opcode word above the opcode itself.
constexpr uint32_t CPU_OPINFO_BRANCH_DELAY = 0x100;  // branch taken within its page
constexpr uint32_t CPU_OPINFO_SEI = 0x200;           // I went 0 -> 1: a due IRQ is still served
constexpr uint32_t CPU_OPINFO_CLI = 0x400;           // I went 1 -> 0: no IRQ before the next one

// Whether the pending word (PENDING_*) gives a pass work to do. An IRQ alone
// while I is set, and no SEI just before lets it through, leaves the CPU as it
// is: the loop goes on without the call that would find nothing to serve.
CPU6502_ALWAYS_INLINE bool cpu6502_pending_work(uint32_t pending, const cpu_registers &r,
                                                uint32_t opcode_info) {
  return pending != 0 &&
         (pending != PENDING_IRQ || !(r.p & CPU_FLAG_I) || (opcode_info & CPU_OPINFO_SEI));
}

template <class P>
struct cpu6502 {
  using R = cpu_registers;

  enum mode { IMM, ZP, ZPX, ZPY, ZPX_TABLE, ZPY_TABLE, ABS, ABSX, ABSY, IZX, IZY };

  typedef void (*read_op)(R &r, uint8_t m);
  typedef uint8_t (*rmw_op)(R &r, uint8_t m);
  typedef uint8_t (*store_value)(R &r, uint32_t ea);  // ea unwrapped (SH* need its high byte)

  // One handler call; ea may run past $FFFF (the wrap entry of the tables).
  CPU6502_ALWAYS_INLINE static uint8_t read(uint32_t ea) {
    return P::read_table()[ea >> P::page_shift](ea & 0xFFFF);
  }
  CPU6502_ALWAYS_INLINE static void write(uint32_t ea, uint8_t v) {
    P::write_table()[ea >> P::page_shift](ea & 0xFFFF, v);
  }

  CPU6502_ALWAYS_INLINE static void push(R &r, uint8_t v) {
    P::ram()[0x100 + r.sp] = v;
    r.sp--;
  }
  CPU6502_ALWAYS_INLINE static uint8_t pull(R &r) {
    r.sp++;
    return P::ram()[0x100 + r.sp];
  }
  CPU6502_ALWAYS_INLINE static void nz(R &r, uint8_t v) { r.n = r.z = v; }
  // Sequential execution: the program counter wraps from $FFFF to $0000.
  CPU6502_ALWAYS_INLINE static void advance(R &r, uint32_t length) {
    r.pc = (r.pc + length) & 0xFFFF;
  }
  CPU6502_ALWAYS_INLINE static void set_flag(R &r, uint8_t flag, bool on) {
    r.p = on ? static_cast<uint8_t>(r.p | flag) : static_cast<uint8_t>(r.p & ~flag);
  }
  CPU6502_ALWAYS_INLINE static void irq_unmasked() {
    if constexpr (requires { P::irq_unmasked(); }) P::irq_unmasked();
  }
  CPU6502_ALWAYS_INLINE static void set_v(R &r, bool on) {
    set_flag(r, CPU_FLAG_V, on);
    if (!on) P::v_cleared();
  }

  // ---- operations on an operand ----

  CPU6502_ALWAYS_INLINE static void op_ora(R &r, uint8_t m) { nz(r, r.a |= m); }
  CPU6502_ALWAYS_INLINE static void op_and(R &r, uint8_t m) { nz(r, r.a &= m); }
  CPU6502_ALWAYS_INLINE static void op_eor(R &r, uint8_t m) { nz(r, r.a ^= m); }
  CPU6502_ALWAYS_INLINE static void op_lda(R &r, uint8_t m) { nz(r, r.a = m); }
  CPU6502_ALWAYS_INLINE static void op_ldx(R &r, uint8_t m) { nz(r, r.x = m); }
  CPU6502_ALWAYS_INLINE static void op_ldy(R &r, uint8_t m) { nz(r, r.y = m); }
  CPU6502_ALWAYS_INLINE static void op_lax(R &r, uint8_t m) { nz(r, r.a = r.x = m); }
  CPU6502_ALWAYS_INLINE static void op_noop(R &, uint8_t) {}
  CPU6502_ALWAYS_INLINE static void op_las(R &r, uint8_t m) {
    nz(r, r.a = r.x = r.sp = static_cast<uint8_t>(m & r.sp));
  }

  CPU6502_ALWAYS_INLINE static void compare(R &r, uint8_t reg, uint8_t m) {
    set_flag(r, CPU_FLAG_C, reg >= m);
    nz(r, static_cast<uint8_t>(reg - m));
  }
  CPU6502_ALWAYS_INLINE static void op_cmp(R &r, uint8_t m) { compare(r, r.a, m); }
  CPU6502_ALWAYS_INLINE static void op_cpx(R &r, uint8_t m) { compare(r, r.x, m); }
  CPU6502_ALWAYS_INLINE static void op_cpy(R &r, uint8_t m) { compare(r, r.y, m); }

  CPU6502_ALWAYS_INLINE static void op_bit(R &r, uint8_t m) {
    r.n = m & 0x80;
    set_v(r, (m & 0x40) != 0);
    r.z = (r.a & m) ? 1 : 0;
  }

  CPU6502_ALWAYS_INLINE static void op_adc(R &r, uint8_t m) {
    unsigned a = r.a, c = r.p & CPU_FLAG_C;
    if (!(r.p & CPU_FLAG_D)) {
      unsigned t = a + m + c;
      nz(r, static_cast<uint8_t>(t));
      set_v(r, ((a ^ t) & ~(a ^ m) & 0x80) != 0);
      set_flag(r, CPU_FLAG_C, t > 0xFF);
      r.a = static_cast<uint8_t>(t);
      return;
    }
    unsigned lo = (a & 0x0F) + (m & 0x0F) + c;
    if (lo > 9) lo += 6;
    unsigned t = (lo & 0x0F) + (a & 0xF0) + (m & 0xF0) + (lo > 0x0F ? 0x10 : 0);
    r.z = static_cast<uint8_t>(a + m + c);  // the plain sum decides Z
    r.n = static_cast<uint8_t>(t);
    set_v(r, ((a ^ t) & ~(a ^ m) & 0x80) != 0);
    if ((t & 0x1F0) > 0x90) t += 0x60;
    set_flag(r, CPU_FLAG_C, (t & 0xFF0) > 0xF0);
    r.a = static_cast<uint8_t>(t);
  }

  CPU6502_ALWAYS_INLINE static void op_sbc(R &r, uint8_t m) {
    int a = r.a, borrow = 1 - (r.p & CPU_FLAG_C);
    unsigned t = static_cast<unsigned>(a - m - borrow) & 0xFFFF;
    nz(r, static_cast<uint8_t>(t));
    set_flag(r, CPU_FLAG_C, t <= 0xFF);
    set_v(r, ((static_cast<unsigned>(a) ^ t) & (static_cast<unsigned>(a) ^ m) & 0x80) != 0);
    if (!(r.p & CPU_FLAG_D)) {
      r.a = static_cast<uint8_t>(t);
      return;
    }
    int lo = (a & 0x0F) - (m & 0x0F) - borrow, res;
    if (lo & 0x10)
      res = ((lo - 6) & 0x0F) | ((a & 0xF0) - (m & 0xF0) - 0x10);
    else
      res = (lo & 0x0F) | ((a & 0xF0) - (m & 0xF0));
    if (res & 0x100) res -= 0x60;
    r.a = static_cast<uint8_t>(res);
  }
  CPU6502_ALWAYS_INLINE static void op_usbc(R &r, uint8_t m) { op_sbc(r, m); }

  CPU6502_ALWAYS_INLINE static void op_anc(R &r, uint8_t m) {
    nz(r, r.a &= m);
    set_flag(r, CPU_FLAG_C, (r.a & 0x80) != 0);
  }
  CPU6502_ALWAYS_INLINE static void op_asr(R &r, uint8_t m) {
    uint8_t t = r.a & m;
    set_flag(r, CPU_FLAG_C, t & 1);
    nz(r, r.a = t >> 1);
  }
  CPU6502_ALWAYS_INLINE static void op_arr(R &r, uint8_t m) {
    unsigned t = r.a & m;
    unsigned res = (t >> 1) | ((r.p & CPU_FLAG_C) << 7);
    if (!(r.p & CPU_FLAG_D)) {
      nz(r, static_cast<uint8_t>(res));
      set_flag(r, CPU_FLAG_C, (res & 0x40) != 0);
      set_v(r, (((res >> 6) ^ (res >> 5)) & 1) != 0);
      r.a = static_cast<uint8_t>(res);
      return;
    }
    r.n = static_cast<uint8_t>((r.p & CPU_FLAG_C) << 7);
    r.z = res ? 1 : 0;
    set_v(r, ((res ^ t) & 0x40) != 0);
    if ((t & 0x0F) + (t & 1) > 5) res = (res & 0xF0) | ((res + 6) & 0x0F);
    if ((t & 0xF0) + (t & 0x10) > 0x50) {
      res = (res & 0x0F) | ((res + 0x60) & 0xF0);
      r.p |= CPU_FLAG_C;
    } else {
      r.p &= static_cast<uint8_t>(~CPU_FLAG_C);
    }
    r.a = static_cast<uint8_t>(res);
  }
  CPU6502_ALWAYS_INLINE static void op_ane(R &r, uint8_t m) {
    nz(r, r.a = static_cast<uint8_t>((r.a | 0xEE) & r.x & m));
  }
  CPU6502_ALWAYS_INLINE static void op_lxa(R &r, uint8_t m) {
    nz(r, r.a = r.x = static_cast<uint8_t>((r.a | 0xEE) & m));
  }
  CPU6502_ALWAYS_INLINE static void op_sbx(R &r, uint8_t m) {
    uint8_t ax = r.a & r.x;
    set_flag(r, CPU_FLAG_C, ax >= m);
    nz(r, r.x = static_cast<uint8_t>(ax - m));
  }

  // ---- read-modify-write operations: the new value ----

  CPU6502_ALWAYS_INLINE static uint8_t op_asl(R &r, uint8_t m) {
    set_flag(r, CPU_FLAG_C, (m & 0x80) != 0);
    m = static_cast<uint8_t>(m << 1);
    nz(r, m);
    return m;
  }
  CPU6502_ALWAYS_INLINE static uint8_t op_lsr(R &r, uint8_t m) {
    set_flag(r, CPU_FLAG_C, m & 1);
    m >>= 1;
    nz(r, m);
    return m;
  }
  CPU6502_ALWAYS_INLINE static uint8_t op_rol(R &r, uint8_t m) {
    uint8_t res = static_cast<uint8_t>((m << 1) | (r.p & CPU_FLAG_C));
    set_flag(r, CPU_FLAG_C, (m & 0x80) != 0);
    nz(r, res);
    return res;
  }
  CPU6502_ALWAYS_INLINE static uint8_t op_ror(R &r, uint8_t m) {
    uint8_t res = static_cast<uint8_t>((m >> 1) | ((r.p & CPU_FLAG_C) << 7));
    set_flag(r, CPU_FLAG_C, m & 1);
    nz(r, res);
    return res;
  }
  CPU6502_ALWAYS_INLINE static uint8_t op_inc(R &r, uint8_t m) {
    nz(r, ++m);
    return m;
  }
  CPU6502_ALWAYS_INLINE static uint8_t op_dec(R &r, uint8_t m) {
    nz(r, --m);
    return m;
  }
  CPU6502_ALWAYS_INLINE static uint8_t op_slo(R &r, uint8_t m) {
    set_flag(r, CPU_FLAG_C, (m & 0x80) != 0);
    m = static_cast<uint8_t>(m << 1);
    nz(r, r.a |= m);
    return m;
  }
  CPU6502_ALWAYS_INLINE static uint8_t op_rla(R &r, uint8_t m) {
    uint8_t res = static_cast<uint8_t>((m << 1) | (r.p & CPU_FLAG_C));
    set_flag(r, CPU_FLAG_C, (m & 0x80) != 0);
    nz(r, r.a &= res);
    return res;
  }
  CPU6502_ALWAYS_INLINE static uint8_t op_sre(R &r, uint8_t m) {
    set_flag(r, CPU_FLAG_C, m & 1);
    m >>= 1;
    nz(r, r.a ^= m);
    return m;
  }
  CPU6502_ALWAYS_INLINE static uint8_t op_rra(R &r, uint8_t m) {
    uint8_t res = static_cast<uint8_t>((m >> 1) | ((r.p & CPU_FLAG_C) << 7));
    set_flag(r, CPU_FLAG_C, m & 1);
    op_adc(r, res);
    return res;
  }
  CPU6502_ALWAYS_INLINE static uint8_t op_dcp(R &r, uint8_t m) {
    m--;
    compare(r, r.a, m);
    return m;
  }
  CPU6502_ALWAYS_INLINE static uint8_t op_isb(R &r, uint8_t m) {
    m++;
    op_sbc(r, m);
    return m;
  }

  // ---- values of the stores ----

  CPU6502_ALWAYS_INLINE static uint8_t high_plus_one(uint32_t ea) {
    return static_cast<uint8_t>((ea >> 8) + 1);
  }
  CPU6502_ALWAYS_INLINE static uint8_t val_sta(R &r, uint32_t) { return r.a; }
  CPU6502_ALWAYS_INLINE static uint8_t val_stx(R &r, uint32_t) { return r.x; }
  CPU6502_ALWAYS_INLINE static uint8_t val_sty(R &r, uint32_t) { return r.y; }
  CPU6502_ALWAYS_INLINE static uint8_t val_sax(R &r, uint32_t) { return r.a & r.x; }
  CPU6502_ALWAYS_INLINE static uint8_t val_sha(R &r, uint32_t ea) {
    return r.a & r.x & high_plus_one(ea);
  }
  CPU6502_ALWAYS_INLINE static uint8_t val_shx(R &r, uint32_t ea) {
    return r.x & high_plus_one(ea);
  }
  CPU6502_ALWAYS_INLINE static uint8_t val_shy(R &r, uint32_t ea) {
    return r.y & high_plus_one(ea);
  }
  CPU6502_ALWAYS_INLINE static uint8_t val_shs(R &r, uint32_t ea) {
    r.sp = r.a & r.x;
    return r.sp & high_plus_one(ea);
  }

  // ---- access shapes ----

  // Read instructions (and NOOP abs, abs,X, which drop the value).
  template <mode M, read_op Op>
  CPU6502_ALWAYS_INLINE static void rd(R &r, uint8_t lo, uint8_t hi) {
    uint32_t &c = P::clk();
    const uint8_t *ram = P::ram();
    uint32_t b = lo | (hi << 8);
    if constexpr (M == IMM) {
      Op(r, lo);
      c += 2;
      advance(r, 2);
    } else if constexpr (M == ZP) {
      Op(r, ram[lo]);
      c += 3;
      advance(r, 2);
    } else if constexpr (M == ZPX || M == ZPY) {
      Op(r, ram[(lo + (M == ZPX ? r.x : r.y)) & 0xFF]);
      c += 4;
      advance(r, 2);
    } else if constexpr (M == ABS) {
      c += 3;
      uint8_t m = read(b);
      c += 1;
      Op(r, m);
      advance(r, 3);
    } else if constexpr (M == ABSX || M == ABSY) {
      unsigned idx = M == ABSX ? r.x : r.y;
      uint32_t ea = b + idx;
      uint8_t m;
      c += 3;
      if (lo + idx > 0xFF) {
        read((b & 0xFF00) | (ea & 0xFF));  // un-carried address
        c += 1;
        m = read(ea);
      } else {
        m = read(ea);
      }
      c += 1;
      Op(r, m);
      advance(r, 3);
    } else if constexpr (M == IZX) {
      unsigned zp = (lo + r.x) & 0xFF;
      uint32_t ea = ram[zp] | (ram[(zp + 1) & 0xFF] << 8);
      c += 2;
      uint8_t m = read(ea);
      c += 4;
      Op(r, m);
      advance(r, 2);
    } else if constexpr (M == IZY) {
      uint32_t ptr = ram[lo] | (ram[(lo + 1) & 0xFF] << 8);
      uint32_t ea = ptr + r.y;
      uint8_t m;
      c += 2;
      if ((ptr & 0xFF) + r.y > 0xFF) {
        read((ptr & 0xFF00) | (ea & 0xFF));  // un-carried address
        c += 1;
        m = read(ea);
      } else {
        m = read(ea);
      }
      c += 3;
      Op(r, m);
      advance(r, 2);
    }
  }

  // Store instructions. Indexed stores always make the dummy read of the
  // un-carried address first.
  template <mode M, store_value Val>
  CPU6502_ALWAYS_INLINE static void wr(R &r, uint8_t lo, uint8_t hi) {
    uint32_t &c = P::clk();
    const uint8_t *ram = P::ram();
    uint32_t b = lo | (hi << 8);
    if constexpr (M == ZP) {
      c += 3;
      P::store_zero_page(lo, Val(r, lo));
      advance(r, 2);
    } else if constexpr (M == ZPX || M == ZPY) {
      uint32_t ea = (lo + (M == ZPX ? r.x : r.y)) & 0xFF;
      c += 4;
      P::store_zero_page(ea, Val(r, ea));
      advance(r, 2);
    } else if constexpr (M == ZPY_TABLE) {
      uint32_t ea = (lo + r.y) & 0xFF;
      c += 4;
      if constexpr (P::sax_zpy_uses_table)
        write(ea, Val(r, ea));
      else
        P::store_zero_page(ea, Val(r, ea));
      advance(r, 2);
    } else if constexpr (M == ABS) {
      c += 4;
      write(b, Val(r, b));
      advance(r, 3);
    } else if constexpr (M == ABSX || M == ABSY) {
      uint32_t ea = b + (M == ABSX ? r.x : r.y);
      c += 3;
      read((b & 0xFF00) | (ea & 0xFF));
      c += 2;
      write(ea, Val(r, ea));
      advance(r, 3);
    } else if constexpr (M == IZX) {
      unsigned zp = (lo + r.x) & 0xFF;
      uint32_t ea = ram[zp] | (ram[(zp + 1) & 0xFF] << 8);
      c += 6;
      write(ea, Val(r, ea));
      advance(r, 2);
    } else if constexpr (M == IZY) {
      uint32_t ptr = ram[lo] | (ram[(lo + 1) & 0xFF] << 8);
      uint32_t ea = ptr + r.y;
      c += 5;
      read((ptr & 0xFF00) | (ea & 0xFF));
      c += 1;
      write(ea, Val(r, ea));
      advance(r, 2);
    }
  }

  // Read-modify-write instructions: one store, with the new value, while the
  // rmw flag is 1 (a chip's store handler replays the old value a cycle earlier).
  template <mode M, rmw_op Op>
  CPU6502_ALWAYS_INLINE static void rmw(R &r, uint8_t lo, uint8_t hi) {
    uint32_t &c = P::clk();
    const uint8_t *ram = P::ram();
    uint32_t b = lo | (hi << 8);
    uint32_t ea;
    uint8_t m;
    if constexpr (M == ZP) {
      ea = lo;
      m = ram[ea];
      c += 5;
      advance(r, 2);
    } else if constexpr (M == ZPX) {
      ea = (lo + r.x) & 0xFF;
      m = ram[ea];
      c += 6;
      advance(r, 2);
    } else if constexpr (M == ZPX_TABLE) {
      ea = (lo + r.x) & 0xFF;
      if constexpr (P::zpx_rmw_reads_table) {
        c += 2;
        m = read(ea);
        c += 4;
      } else {
        m = ram[ea];
        c += 6;
      }
      advance(r, 2);
    } else if constexpr (M == ABS) {
      ea = b;
      c += 3;
      m = read(ea);
      c += 3;
      advance(r, 3);
    } else if constexpr (M == ABSX || M == ABSY) {
      ea = b + (M == ABSX ? r.x : r.y);
      c += 3;
      read((b & 0xFF00) | (ea & 0xFF));
      c += 1;
      m = read(ea);
      c += 3;
      advance(r, 3);
    } else if constexpr (M == IZX) {
      unsigned zp = (lo + r.x) & 0xFF;
      ea = ram[zp] | (ram[(zp + 1) & 0xFF] << 8);
      c += 2;
      m = read(ea);
      c += 6;
      advance(r, 2);
    } else if constexpr (M == IZY) {
      uint32_t ptr = ram[lo] | (ram[(lo + 1) & 0xFF] << 8);
      ea = ptr + r.y;
      c += 5;
      read((ptr & 0xFF00) | (ea & 0xFF));
      c += 1;
      m = read(ea);
      c += 2;
      advance(r, 2);
    }
    uint8_t v = Op(r, m);
    P::rmw_flag() = 1;
    write(ea, v);
    P::rmw_flag() = 0;
  }

  template <rmw_op Op>
  CPU6502_ALWAYS_INLINE static void accumulator(R &r) {
    r.a = Op(r, r.a);
    P::clk() += 2;
    advance(r, 1);
  }

  // NOOP zp and zp,X: cycles only, no access.
  CPU6502_ALWAYS_INLINE static void skip(R &r, uint32_t cycles) {
    P::clk() += cycles;
    advance(r, 2);
  }
  CPU6502_ALWAYS_INLINE static void implied(R &r) {
    P::clk() += 2;
    advance(r, 1);
  }
  CPU6502_ALWAYS_INLINE static void nop(R &r) { implied(r); }

  CPU6502_ALWAYS_INLINE static void branch(R &r, uint8_t offset, bool taken) {
    uint32_t next = (r.pc + 2) & 0xFFFF;
    if (!taken) {
      P::clk() += 2;
      r.pc = next;
      return;
    }
    uint32_t target = (next + static_cast<uint32_t>(static_cast<int8_t>(offset))) & 0xFFFF;
    if ((target ^ next) & 0xFF00) {
      P::clk() += 4;
    } else {
      P::clk() += 3;
      P::opcode_info() |= CPU_OPINFO_BRANCH_DELAY;
    }
    r.pc = target;
  }

  // ---- implied instructions ----

  CPU6502_ALWAYS_INLINE static void clc(R &r) {
    r.p &= static_cast<uint8_t>(~CPU_FLAG_C);
    implied(r);
  }
  CPU6502_ALWAYS_INLINE static void sec(R &r) {
    r.p |= CPU_FLAG_C;
    implied(r);
  }
  CPU6502_ALWAYS_INLINE static void cld(R &r) {
    r.p &= static_cast<uint8_t>(~CPU_FLAG_D);
    implied(r);
  }
  CPU6502_ALWAYS_INLINE static void sed(R &r) {
    r.p |= CPU_FLAG_D;
    implied(r);
  }
  CPU6502_ALWAYS_INLINE static void clv(R &r) {
    set_v(r, false);
    implied(r);
  }
  CPU6502_ALWAYS_INLINE static void cli(R &r) {
    if (r.p & CPU_FLAG_I) {
      P::opcode_info() |= CPU_OPINFO_CLI;
      irq_unmasked();
    }
    r.p &= static_cast<uint8_t>(~CPU_FLAG_I);
    implied(r);
  }
  CPU6502_ALWAYS_INLINE static void sei(R &r) {
    if (!(r.p & CPU_FLAG_I)) P::opcode_info() |= CPU_OPINFO_SEI;
    r.p |= CPU_FLAG_I;
    implied(r);
  }
  CPU6502_ALWAYS_INLINE static void tax(R &r) {
    nz(r, r.x = r.a);
    implied(r);
  }
  CPU6502_ALWAYS_INLINE static void tay(R &r) {
    nz(r, r.y = r.a);
    implied(r);
  }
  CPU6502_ALWAYS_INLINE static void txa(R &r) {
    nz(r, r.a = r.x);
    implied(r);
  }
  CPU6502_ALWAYS_INLINE static void tya(R &r) {
    nz(r, r.a = r.y);
    implied(r);
  }
  CPU6502_ALWAYS_INLINE static void tsx(R &r) {
    nz(r, r.x = r.sp);
    implied(r);
  }
  CPU6502_ALWAYS_INLINE static void txs(R &r) {
    r.sp = r.x;
    implied(r);
  }
  CPU6502_ALWAYS_INLINE static void inx(R &r) {
    nz(r, ++r.x);
    implied(r);
  }
  CPU6502_ALWAYS_INLINE static void iny(R &r) {
    nz(r, ++r.y);
    implied(r);
  }
  CPU6502_ALWAYS_INLINE static void dex(R &r) {
    nz(r, --r.x);
    implied(r);
  }
  CPU6502_ALWAYS_INLINE static void dey(R &r) {
    nz(r, --r.y);
    implied(r);
  }

  // ---- stack, jumps, calls and returns ----

  CPU6502_ALWAYS_INLINE static void pha(R &r) {
    push(r, r.a);
    P::clk() += 3;
    advance(r, 1);
  }
  CPU6502_ALWAYS_INLINE static void php(R &r) {
    P::sample_so(r);
    push(r, cpu_status_fold(r) | CPU_FLAG_B);
    P::clk() += 3;
    advance(r, 1);
  }
  CPU6502_ALWAYS_INLINE static void pla(R &r) {
    nz(r, r.a = pull(r));
    P::clk() += 4;
    advance(r, 1);
  }
  CPU6502_ALWAYS_INLINE static void plp(R &r) {
    uint8_t old_i = r.p & CPU_FLAG_I;
    cpu_status_unfold(r, pull(r));
    uint8_t new_i = r.p & CPU_FLAG_I;
    if (!old_i && new_i) P::opcode_info() |= CPU_OPINFO_SEI;
    if (old_i && !new_i) {
      P::opcode_info() |= CPU_OPINFO_CLI;
      irq_unmasked();
    }
    P::clk() += 4;
    advance(r, 1);
  }
  CPU6502_ALWAYS_INLINE static void jmp_abs(R &r, uint8_t lo, uint8_t hi) {
    P::clk() += 3;
    r.pc = lo | (hi << 8);
    P::new_window(r);
  }
  // JMP (abs): the high byte of the pointer comes from the same page.
  CPU6502_ALWAYS_INLINE static void jmp_ind(R &r, uint8_t lo, uint8_t hi) {
    uint32_t b = lo | (hi << 8);
    uint32_t &c = P::clk();
    c += 3;
    uint8_t tlo = read(b);
    uint8_t thi = read((b & 0xFF00) | ((b + 1) & 0xFF));
    c += 2;
    r.pc = tlo | (thi << 8);
    P::new_window(r);
  }
  CPU6502_ALWAYS_INLINE static void jsr(R &r, uint8_t lo, uint8_t hi) {
    uint32_t ret = (r.pc + 2) & 0xFFFF;
    push(r, static_cast<uint8_t>(ret >> 8));
    push(r, static_cast<uint8_t>(ret));
    P::clk() += 6;
    r.pc = lo | (hi << 8);
    P::new_window(r);
  }
  CPU6502_ALWAYS_INLINE static void rts(R &r) {
    uint32_t lo = pull(r);
    uint32_t hi = pull(r);
    P::clk() += 6;
    r.pc = ((lo | (hi << 8)) + 1) & 0xFFFF;
    P::new_window(r);
  }
  CPU6502_ALWAYS_INLINE static void rti(R &r) {
    const uint8_t old_i = r.p & CPU_FLAG_I;
    cpu_status_unfold(r, pull(r));
    if (old_i && !(r.p & CPU_FLAG_I)) irq_unmasked();
    uint32_t lo = pull(r);
    uint32_t hi = pull(r);
    P::clk() += 6;
    r.pc = lo | (hi << 8);
    P::new_window(r);
  }

  // The pushes and vector reads shared by BRK and the interrupt sequences;
  // the vector is read through the handler of its page, high byte first.
  CPU6502_ALWAYS_INLINE static void enter_vector(R &r, uint8_t status, uint32_t vector) {
    push(r, static_cast<uint8_t>(r.pc >> 8));
    push(r, static_cast<uint8_t>(r.pc));
    push(r, status);
    r.p |= CPU_FLAG_I;
    uint32_t hi = read(vector + 1);
    uint32_t lo = read(vector);
    r.pc = lo | (hi << 8);
    P::new_window(r);
  }

  CPU6502_ALWAYS_INLINE static void brk(R &r) {
    P::clk() += 7;
    if (P::brk_trap(r)) return;
    r.pc = (r.pc + 2) & 0xFFFF;
    r.p |= CPU_FLAG_B;
    enter_vector(r, cpu_status_fold(r), 0xFFFE);
  }

  // An NMI or IRQ sequence (vector $FFFA or $FFFE): B cleared, 7 cycles.
  CPU6502_ALWAYS_INLINE static void interrupt(R &r, uint32_t vector) {
    r.p &= static_cast<uint8_t>(~CPU_FLAG_B);
    enter_vector(r, cpu_status_fold(r), vector);
    P::opcode_info() = 0;
    P::clk() += 7;
  }

  CPU6502_ALWAYS_INLINE static void jam(R &r) { P::jam(r); }

  // One instruction on registers passed in and out by value.
  CPU6502_ALWAYS_INLINE static R execute(R r, uint8_t op, uint8_t lo, uint8_t hi) {
    step(r, op, lo, hi);
    return r;
  }

  // One instruction, its opcode and the two bytes after it already fetched.
  // r is the loop's own local, whose address never reaches a call that is not
  // inlined, so that each register stays a host register of its own.
  CPU6502_ALWAYS_INLINE static void step(R &r, uint8_t op, uint8_t lo, uint8_t hi) {
    switch (op) {
      // clang-format off
      case 0x00: brk(r); break;                                       // BRK
      case 0x01: rd<IZX, &op_ora>(r, lo, hi); break;                  // ORA izx
      case 0x02: jam(r); break;                                       // JAM
      case 0x03: rmw<IZX, &op_slo>(r, lo, hi); break;                 // SLO izx
      case 0x04: skip(r, 3); break;                                   // NOOP zp
      case 0x05: rd<ZP, &op_ora>(r, lo, hi); break;                   // ORA zp
      case 0x06: rmw<ZP, &op_asl>(r, lo, hi); break;                  // ASL zp
      case 0x07: rmw<ZP, &op_slo>(r, lo, hi); break;                  // SLO zp
      case 0x08: php(r); break;                                       // PHP
      case 0x09: rd<IMM, &op_ora>(r, lo, hi); break;                  // ORA imm
      case 0x0A: accumulator<&op_asl>(r); break;                      // ASL acc
      case 0x0B: rd<IMM, &op_anc>(r, lo, hi); break;                  // ANC imm
      case 0x0C: rd<ABS, &op_noop>(r, lo, hi); break;                 // NOOP abs
      case 0x0D: rd<ABS, &op_ora>(r, lo, hi); break;                  // ORA abs
      case 0x0E: rmw<ABS, &op_asl>(r, lo, hi); break;                 // ASL abs
      case 0x0F: rmw<ABS, &op_slo>(r, lo, hi); break;                 // SLO abs
      case 0x10: branch(r, lo, (r.n & 0x80) == 0); break;             // BPL
      case 0x11: rd<IZY, &op_ora>(r, lo, hi); break;                  // ORA izy
      case 0x12: jam(r); break;                                       // JAM
      case 0x13: rmw<IZY, &op_slo>(r, lo, hi); break;                 // SLO izy
      case 0x14: skip(r, 4); break;                                   // NOOP zpx
      case 0x15: rd<ZPX, &op_ora>(r, lo, hi); break;                  // ORA zpx
      case 0x16: rmw<ZPX, &op_asl>(r, lo, hi); break;                 // ASL zpx
      case 0x17: rmw<ZPX, &op_slo>(r, lo, hi); break;                 // SLO zpx
      case 0x18: clc(r); break;                                       // CLC
      case 0x19: rd<ABSY, &op_ora>(r, lo, hi); break;                 // ORA absy
      case 0x1A: implied(r); break;                                   // NOOP
      case 0x1B: rmw<ABSY, &op_slo>(r, lo, hi); break;                // SLO absy
      case 0x1C: rd<ABSX, &op_noop>(r, lo, hi); break;                // NOOP absx
      case 0x1D: rd<ABSX, &op_ora>(r, lo, hi); break;                 // ORA absx
      case 0x1E: rmw<ABSX, &op_asl>(r, lo, hi); break;                // ASL absx
      case 0x1F: rmw<ABSX, &op_slo>(r, lo, hi); break;                // SLO absx
      case 0x20: jsr(r, lo, hi); break;                               // JSR
      case 0x21: rd<IZX, &op_and>(r, lo, hi); break;                  // AND izx
      case 0x22: jam(r); break;                                       // JAM
      case 0x23: rmw<IZX, &op_rla>(r, lo, hi); break;                 // RLA izx
      case 0x24: rd<ZP, &op_bit>(r, lo, hi); break;                   // BIT zp
      case 0x25: rd<ZP, &op_and>(r, lo, hi); break;                   // AND zp
      case 0x26: rmw<ZP, &op_rol>(r, lo, hi); break;                  // ROL zp
      case 0x27: rmw<ZP, &op_rla>(r, lo, hi); break;                  // RLA zp
      case 0x28: plp(r); break;                                       // PLP
      case 0x29: rd<IMM, &op_and>(r, lo, hi); break;                  // AND imm
      case 0x2A: accumulator<&op_rol>(r); break;                      // ROL acc
      case 0x2B: rd<IMM, &op_anc>(r, lo, hi); break;                  // ANC imm
      case 0x2C: rd<ABS, &op_bit>(r, lo, hi); break;                  // BIT abs
      case 0x2D: rd<ABS, &op_and>(r, lo, hi); break;                  // AND abs
      case 0x2E: rmw<ABS, &op_rol>(r, lo, hi); break;                 // ROL abs
      case 0x2F: rmw<ABS, &op_rla>(r, lo, hi); break;                 // RLA abs
      case 0x30: branch(r, lo, (r.n & 0x80) != 0); break;             // BMI
      case 0x31: rd<IZY, &op_and>(r, lo, hi); break;                  // AND izy
      case 0x32: jam(r); break;                                       // JAM
      case 0x33: rmw<IZY, &op_rla>(r, lo, hi); break;                 // RLA izy
      case 0x34: skip(r, 4); break;                                   // NOOP zpx
      case 0x35: rd<ZPX, &op_and>(r, lo, hi); break;                  // AND zpx
      case 0x36: rmw<ZPX, &op_rol>(r, lo, hi); break;                 // ROL zpx
      case 0x37: rmw<ZPX, &op_rla>(r, lo, hi); break;                 // RLA zpx
      case 0x38: sec(r); break;                                       // SEC
      case 0x39: rd<ABSY, &op_and>(r, lo, hi); break;                 // AND absy
      case 0x3A: implied(r); break;                                   // NOOP
      case 0x3B: rmw<ABSY, &op_rla>(r, lo, hi); break;                // RLA absy
      case 0x3C: rd<ABSX, &op_noop>(r, lo, hi); break;                // NOOP absx
      case 0x3D: rd<ABSX, &op_and>(r, lo, hi); break;                 // AND absx
      case 0x3E: rmw<ABSX, &op_rol>(r, lo, hi); break;                // ROL absx
      case 0x3F: rmw<ABSX, &op_rla>(r, lo, hi); break;                // RLA absx
      case 0x40: rti(r); break;                                       // RTI
      case 0x41: rd<IZX, &op_eor>(r, lo, hi); break;                  // EOR izx
      case 0x42: jam(r); break;                                       // JAM
      case 0x43: rmw<IZX, &op_sre>(r, lo, hi); break;                 // SRE izx
      case 0x44: skip(r, 3); break;                                   // NOOP zp
      case 0x45: rd<ZP, &op_eor>(r, lo, hi); break;                   // EOR zp
      case 0x46: rmw<ZP, &op_lsr>(r, lo, hi); break;                  // LSR zp
      case 0x47: rmw<ZP, &op_sre>(r, lo, hi); break;                  // SRE zp
      case 0x48: pha(r); break;                                       // PHA
      case 0x49: rd<IMM, &op_eor>(r, lo, hi); break;                  // EOR imm
      case 0x4A: accumulator<&op_lsr>(r); break;                      // LSR acc
      case 0x4B: rd<IMM, &op_asr>(r, lo, hi); break;                  // ASR imm
      case 0x4C: jmp_abs(r, lo, hi); break;                           // JMP abs
      case 0x4D: rd<ABS, &op_eor>(r, lo, hi); break;                  // EOR abs
      case 0x4E: rmw<ABS, &op_lsr>(r, lo, hi); break;                 // LSR abs
      case 0x4F: rmw<ABS, &op_sre>(r, lo, hi); break;                 // SRE abs
      case 0x50: P::sample_so(r); branch(r, lo, (r.p & CPU_FLAG_V) == 0); break; // BVC
      case 0x51: rd<IZY, &op_eor>(r, lo, hi); break;                  // EOR izy
      case 0x52: jam(r); break;                                       // JAM
      case 0x53: rmw<IZY, &op_sre>(r, lo, hi); break;                 // SRE izy
      case 0x54: skip(r, 4); break;                                   // NOOP zpx
      case 0x55: rd<ZPX, &op_eor>(r, lo, hi); break;                  // EOR zpx
      case 0x56: rmw<ZPX, &op_lsr>(r, lo, hi); break;                 // LSR zpx
      case 0x57: rmw<ZPX, &op_sre>(r, lo, hi); break;                 // SRE zpx
      case 0x58: cli(r); break;                                       // CLI
      case 0x59: rd<ABSY, &op_eor>(r, lo, hi); break;                 // EOR absy
      case 0x5A: implied(r); break;                                   // NOOP
      case 0x5B: rmw<ABSY, &op_sre>(r, lo, hi); break;                // SRE absy
      case 0x5C: rd<ABSX, &op_noop>(r, lo, hi); break;                // NOOP absx
      case 0x5D: rd<ABSX, &op_eor>(r, lo, hi); break;                 // EOR absx
      case 0x5E: rmw<ABSX, &op_lsr>(r, lo, hi); break;                // LSR absx
      case 0x5F: rmw<ABSX, &op_sre>(r, lo, hi); break;                // SRE absx
      case 0x60: rts(r); break;                                       // RTS
      case 0x61: rd<IZX, &op_adc>(r, lo, hi); break;                  // ADC izx
      case 0x62: jam(r); break;                                       // JAM
      case 0x63: rmw<IZX, &op_rra>(r, lo, hi); break;                 // RRA izx
      case 0x64: skip(r, 3); break;                                   // NOOP zp
      case 0x65: rd<ZP, &op_adc>(r, lo, hi); break;                   // ADC zp
      case 0x66: rmw<ZP, &op_ror>(r, lo, hi); break;                  // ROR zp
      case 0x67: rmw<ZP, &op_rra>(r, lo, hi); break;                  // RRA zp
      case 0x68: pla(r); break;                                       // PLA
      case 0x69: rd<IMM, &op_adc>(r, lo, hi); break;                  // ADC imm
      case 0x6A: accumulator<&op_ror>(r); break;                      // ROR acc
      case 0x6B: rd<IMM, &op_arr>(r, lo, hi); break;                  // ARR imm
      case 0x6C: jmp_ind(r, lo, hi); break;                           // JMP ind
      case 0x6D: rd<ABS, &op_adc>(r, lo, hi); break;                  // ADC abs
      case 0x6E: rmw<ABS, &op_ror>(r, lo, hi); break;                 // ROR abs
      case 0x6F: rmw<ABS, &op_rra>(r, lo, hi); break;                 // RRA abs
      case 0x70: P::sample_so(r); branch(r, lo, (r.p & CPU_FLAG_V) != 0); break; // BVS
      case 0x71: rd<IZY, &op_adc>(r, lo, hi); break;                  // ADC izy
      case 0x72: jam(r); break;                                       // JAM
      case 0x73: rmw<IZY, &op_rra>(r, lo, hi); break;                 // RRA izy
      case 0x74: skip(r, 4); break;                                   // NOOP zpx
      case 0x75: rd<ZPX, &op_adc>(r, lo, hi); break;                  // ADC zpx
      case 0x76: rmw<ZPX, &op_ror>(r, lo, hi); break;                 // ROR zpx
      case 0x77: rmw<ZPX, &op_rra>(r, lo, hi); break;                 // RRA zpx
      case 0x78: sei(r); break;                                       // SEI
      case 0x79: rd<ABSY, &op_adc>(r, lo, hi); break;                 // ADC absy
      case 0x7A: implied(r); break;                                   // NOOP
      case 0x7B: rmw<ABSY, &op_rra>(r, lo, hi); break;                // RRA absy
      case 0x7C: rd<ABSX, &op_noop>(r, lo, hi); break;                // NOOP absx
      case 0x7D: rd<ABSX, &op_adc>(r, lo, hi); break;                 // ADC absx
      case 0x7E: rmw<ABSX, &op_ror>(r, lo, hi); break;                // ROR absx
      case 0x7F: rmw<ABSX, &op_rra>(r, lo, hi); break;                // RRA absx
      case 0x80: rd<IMM, &op_noop>(r, lo, hi); break;                 // NOOP imm
      case 0x81: wr<IZX, &val_sta>(r, lo, hi); break;                 // STA izx
      case 0x82: rd<IMM, &op_noop>(r, lo, hi); break;                 // NOOP imm
      case 0x83: wr<IZX, &val_sax>(r, lo, hi); break;                 // SAX izx
      case 0x84: wr<ZP, &val_sty>(r, lo, hi); break;                  // STY zp
      case 0x85: wr<ZP, &val_sta>(r, lo, hi); break;                  // STA zp
      case 0x86: wr<ZP, &val_stx>(r, lo, hi); break;                  // STX zp
      case 0x87: wr<ZP, &val_sax>(r, lo, hi); break;                  // SAX zp
      case 0x88: dey(r); break;                                       // DEY
      case 0x89: rd<IMM, &op_noop>(r, lo, hi); break;                 // NOOP imm
      case 0x8A: txa(r); break;                                       // TXA
      case 0x8B: rd<IMM, &op_ane>(r, lo, hi); break;                  // ANE imm
      case 0x8C: wr<ABS, &val_sty>(r, lo, hi); break;                 // STY abs
      case 0x8D: wr<ABS, &val_sta>(r, lo, hi); break;                 // STA abs
      case 0x8E: wr<ABS, &val_stx>(r, lo, hi); break;                 // STX abs
      case 0x8F: wr<ABS, &val_sax>(r, lo, hi); break;                 // SAX abs
      case 0x90: branch(r, lo, (r.p & CPU_FLAG_C) == 0); break;       // BCC
      case 0x91: wr<IZY, &val_sta>(r, lo, hi); break;                 // STA izy
      case 0x92: jam(r); break;                                       // JAM
      case 0x93: wr<IZY, &val_sha>(r, lo, hi); break;                 // SHA izy
      case 0x94: wr<ZPX, &val_sty>(r, lo, hi); break;                 // STY zpx
      case 0x95: wr<ZPX, &val_sta>(r, lo, hi); break;                 // STA zpx
      case 0x96: wr<ZPY, &val_stx>(r, lo, hi); break;                 // STX zpy
      case 0x97: wr<ZPY_TABLE, &val_sax>(r, lo, hi); break;           // SAX zpyt
      case 0x98: tya(r); break;                                       // TYA
      case 0x99: wr<ABSY, &val_sta>(r, lo, hi); break;                // STA absy
      case 0x9A: txs(r); break;                                       // TXS
      case 0x9B: wr<ABSY, &val_shs>(r, lo, hi); break;                // SHS absy
      case 0x9C: wr<ABSX, &val_shy>(r, lo, hi); break;                // SHY absx
      case 0x9D: wr<ABSX, &val_sta>(r, lo, hi); break;                // STA absx
      case 0x9E: wr<ABSY, &val_shx>(r, lo, hi); break;                // SHX absy
      case 0x9F: wr<ABSY, &val_sha>(r, lo, hi); break;                // SHA absy
      case 0xA0: rd<IMM, &op_ldy>(r, lo, hi); break;                  // LDY imm
      case 0xA1: rd<IZX, &op_lda>(r, lo, hi); break;                  // LDA izx
      case 0xA2: rd<IMM, &op_ldx>(r, lo, hi); break;                  // LDX imm
      case 0xA3: rd<IZX, &op_lax>(r, lo, hi); break;                  // LAX izx
      case 0xA4: rd<ZP, &op_ldy>(r, lo, hi); break;                   // LDY zp
      case 0xA5: rd<ZP, &op_lda>(r, lo, hi); break;                   // LDA zp
      case 0xA6: rd<ZP, &op_ldx>(r, lo, hi); break;                   // LDX zp
      case 0xA7: rd<ZP, &op_lax>(r, lo, hi); break;                   // LAX zp
      case 0xA8: tay(r); break;                                       // TAY
      case 0xA9: rd<IMM, &op_lda>(r, lo, hi); break;                  // LDA imm
      case 0xAA: tax(r); break;                                       // TAX
      case 0xAB: rd<IMM, &op_lxa>(r, lo, hi); break;                  // LXA imm
      case 0xAC: rd<ABS, &op_ldy>(r, lo, hi); break;                  // LDY abs
      case 0xAD: rd<ABS, &op_lda>(r, lo, hi); break;                  // LDA abs
      case 0xAE: rd<ABS, &op_ldx>(r, lo, hi); break;                  // LDX abs
      case 0xAF: rd<ABS, &op_lax>(r, lo, hi); break;                  // LAX abs
      case 0xB0: branch(r, lo, (r.p & CPU_FLAG_C) != 0); break;       // BCS
      case 0xB1: rd<IZY, &op_lda>(r, lo, hi); break;                  // LDA izy
      case 0xB2: jam(r); break;                                       // JAM
      case 0xB3: rd<IZY, &op_lax>(r, lo, hi); break;                  // LAX izy
      case 0xB4: rd<ZPX, &op_ldy>(r, lo, hi); break;                  // LDY zpx
      case 0xB5: rd<ZPX, &op_lda>(r, lo, hi); break;                  // LDA zpx
      case 0xB6: rd<ZPY, &op_ldx>(r, lo, hi); break;                  // LDX zpy
      case 0xB7: rd<ZPY, &op_lax>(r, lo, hi); break;                  // LAX zpy
      case 0xB8: clv(r); break;                                       // CLV
      case 0xB9: rd<ABSY, &op_lda>(r, lo, hi); break;                 // LDA absy
      case 0xBA: tsx(r); break;                                       // TSX
      case 0xBB: rd<ABSY, &op_las>(r, lo, hi); break;                 // LAS absy
      case 0xBC: rd<ABSX, &op_ldy>(r, lo, hi); break;                 // LDY absx
      case 0xBD: rd<ABSX, &op_lda>(r, lo, hi); break;                 // LDA absx
      case 0xBE: rd<ABSY, &op_ldx>(r, lo, hi); break;                 // LDX absy
      case 0xBF: rd<ABSY, &op_lax>(r, lo, hi); break;                 // LAX absy
      case 0xC0: rd<IMM, &op_cpy>(r, lo, hi); break;                  // CPY imm
      case 0xC1: rd<IZX, &op_cmp>(r, lo, hi); break;                  // CMP izx
      case 0xC2: rd<IMM, &op_noop>(r, lo, hi); break;                 // NOOP imm
      case 0xC3: rmw<IZX, &op_dcp>(r, lo, hi); break;                 // DCP izx
      case 0xC4: rd<ZP, &op_cpy>(r, lo, hi); break;                   // CPY zp
      case 0xC5: rd<ZP, &op_cmp>(r, lo, hi); break;                   // CMP zp
      case 0xC6: rmw<ZP, &op_dec>(r, lo, hi); break;                  // DEC zp
      case 0xC7: rmw<ZP, &op_dcp>(r, lo, hi); break;                  // DCP zp
      case 0xC8: iny(r); break;                                       // INY
      case 0xC9: rd<IMM, &op_cmp>(r, lo, hi); break;                  // CMP imm
      case 0xCA: dex(r); break;                                       // DEX
      case 0xCB: rd<IMM, &op_sbx>(r, lo, hi); break;                  // SBX imm
      case 0xCC: rd<ABS, &op_cpy>(r, lo, hi); break;                  // CPY abs
      case 0xCD: rd<ABS, &op_cmp>(r, lo, hi); break;                  // CMP abs
      case 0xCE: rmw<ABS, &op_dec>(r, lo, hi); break;                 // DEC abs
      case 0xCF: rmw<ABS, &op_dcp>(r, lo, hi); break;                 // DCP abs
      case 0xD0: branch(r, lo, r.z != 0); break;                      // BNE
      case 0xD1: rd<IZY, &op_cmp>(r, lo, hi); break;                  // CMP izy
      case 0xD2: jam(r); break;                                       // JAM
      case 0xD3: rmw<IZY, &op_dcp>(r, lo, hi); break;                 // DCP izy
      case 0xD4: skip(r, 4); break;                                   // NOOP zpx
      case 0xD5: rd<ZPX, &op_cmp>(r, lo, hi); break;                  // CMP zpx
      case 0xD6: rmw<ZPX_TABLE, &op_dec>(r, lo, hi); break;           // DEC zpxt
      case 0xD7: rmw<ZPX_TABLE, &op_dcp>(r, lo, hi); break;           // DCP zpxt
      case 0xD8: cld(r); break;                                       // CLD
      case 0xD9: rd<ABSY, &op_cmp>(r, lo, hi); break;                 // CMP absy
      case 0xDA: implied(r); break;                                   // NOOP
      case 0xDB: rmw<ABSY, &op_dcp>(r, lo, hi); break;                // DCP absy
      case 0xDC: rd<ABSX, &op_noop>(r, lo, hi); break;                // NOOP absx
      case 0xDD: rd<ABSX, &op_cmp>(r, lo, hi); break;                 // CMP absx
      case 0xDE: rmw<ABSX, &op_dec>(r, lo, hi); break;                // DEC absx
      case 0xDF: rmw<ABSX, &op_dcp>(r, lo, hi); break;                // DCP absx
      case 0xE0: rd<IMM, &op_cpx>(r, lo, hi); break;                  // CPX imm
      case 0xE1: rd<IZX, &op_sbc>(r, lo, hi); break;                  // SBC izx
      case 0xE2: rd<IMM, &op_noop>(r, lo, hi); break;                 // NOOP imm
      case 0xE3: rmw<IZX, &op_isb>(r, lo, hi); break;                 // ISB izx
      case 0xE4: rd<ZP, &op_cpx>(r, lo, hi); break;                   // CPX zp
      case 0xE5: rd<ZP, &op_sbc>(r, lo, hi); break;                   // SBC zp
      case 0xE6: rmw<ZP, &op_inc>(r, lo, hi); break;                  // INC zp
      case 0xE7: rmw<ZP, &op_isb>(r, lo, hi); break;                  // ISB zp
      case 0xE8: inx(r); break;                                       // INX
      case 0xE9: rd<IMM, &op_sbc>(r, lo, hi); break;                  // SBC imm
      case 0xEA: nop(r); break;                                       // NOP
      case 0xEB: rd<IMM, &op_usbc>(r, lo, hi); break;                 // USBC imm
      case 0xEC: rd<ABS, &op_cpx>(r, lo, hi); break;                  // CPX abs
      case 0xED: rd<ABS, &op_sbc>(r, lo, hi); break;                  // SBC abs
      case 0xEE: rmw<ABS, &op_inc>(r, lo, hi); break;                 // INC abs
      case 0xEF: rmw<ABS, &op_isb>(r, lo, hi); break;                 // ISB abs
      case 0xF0: branch(r, lo, r.z == 0); break;                      // BEQ
      case 0xF1: rd<IZY, &op_sbc>(r, lo, hi); break;                  // SBC izy
      case 0xF2: jam(r); break;                                       // JAM
      case 0xF3: rmw<IZY, &op_isb>(r, lo, hi); break;                 // ISB izy
      case 0xF4: skip(r, 4); break;                                   // NOOP zpx
      case 0xF5: rd<ZPX, &op_sbc>(r, lo, hi); break;                  // SBC zpx
      case 0xF6: rmw<ZPX, &op_inc>(r, lo, hi); break;                 // INC zpx
      case 0xF7: rmw<ZPX, &op_isb>(r, lo, hi); break;                 // ISB zpx
      case 0xF8: sed(r); break;                                       // SED
      case 0xF9: rd<ABSY, &op_sbc>(r, lo, hi); break;                 // SBC absy
      case 0xFA: implied(r); break;                                   // NOOP
      case 0xFB: rmw<ABSY, &op_isb>(r, lo, hi); break;                // ISB absy
      case 0xFC: rd<ABSX, &op_noop>(r, lo, hi); break;                // NOOP absx
      case 0xFD: rd<ABSX, &op_sbc>(r, lo, hi); break;                 // SBC absx
      case 0xFE: rmw<ABSX, &op_inc>(r, lo, hi); break;                // INC absx
      case 0xFF: rmw<ABSX, &op_isb>(r, lo, hi); break;                // ISB absx
      // clang-format on
    }
  }
};
