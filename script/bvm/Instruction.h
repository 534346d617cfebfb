#pragma once
// The instruction set of the bytecode machine: operation numbers, how each
// operation's operand is encoded, and the machine services with their stack
// effects. One table serves the machine and the data kit's assembler, so
// both agree on every encoding. Constant data; any thread.
//
// An instruction is one byte, operation in the low 6 bits and operand mode in
// the high 2 bits, followed by 0, 1, 2 or 4 little-endian operand bytes (mode
// 0 to 3), or by exactly one type byte for the typed operations.
#include <cstdint>

#include "base/data/ByteOrder.h"

namespace bvm {

enum Op : uint8_t {
    OP_NOP = 0,
    OP_STORE = 1,
    OP_POP = 2,
    OP_DUP = 3,
    OP_ADD = 4,
    OP_SUB = 5,
    OP_MUL = 6,
    OP_DIV = 7,
    OP_MOD = 8,
    OP_NEG = 9,
    OP_INC = 10,
    OP_DEC = 11,
    OP_SHR = 12,
    OP_SHL = 13,
    OP_AND = 14,
    OP_OR = 15,
    OP_XOR = 16,
    OP_NOT = 17,
    OP_FTOI = 18,
    OP_ITOF = 19,
    OP_LOAD = 20,
    OP_PUSHI = 21,
    OP_SETV = 22,
    OP_LOADL = 23,
    OP_LADDR = 24,
    OP_STOREL = 25,
    OP_PUSHS = 26,
    OP_FRAMEADD = 27,
    OP_FRAMESUB = 28,
    OP_LAND = 29,
    OP_LOR = 30,
    OP_LNOT = 31,
    OP_LT = 32,
    OP_LE = 33,
    OP_EQ = 34,
    OP_NE = 35,
    OP_GE = 36,
    OP_GT = 37,
    OP_JZ = 38,
    OP_JNZ = 39,
    OP_JMP = 40,
    OP_CALL = 41,
    OP_RET = 42,
    OP_SYS = 43,
    OP_NATIVE0 = 44,
    OP_NATIVE1 = 45,
    OP_NATIVE2 = 46,
    OP_NATIVE3 = 47,
    OP_END = 48,
    OP_PRINTV = 49,
    OP_PRINTS = 50,
    OP_PUSH1 = 51,
    OP_JNEQ = 52,
    OP_JEQ = 53,
    OP_STOREI = 54,
    OP_CALLX = 55,
    OP_LEAVEX = 56,
};

// Operations 0 to 56 are defined; 57 to 63 end the thread that meets them.
constexpr int kOpCount = 57;
constexpr uint8_t kOpMask = 0x3F;
constexpr int kModeShift = 6;

enum class OperandKind : uint8_t {
    None,      // operand bytes by the mode bits, value unused
    Type,      // one type byte; the mode bits are ignored
    Signed,    // by the mode bits, sign-extended
    Unsigned,  // by the mode bits, zero-extended
};

struct OpInfo {
    const char* mnemonic;
    OperandKind operand;
};

inline constexpr OpInfo kOpTable[kOpCount] = {
    {"NOP", OperandKind::None},          {"STORE", OperandKind::Type},
    {"POP", OperandKind::None},          {"DUP", OperandKind::None},
    {"ADD", OperandKind::Type},          {"SUB", OperandKind::Type},
    {"MUL", OperandKind::Type},          {"DIV", OperandKind::Type},
    {"MOD", OperandKind::None},          {"NEG", OperandKind::Type},
    {"INC", OperandKind::Type},          {"DEC", OperandKind::Type},
    {"SHR", OperandKind::None},          {"SHL", OperandKind::None},
    {"AND", OperandKind::None},          {"OR", OperandKind::None},
    {"XOR", OperandKind::None},          {"NOT", OperandKind::None},
    {"FTOI", OperandKind::None},         {"ITOF", OperandKind::None},
    {"LOAD", OperandKind::Unsigned},     {"PUSHI", OperandKind::Signed},
    {"SETV", OperandKind::Unsigned},     {"LOADL", OperandKind::Unsigned},
    {"LADDR", OperandKind::Signed},      {"STOREL", OperandKind::Unsigned},
    {"PUSHS", OperandKind::Unsigned},    {"FRAMEADD", OperandKind::Unsigned},
    {"FRAMESUB", OperandKind::Unsigned}, {"LAND", OperandKind::Type},
    {"LOR", OperandKind::Type},          {"LNOT", OperandKind::Type},
    {"LT", OperandKind::Type},           {"LE", OperandKind::Type},
    {"EQ", OperandKind::Type},           {"NE", OperandKind::Type},
    {"GE", OperandKind::Type},           {"GT", OperandKind::Type},
    {"JZ", OperandKind::Signed},         {"JNZ", OperandKind::Signed},
    {"JMP", OperandKind::Signed},        {"CALL", OperandKind::Signed},
    {"RET", OperandKind::None},          {"SYS", OperandKind::Unsigned},
    {"NATIVE0", OperandKind::Unsigned},  {"NATIVE1", OperandKind::Unsigned},
    {"NATIVE2", OperandKind::Unsigned},  {"NATIVE3", OperandKind::Unsigned},
    {"END", OperandKind::None},          {"PRINTV", OperandKind::Type},
    {"PRINTS", OperandKind::None},       {"PUSH1", OperandKind::None},
    {"JNEQ", OperandKind::Signed},       {"JEQ", OperandKind::Signed},
    {"STOREI", OperandKind::None},       {"CALLX", OperandKind::Unsigned},
    {"LEAVEX", OperandKind::None},
};

// Operations 0..56; null for any other number.
constexpr const OpInfo* GetOpInfo(int op) { return op >= 0 && op < kOpCount ? &kOpTable[op] : nullptr; }
inline constexpr int kModeOperandBytes[4] = {0, 1, 2, 4};
// Number of operand bytes that follow an instruction byte (type byte included).
constexpr int OperandBytes(uint8_t instruction) {
    const int op = instruction & kOpMask;
    if (op < kOpCount && kOpTable[op].operand == OperandKind::Type) return 1;
    return kModeOperandBytes[instruction >> kModeShift];
}
// The operand of a checked instruction (its bytes lie inside the code): the
// type byte of a typed operation, else the value as unsigned and signed.
inline void ReadOperands(uint8_t instruction, int32_t op, const uint8_t* operand, uint32_t* u, int32_t* s,
                         uint8_t* type) {
    if (kOpTable[op].operand == OperandKind::Type) {
        *type = operand[0];
        return;
    }
    switch (instruction >> kModeShift) {
    case 1:
        *u = operand[0];
        *s = static_cast<int8_t>(operand[0]);
        break;
    case 2:
        *u = tpk::LoadUnaligned<uint16_t>(operand);
        *s = static_cast<int16_t>(*u);
        break;
    case 3:
        *u = tpk::LoadUnaligned<uint32_t>(operand);
        *s = static_cast<int32_t>(*u);
        break;
    default:
        break;
    }
}
// The operation number of a mnemonic (exact, upper case), -1 when unknown.
int FindOp(const char* mnemonic);

constexpr bool IsNativeCall(int op) { return op >= OP_NATIVE0 && op <= OP_NATIVE3; }
// Bits of the type byte: the left operand (second from the top) / the right
// operand (the top) is a float. Unary operations use kTypeLeftFloat only.
constexpr uint8_t kTypeRightFloat = 0x01;
constexpr uint8_t kTypeLeftFloat = 0x02;

// Machine services (operand of SYS, taken modulo 64).
enum Service : uint8_t {
    SYS_HALT = 0,
    SYS_EMPTY_STRING = 31,
    SYS_ATOMIC = 35,
    SYS_ATOMIC_EX = 36,
    SYS_ATOMIC_END = 37,
    SYS_BREAK = 38,
    SYS_WAIT = 39,
    SYS_ZERO = 46,
    SYS_NULL = 57,
    SYS_STRCAT = 60,
    SYS_STRCMP = 61,
    SYS_STRFREE = 62,
};
constexpr int kServiceCount = 64;

// The stack effect of a service: pop `consume` slots, then push an int 0
// when `returnsZero`. The defined services above have their own effect and
// are listed with name and the slots they pop; the others are placeholders
// whose effect is exactly this.
struct ServiceInfo {
    const char* name;  // "HALT", "STRCAT"...; null for a placeholder
    uint8_t consume;
    bool returnsZero;
};
const ServiceInfo& GetServiceInfo(int service);
// The service number of a name, with or without its "SYS_" prefix; -1 when unknown.
int FindService(const char* name);

}  // namespace bvm
