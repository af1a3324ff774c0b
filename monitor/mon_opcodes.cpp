// The opcode table of the 6502/6510, read by the assembler, the disassembler
// and the checkpoint and step messages.
#include "monitor/mon_asm.h"

#include <array>

namespace {

// Short aliases let four entries fit on a line of the table, so an opcode's place in its group can
// be counted by eye. The numeric value behind each alias comes from asm_mode, and mode_lengths is
// indexed by that value.
constexpr asm_mode IMP = asm_mode::implied;
constexpr asm_mode ACC = asm_mode::accumulator;
constexpr asm_mode IMM = asm_mode::immediate;
constexpr asm_mode ZP = asm_mode::zero_page;
constexpr asm_mode ZPX = asm_mode::zero_page_x;
// Takes the place of ZPX where X is itself loaded or stored, at $96, $97, $B6 and $B7.
constexpr asm_mode ZPY = asm_mode::zero_page_y;
constexpr asm_mode ABS = asm_mode::absolute;
constexpr asm_mode ABX = asm_mode::absolute_x;
constexpr asm_mode ABY = asm_mode::absolute_y;
// JMP at $6C is the single entry with this mode; pointers held in zero page use IZX and IZY.
constexpr asm_mode IND = asm_mode::indirect;
constexpr asm_mode IZX = asm_mode::indirect_x;
constexpr asm_mode IZY = asm_mode::indirect_y;
// Marks the eight branches, from $10 in steps of $20 up to $F0. Their second byte is a signed
// distance from the next instruction. The parser's operand() has no relative form and gives a
// branch target as zero_page or absolute, so this entry is what tells a branch apart.
constexpr asm_mode REL = asm_mode::relative;

// The position of an entry is its opcode, so an entry inserted, dropped or swapped shifts the
// meaning of those after it, and a list that is too short still compiles. To find $A9, go to the
// group $A0-$AF and count nine past its first entry: the third line's second entry, LDA immediate.
// A mnemonic and mode do not name one opcode: ANC immediate stands at $0B and $2B, and NOOP
// implied at $1A, $3A and others. NOP is kept for $EA alone, and $EB is USBC, which leaves SBC
// immediate to $E9.
constexpr std::array<asm_opcode_info, OPCODE_COUNT> opcodes = {{
    // $00-$0F
    {"BRK", IMP}, {"ORA", IZX}, {"JAM", IMP}, {"SLO", IZX},
    {"NOOP", ZP}, {"ORA", ZP}, {"ASL", ZP}, {"SLO", ZP},
    {"PHP", IMP}, {"ORA", IMM}, {"ASL", ACC}, {"ANC", IMM},
    {"NOOP", ABS}, {"ORA", ABS}, {"ASL", ABS}, {"SLO", ABS},
    // $10-$1F
    {"BPL", REL}, {"ORA", IZY}, {"JAM", IMP}, {"SLO", IZY},
    {"NOOP", ZPX}, {"ORA", ZPX}, {"ASL", ZPX}, {"SLO", ZPX},
    {"CLC", IMP}, {"ORA", ABY}, {"NOOP", IMP}, {"SLO", ABY},
    {"NOOP", ABX}, {"ORA", ABX}, {"ASL", ABX}, {"SLO", ABX},
    // $20-$2F
    {"JSR", ABS}, {"AND", IZX}, {"JAM", IMP}, {"RLA", IZX},
    {"BIT", ZP}, {"AND", ZP}, {"ROL", ZP}, {"RLA", ZP},
    {"PLP", IMP}, {"AND", IMM}, {"ROL", ACC}, {"ANC", IMM},
    {"BIT", ABS}, {"AND", ABS}, {"ROL", ABS}, {"RLA", ABS},
    // $30-$3F
    {"BMI", REL}, {"AND", IZY}, {"JAM", IMP}, {"RLA", IZY},
    {"NOOP", ZPX}, {"AND", ZPX}, {"ROL", ZPX}, {"RLA", ZPX},
    {"SEC", IMP}, {"AND", ABY}, {"NOOP", IMP}, {"RLA", ABY},
    {"NOOP", ABX}, {"AND", ABX}, {"ROL", ABX}, {"RLA", ABX},
    // $40-$4F
    {"RTI", IMP}, {"EOR", IZX}, {"JAM", IMP}, {"SRE", IZX},
    {"NOOP", ZP}, {"EOR", ZP}, {"LSR", ZP}, {"SRE", ZP},
    {"PHA", IMP}, {"EOR", IMM}, {"LSR", ACC}, {"ASR", IMM},
    {"JMP", ABS}, {"EOR", ABS}, {"LSR", ABS}, {"SRE", ABS},
    // $50-$5F
    {"BVC", REL}, {"EOR", IZY}, {"JAM", IMP}, {"SRE", IZY},
    {"NOOP", ZPX}, {"EOR", ZPX}, {"LSR", ZPX}, {"SRE", ZPX},
    {"CLI", IMP}, {"EOR", ABY}, {"NOOP", IMP}, {"SRE", ABY},
    {"NOOP", ABX}, {"EOR", ABX}, {"LSR", ABX}, {"SRE", ABX},
    // $60-$6F
    {"RTS", IMP}, {"ADC", IZX}, {"JAM", IMP}, {"RRA", IZX},
    {"NOOP", ZP}, {"ADC", ZP}, {"ROR", ZP}, {"RRA", ZP},
    {"PLA", IMP}, {"ADC", IMM}, {"ROR", ACC}, {"ARR", IMM},
    {"JMP", IND}, {"ADC", ABS}, {"ROR", ABS}, {"RRA", ABS},
    // $70-$7F
    {"BVS", REL}, {"ADC", IZY}, {"JAM", IMP}, {"RRA", IZY},
    {"NOOP", ZPX}, {"ADC", ZPX}, {"ROR", ZPX}, {"RRA", ZPX},
    {"SEI", IMP}, {"ADC", ABY}, {"NOOP", IMP}, {"RRA", ABY},
    {"NOOP", ABX}, {"ADC", ABX}, {"ROR", ABX}, {"RRA", ABX},
    // $80-$8F
    {"NOOP", IMM}, {"STA", IZX}, {"NOOP", IMM}, {"SAX", IZX},
    {"STY", ZP}, {"STA", ZP}, {"STX", ZP}, {"SAX", ZP},
    {"DEY", IMP}, {"NOOP", IMM}, {"TXA", IMP}, {"ANE", IMM},
    {"STY", ABS}, {"STA", ABS}, {"STX", ABS}, {"SAX", ABS},
    // $90-$9F
    {"BCC", REL}, {"STA", IZY}, {"JAM", IMP}, {"SHA", IZY},
    {"STY", ZPX}, {"STA", ZPX}, {"STX", ZPY}, {"SAX", ZPY},
    {"TYA", IMP}, {"STA", ABY}, {"TXS", IMP}, {"SHS", ABY},
    {"SHY", ABX}, {"STA", ABX}, {"SHX", ABY}, {"SHA", ABY},
    // $A0-$AF
    {"LDY", IMM}, {"LDA", IZX}, {"LDX", IMM}, {"LAX", IZX},
    {"LDY", ZP}, {"LDA", ZP}, {"LDX", ZP}, {"LAX", ZP},
    {"TAY", IMP}, {"LDA", IMM}, {"TAX", IMP}, {"LXA", IMM},
    {"LDY", ABS}, {"LDA", ABS}, {"LDX", ABS}, {"LAX", ABS},
    // $B0-$BF
    {"BCS", REL}, {"LDA", IZY}, {"JAM", IMP}, {"LAX", IZY},
    {"LDY", ZPX}, {"LDA", ZPX}, {"LDX", ZPY}, {"LAX", ZPY},
    {"CLV", IMP}, {"LDA", ABY}, {"TSX", IMP}, {"LAS", ABY},
    {"LDY", ABX}, {"LDA", ABX}, {"LDX", ABY}, {"LAX", ABY},
    // $C0-$CF
    {"CPY", IMM}, {"CMP", IZX}, {"NOOP", IMM}, {"DCP", IZX},
    {"CPY", ZP}, {"CMP", ZP}, {"DEC", ZP}, {"DCP", ZP},
    {"INY", IMP}, {"CMP", IMM}, {"DEX", IMP}, {"SBX", IMM},
    {"CPY", ABS}, {"CMP", ABS}, {"DEC", ABS}, {"DCP", ABS},
    // $D0-$DF
    {"BNE", REL}, {"CMP", IZY}, {"JAM", IMP}, {"DCP", IZY},
    {"NOOP", ZPX}, {"CMP", ZPX}, {"DEC", ZPX}, {"DCP", ZPX},
    {"CLD", IMP}, {"CMP", ABY}, {"NOOP", IMP}, {"DCP", ABY},
    {"NOOP", ABX}, {"CMP", ABX}, {"DEC", ABX}, {"DCP", ABX},
    // $E0-$EF
    {"CPX", IMM}, {"SBC", IZX}, {"NOOP", IMM}, {"ISB", IZX},
    {"CPX", ZP}, {"SBC", ZP}, {"INC", ZP}, {"ISB", ZP},
    {"INX", IMP}, {"SBC", IMM}, {"NOP", IMP}, {"USBC", IMM},
    {"CPX", ABS}, {"SBC", ABS}, {"INC", ABS}, {"ISB", ABS},
    // $F0-$FF
    {"BEQ", REL}, {"SBC", IZY}, {"JAM", IMP}, {"ISB", IZY},
    {"NOOP", ZPX}, {"SBC", ZPX}, {"INC", ZPX}, {"ISB", ZPX},
    {"SED", IMP}, {"SBC", ABY}, {"NOOP", IMP}, {"ISB", ABY},
    {"NOOP", ABX}, {"SBC", ABX}, {"INC", ABX}, {"ISB", ABX},
}};

// Instruction lengths by addressing mode.
constexpr std::array<int, ASM_MODE_COUNT> mode_lengths = {
    1,  // implied
    1,  // accumulator
    2,  // immediate
    2,  // zero page
    2,  // zero page,X
    2,  // zero page,Y
    3,  // absolute
    3,  // absolute,X
    3,  // absolute,Y
    3,  // indirect
    2,  // (zero page,X)
    2,  // (zero page),Y
    2,  // relative
};

}  // namespace

// A uint8_t cannot exceed $FF, the last entry, so the index needs no check. The reference is to
// constant static storage and stays valid for the whole run.
const asm_opcode_info &opcode_info(uint8_t opcode) { return opcodes[opcode]; }

// The length counts the opcode byte: JSR at $20 is absolute and gives 3, so the next instruction
// starts three bytes on. The lengths are listed in the numeric order of asm_mode, and a mode added
// or moved there needs the same change in mode_lengths. The index is not checked.
int addressing_mode_length(asm_mode mode) { return mode_lengths[static_cast<int>(mode)]; }
