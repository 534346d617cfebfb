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
        case kAnd: return kAndImm;
        case kOr: return kOrImm;
        case kXor: return kXorImm;
        default: return kSlow;
        }
    case kFrameAdd:
        switch (second) {
        case kLoad: return kFrameAddLoad;
        case kLoadL: return kFrameAddLoadL;
        default: return kSlow;
        }
    case kSetV: return second == kRet ? kSetVRet : kSlow;
    default: return kSlow;
    }
}

// The test an integer compare comes down to (0 less, 1 greater, 2 equal)
// and whether it leaves the test's negation; false for what is no integer
// compare.
bool CompareTest(uint8_t handler, uint8_t* test, bool* negated) {
    switch (handler) {
    case kLtI: *test = 0; *negated = false; return true;
    case kGeI: *test = 0; *negated = true; return true;
    case kGtI: *test = 1; *negated = false; return true;
    case kLeI: *test = 1; *negated = true; return true;
    case kEqI: *test = 2; *negated = false; return true;
    case kNeI: *test = 2; *negated = true; return true;
    default: return false;
    }
}

bool IsCompare(uint8_t handler) {
    uint8_t test;
    bool negated;
    return CompareTest(handler, &test, &negated);
}

bool IsBranchOnTop(uint8_t handler) { return handler == kJz || handler == kJnz; }

// Fills the entry's cond and step for a compare and the branch on it, and
// gives the form of the three (`less`, then greater and equal after it)
// that runs the test.
uint8_t CompareBranchForm(DecodedOp& d, uint8_t compare, uint8_t branch, uint8_t less) {
    uint8_t test = 0;
    bool negated = false;
    CompareTest(compare, &test, &negated);
    d.cond = negated ? 1 : 0;
    d.step = static_cast<int8_t>(negated == (branch == kJz) ? 0 : 1);
    return static_cast<uint8_t>(less + test);
}

// True when entries at..at+count-1 are instructions that follow each other
// in the image, each with a handler of its own.
bool Consecutive(const std::vector<DecodedOp>& ops, size_t at, size_t count) {
    if (at + count > ops.size()) return false;
    for (size_t k = 0; k < count; ++k) {
        const DecodedOp& d = ops[at + k];
        if (d.handler == kSlow || d.handler == kLink) return false;
        if (k > 0 && d.offset != ops[at + k - 1].offset + ops[at + k - 1].length) return false;
    }
    return true;
}

// The longest run starting at `at` that one handler runs; fills the
// entry's cond and step for it. kSlow when none does.
uint8_t FusedRunAt(std::vector<DecodedOp>& ops, size_t at) {
    DecodedOp& d = ops[at];
    const auto h = [&](size_t k) { return ops[at + k].handler; };
    const bool load = d.handler == kLoad || d.handler == kLoadL;
    if (d.handler == kLoad && Consecutive(ops, at, 6) && h(1) == kLoad && h(2) == kDup && h(3) == kMulI &&
        (h(4) == kAddI || h(4) == kSubI) && h(5) == kSetV)
        return h(4) == kAddI ? kSquareAdd : kSquareSub;
    // LOAD x, INC/DEC, DUP, SETV x (or the local forms), and a branch on it.
    if (load && Consecutive(ops, at, 4) && (h(1) == kIncI || h(1) == kDecI) && h(2) == kDup &&
        h(3) == (d.handler == kLoad ? kSetV : kStoreL) && ops[at + 3].arg == d.arg) {
        d.step = h(1) == kIncI ? 1 : -1;
        const bool global = d.handler == kLoad;
        if (Consecutive(ops, at, 5) && IsBranchOnTop(h(4))) {
            d.cond = h(4) == kJnz ? 1 : 0;
            return global ? kStepVarBranch : kStepLocalBranch;
        }
        return global ? kStepVar : kStepLocal;
    }
    if (load && Consecutive(ops, at, 4) && h(1) == kPushI && IsCompare(h(2)) && IsBranchOnTop(h(3)))
        return CompareBranchForm(d, h(2), h(3),
                                 d.handler == kLoad ? kLoadImmCompareBranchLess : kLoadLImmCompareBranchLess);
    if (d.handler == kPushI && Consecutive(ops, at, 3) && IsCompare(h(1)) && IsBranchOnTop(h(2)))
        return CompareBranchForm(d, h(1), h(2), kImmCompareBranchLess);
    const auto callsWithArgument = [&](size_t from) {
        return Consecutive(ops, at, from + 3) && h(from) == kFrameSub && h(from + 1) == kStoreL && h(from + 2) == kCall;
    };
    if (d.handler == kLoadL && (h(1) == kIncI || h(1) == kDecI) && callsWithArgument(2)) {
        d.step = h(1) == kIncI ? 1 : -1;
        return kStepLocalCall;
    }
    if (d.handler == kLoadL && Consecutive(ops, at, 3) && h(1) == kPushI && (h(2) == kAddI || h(2) == kSubI) &&
        callsWithArgument(3))
        return kLocalImmCall;
    if ((d.handler == kAddI || d.handler == kSubI) && Consecutive(ops, at, 3) && h(1) == kSetV && h(2) == kRet)
        return d.handler == kAddI ? kAddSetVRet : kSubSetVRet;
    if (load && Consecutive(ops, at, 3) && h(1) == kPushI) {
        const bool global = d.handler == kLoad;
        switch (h(2)) {
        case kAddI: return global ? kLoadAddImm : kLoadLAddImm;
        case kSubI: return global ? kLoadSubImm : kLoadLSubImm;
        case kMulI: return global ? kLoadMulImm : kLoadLMulImm;
        default: break;
        }
    }
    if (d.handler == kLoadL && Consecutive(ops, at, 2) && h(1) == kSetV)
        return Consecutive(ops, at, 3) && h(2) == kRet ? kLoadLSetVRet : kLoadLSetV;
    if (d.handler == kFrameSub && Consecutive(ops, at, 3) && h(1) == kStoreL && h(2) == kCall)
        return kFrameSubStoreLCall;
    if (IsCompare(d.handler) && Consecutive(ops, at, 2) && IsBranchOnTop(h(1)))
        return CompareBranchForm(d, d.handler, h(1), kCompareBranchLess);
    if (!Consecutive(ops, at, 2)) return kSlow;
    return FusedHandlerOf(d.handler, h(1));
}

