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

// The handler running `first` and `second` as one; kSlow when the pair has
// none.
uint8_t FusedHandlerOf(uint8_t first, uint8_t second) {
    switch (first) {
    case kLoad:
    case kLoadL: {
        const bool global = first == kLoad;
        switch (second) {
        case kLoad: return global ? kLoadGG : kLoadLG;
        case kLoadL: return global ? kLoadGL : kLoadLL;
        case kIncI: return global ? kLoadInc : kLoadLInc;
        case kDecI: return global ? kLoadDec : kLoadLDec;
        default: return kSlow;
        }
    }
    case kDup:
        switch (second) {
        case kSetV: return kDupSetV;
        case kStoreL: return kDupStoreL;
        case kAddI: return kDupAdd;
        case kMulI: return kDupMul;
        default: return kSlow;
        }
    case kFrameSub: return second == kStoreL ? kFrameSubStoreL : kSlow;
    case kAddI: return second == kSetV ? kAddSetV : kSlow;
    case kSubI: return second == kSetV ? kSubSetV : kSlow;
    case kPushI:
        switch (second) {
        case kAddI: return kAddImm;
        case kSubI: return kSubImm;
        case kMulI: return kMulImm;
        case kLtI: return kLtImm;
        case kLeI: return kLeImm;
        case kEqI: return kEqImm;
        case kNeI: return kNeImm;
        case kGeI: return kGeImm;
        case kGtI: return kGtImm;
        default: return kSlow;
        }
    default: return kSlow;
    }
}

// One instruction decoded; false when the bytes at `at` have no length (an
// undefined operation, or an operand past the end): the entry is kSlow and
// its chain ends there.
bool DecodeOne(const uint8_t* image, size_t size, size_t at, DecodedOp* d) {
    d->offset = static_cast<uint32_t>(at);
    if (at >= size) return false;
    const uint8_t instruction = image[at];
    const int op = instruction & kOpMask;
    if (op >= kOpCount) return false;
    const size_t bytes = static_cast<size_t>(OperandBytes(instruction));
    if (size - (at + 1) < bytes) return false;
    uint32_t u = 0;
    int32_t s = 0;
    uint8_t type = 0;
    ReadOperands(instruction, op, image + at + 1, &u, &s, &type);
    d->length = static_cast<uint8_t>(1 + bytes);
    d->type = type;
    d->op = static_cast<uint8_t>(op);
    d->arg = kOpTable[op].operand == OperandKind::Signed ? s : static_cast<int32_t>(u);
    if (op == OP_PUSH1) d->arg = 1;
    const uint8_t handler = PlainHandlerOf(op, type);
    if (IsRelativeJump(handler)) {
        // Relative jumps count from their own first byte; one that leaves the
        // image is left to Step, which reports it. The target becomes an
        // entry index once every byte has one.
        const int64_t target = static_cast<int64_t>(at) + s;
        if (target < 0 || static_cast<uint64_t>(target) >= size) return true;
        d->arg = static_cast<int32_t>(target);
    }
    d->handler = handler;
    return true;
}

}  // namespace

DecodedCode DecodeImage(const uint8_t* image, size_t size) {
    DecodedCode code;
    if (!image || size > kMaxDecodedImage) return code;
    constexpr uint32_t kNone = UINT32_MAX;
    code.entryOf.assign(size + 1, kNone);
    code.ops.reserve(size + size / 4 + 2);
    for (size_t start = 0; start <= size; ++start) {
        if (code.entryOf[start] != kNone) continue;
        for (size_t at = start;;) {
            if (code.entryOf[at] != kNone) {
                DecodedOp link;
                link.handler = kLink;
                link.arg = static_cast<int32_t>(code.entryOf[at]);
                link.offset = static_cast<uint32_t>(at);
                code.ops.push_back(link);
                break;
            }
            code.entryOf[at] = static_cast<uint32_t>(code.ops.size());
            DecodedOp d;
            const bool hasLength = DecodeOne(image, size, at, &d);
            code.ops.push_back(d);
            if (!hasLength) break;
            at += d.length;
        }
    }
    for (DecodedOp& d : code.ops) {
        if (IsRelativeJump(d.handler)) d.arg = static_cast<int32_t>(code.entryOf[static_cast<size_t>(d.arg)]);
        if (d.handler != kLink) d.fused = d.handler;
    }
    // Pairs: an instruction and the one after it in its chain. Either may
    // also be reached alone (a jump into the second), which runs its own
    // entry.
    for (size_t i = 0; i + 1 < code.ops.size(); ++i) {
        DecodedOp& d = code.ops[i];
        const DecodedOp& next = code.ops[i + 1];
        if (d.handler == kSlow || d.handler == kLink || next.handler == kLink) continue;
        if (next.offset != d.offset + d.length) continue;
        const uint8_t fused = FusedHandlerOf(d.handler, next.handler);
        if (fused != kSlow) d.fused = fused;
    }
    return code;
}

}  // namespace bvm
