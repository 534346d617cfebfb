#include "script/bvm/Decoded.h"

#include "script/bvm/Instruction.h"

namespace bvm {

namespace {

// The handler of a decoded instruction; kSlow for what Step must run.
uint8_t PlainHandlerOf(int op, uint8_t type) {
    const bool isFloat = type != 0;
    switch (op) {
    case OP_NOP: return kNop;
    case OP_PUSHI:
    case OP_PUSH1: return kPushI;
    case OP_DUP: return kDup;
    case OP_POP: return kPop;
    case OP_LOAD: return kLoad;
    case OP_LOADL: return kLoadL;
    case OP_SETV: return kSetV;
    case OP_STOREL: return kStoreL;
    case OP_ADD: return isFloat ? kAddF : kAddI;
    case OP_SUB: return isFloat ? kSubF : kSubI;
    case OP_MUL: return isFloat ? kMulF : kMulI;
    // An integer division by zero is traced by Step.
    case OP_DIV: return isFloat ? kDivF : kSlow;
    case OP_SHR: return kShr;
    case OP_SHL: return kShl;
    case OP_AND: return kAnd;
    case OP_OR: return kOr;
    case OP_XOR: return kXor;
    case OP_NOT: return kNot;
    case OP_LT: return isFloat ? kCompareF : kLtI;
    case OP_LE: return isFloat ? kCompareF : kLeI;
    case OP_EQ: return isFloat ? kCompareF : kEqI;
    case OP_NE: return isFloat ? kCompareF : kNeI;
    case OP_GE: return isFloat ? kCompareF : kGeI;
    case OP_GT: return isFloat ? kCompareF : kGtI;
    // Unary operations read the left float bit only.
    case OP_NEG: return (type & kTypeLeftFloat) ? kNegF : kNegI;
    case OP_INC: return (type & kTypeLeftFloat) ? kIncF : kIncI;
    case OP_DEC: return (type & kTypeLeftFloat) ? kDecF : kDecI;
    case OP_ITOF: return kItoF;
    case OP_FTOI: return kFtoI;
    case OP_JZ: return kJz;
    case OP_JNZ: return kJnz;
    case OP_JMP: return kJmp;
    case OP_JEQ: return kJeq;
    case OP_JNEQ: return kJneq;
    case OP_CALL: return kCall;
    case OP_RET: return kRet;
    case OP_FRAMEADD: return kFrameAdd;
    case OP_FRAMESUB: return kFrameSub;
    default: return kSlow;
    }
}

bool IsRelativeJump(uint8_t handler) { return handler >= kJz && handler <= kCall; }

}  // namespace

std::vector<DecodedOp> DecodeImage(const uint8_t* image, size_t size) {
    std::vector<DecodedOp> table;
    if (!image || size > kMaxDecodedImage) return table;
    // One entry more, for the offset just past the image, which Step reports.
    table.resize(size + 1);
    for (size_t at = 0; at < size; ++at) {
        DecodedOp& d = table[at];
        const uint8_t instruction = image[at];
        const int op = instruction & kOpMask;
        if (op >= kOpCount) continue;
        const size_t bytes = static_cast<size_t>(OperandBytes(instruction));
        if (size - (at + 1) < bytes) continue;
        const uint8_t* operand = image + at + 1;
        uint32_t u = 0;
        int32_t s = 0;
        uint8_t type = 0;
        ReadOperands(instruction, op, operand, &u, &s, &type);
        const uint8_t handler = PlainHandlerOf(op, type);
        if (handler == kSlow) continue;
        d.length = static_cast<uint8_t>(1 + bytes);
        d.type = type;
        d.spare = static_cast<uint8_t>(op);
        d.arg = kOpTable[op].operand == OperandKind::Signed ? s : static_cast<int32_t>(u);
        if (op == OP_PUSH1) d.arg = 1;
        if (IsRelativeJump(handler)) {
            // Relative jumps count from their own first byte; one that leaves
            // the image is left to Step, which reports it.
            const int64_t target = static_cast<int64_t>(at) + s;
            if (target < 0 || static_cast<uint64_t>(target) >= size) continue;
            d.arg = static_cast<int32_t>(target);
        }
        d.handler = handler;
    }
    return table;
}

}  // namespace bvm