// The instructions a fused handler runs.
size_t RunLength(uint8_t fused) {
    switch (fused) {
    case kSquareAdd:
    case kSquareSub:
    case kLocalImmCall: return 6;
    case kStepVarBranch:
    case kStepLocalBranch:
    case kStepLocalCall: return 5;
    case kStepVar:
    case kStepLocal:
    case kLoadImmCompareBranchLess:
    case kLoadImmCompareBranchGreater:
    case kLoadImmCompareBranchEqual:
    case kLoadLImmCompareBranchLess:
    case kLoadLImmCompareBranchGreater:
    case kLoadLImmCompareBranchEqual: return 4;
    case kImmCompareBranchLess:
    case kImmCompareBranchGreater:
    case kImmCompareBranchEqual:
    case kFrameSubStoreLCall:
    case kLoadAddImm:
    case kLoadSubImm:
    case kLoadMulImm:
    case kLoadLAddImm:
    case kLoadLSubImm:
    case kLoadLMulImm:
    case kLoadLSetVRet:
    case kAddSetVRet:
    case kSubSetVRet: return 3;
    default: return fused >= kPlainOpCount ? 2 : 1;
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
                link.arg = static_cast<int32_t>(code.entryOf[at]) - static_cast<int32_t>(code.ops.size());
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
    for (size_t i = 0; i < code.ops.size(); ++i) {
        DecodedOp& d = code.ops[i];
        if (IsRelativeJump(d.handler))
            d.arg = static_cast<int32_t>(code.entryOf[static_cast<size_t>(d.arg)]) - static_cast<int32_t>(i);
        if (d.handler != kLink) d.fused = d.handler;
    }
    // Runs: an instruction and those after it in its chain. Any of them may
    // also be reached alone (a jump into the middle), which runs its own
    // entry.
    for (size_t i = 0; i + 1 < code.ops.size(); ++i) {
        const uint8_t fused = FusedRunAt(code.ops, i);
        if (fused != kSlow) code.ops[i].fused = fused;
    }
    // A pair that would swallow the start of a longer run leaves it whole:
    // its first instruction runs alone and the longer run after it.
    for (size_t i = 0; i + 1 < code.ops.size(); ++i) {
        DecodedOp& d = code.ops[i];
        if (RunLength(d.fused) == 2 && RunLength(code.ops[i + 1].fused) > 2) d.fused = d.handler;
    }
    return code;
}

}  // namespace bvm
