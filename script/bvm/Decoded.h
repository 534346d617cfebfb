#pragma once
// The pre-decoded form of an image's code, made once when the image is set,
// so the run loop reads an operation's handler and operand without decoding
// the bytes again.
//
// Code is addressed by byte offsets and a jump may land on any byte, so every
// byte of the image has an entry: `entryOf[offset]` is the index of the
// entry for the instruction starting there. Entries are laid out in chains
// of instructions in the order they run: the next instruction's entry
// follows its predecessor's, so the run loop steps to it without a look-up.
// A chain ends where it meets a byte that already has an entry (a `kLink`
// to it, which is no step), or at the end of the image (the offset just past
// it has an entry too, run by Step, which reports it). Entries for bytes that
// are not the start of real code are decoded just the same and never reached
// by a sound program.
//
// The run loop handles the plain operations here itself; everything else
// (services, natives, cross-process calls, strings, faults) goes through
// C_Thread::Step, which decodes from the image and reports faults. An entry
// is `kSlow` whenever the bytes at its offset would fault (undefined
// operation, operand past the end, jump outside the image) or need Step.
//
// Built by C_Process::SetImage; read by the process's threads on the main
// thread. Immutable while the image is set.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bvm {

enum PlainOp : uint8_t {
    kSlow = 0,  // executed by Step
    kNop,
    kPushI,    // arg: the value
    kDup,
    kPop,
    kLoad,     // arg: variable index
    kLoadL,    // arg: offset from the frame
    kSetV,     // arg: variable index
    kStoreL,   // arg: offset from the frame
    kAddI,
    kSubI,
    kMulI,
    kAddF,     // type: the float bits of the two operands
    kSubF,
    kMulF,
    kDivF,
    kShr,
    kShl,
    kAnd,
    kOr,
    kXor,
    kNot,
    kLtI,
    kLeI,
    kEqI,
    kNeI,
    kGeI,
    kGtI,
    kCompareF,  // type: float bits; spare: the operation (OP_LT..OP_GT)
    kNegI,
    kIncI,
    kDecI,
    kNegF,
    kIncF,
    kDecF,
    kItoF,
    kFtoI,
    kJz,        // arg: the target's entry less this one's (the jump checked at load)
    kJnz,
    kJmp,
    kJeq,
    kJneq,
    kCall,
    kRet,
    kFrameAdd,  // arg: the slots
    kFrameSub,
    kLink,      // arg: the entry the chain goes on at less this one's; no step
    kPlainOpCount,
    // Runs of two to six instructions run as one in runs far from the
    // step cap (DecodedOp::fused of the first; the others' operands in the
    // entries after it).
    kLoadGG = kPlainOpCount,    // LOAD x, LOAD y
    kLoadGL,                    // LOAD x, LOADL y
    kLoadLG,                    // LOADL x, LOAD y
    kLoadLL,                    // LOADL x, LOADL y
    kLoadInc,                   // LOAD x, INC i
    kLoadDec,                   // LOAD x, DEC i
    kLoadLInc,                  // LOADL x, INC i
    kLoadLDec,                  // LOADL x, DEC i
    kDupSetV,                   // DUP, SETV x
    kDupStoreL,                 // DUP, STOREL x
    kDupAdd,                    // DUP, ADD ii
    kDupMul,                    // DUP, MUL ii
    kFrameSubStoreL,            // FRAMESUB n, STOREL x
    kAddSetV,                   // ADD ii, SETV x
    kSubSetV,                   // SUB ii, SETV x
    kAddImm,                    // PUSHI k, ADD ii
    kSubImm,                    // PUSHI k, SUB ii
    kMulImm,                    // PUSHI k, MUL ii
    kLtImm,                     // PUSHI k, LT ii
    kLeImm,                     // PUSHI k, LE ii
    kEqImm,                     // PUSHI k, EQ ii
    kNeImm,                     // PUSHI k, NE ii
    kGeImm,                     // PUSHI k, GE ii
    kGtImm,                     // PUSHI k, GT ii
    kAndImm,                    // PUSHI k, AND
    kOrImm,                     // PUSHI k, OR
    kXorImm,                    // PUSHI k, XOR
    // Compares whose result only decides a branch, each as one of three
    // signed tests of the compare's left operand n against its right t:
    // n < t (LT, GE), n > t (GT, LE) or n == t (EQ, NE). `cond` is 1 where
    // the compare's result is the test's negation (GE, LE, NE), `step` is
    // 1 where the branch is taken on the test's false (`cond` for JNZ, its
    // negation for JZ).
    kCompareBranchLess,         // LT/GE ii, JZ/JNZ
    kCompareBranchGreater,      // GT/LE ii, JZ/JNZ
    kCompareBranchEqual,        // EQ/NE ii, JZ/JNZ
    kImmCompareBranchLess,      // PUSHI k, LT/GE ii, JZ/JNZ
    kImmCompareBranchGreater,   // PUSHI k, GT/LE ii, JZ/JNZ
    kImmCompareBranchEqual,     // PUSHI k, EQ/NE ii, JZ/JNZ
    kLoadImmCompareBranchLess,  // LOAD x, PUSHI k, LT/GE ii, JZ/JNZ
    kLoadImmCompareBranchGreater,
    kLoadImmCompareBranchEqual,
    kLoadLImmCompareBranchLess,  // LOADL x, PUSHI k, LT/GE ii, JZ/JNZ
    kLoadLImmCompareBranchGreater,
    kLoadLImmCompareBranchEqual,
    // A variable stepped by one and its new value pushed (`++x`, `--x`);
    // `step` holds the step as a signed byte.
    kStepVar,                   // LOAD x, INC/DEC i, DUP, SETV x
    kStepLocal,                 // LOADL x, INC/DEC i, DUP, STOREL x
    // The same with a branch on the new value (`while (--x)`); `cond` is
    // 1 for JNZ, 0 for JZ.
    kStepVarBranch,             // LOAD x, INC/DEC i, DUP, SETV x, JZ/JNZ
    kStepLocalBranch,           // LOADL x, INC/DEC i, DUP, STOREL x, JZ/JNZ
    kFrameSubStoreLCall,        // FRAMESUB n, STOREL x, CALL
    kFrameAddLoad,              // FRAMEADD n, LOAD x
    kFrameAddLoadL,             // FRAMEADD n, LOADL x
    kSetVRet,                   // SETV x, RET
    // A variable and an immediate into a new value (`x + 1`, `n - 2`).
    kLoadAddImm,                // LOAD x, PUSHI k, ADD ii
    kLoadSubImm,                // LOAD x, PUSHI k, SUB ii
    kLoadMulImm,                // LOAD x, PUSHI k, MUL ii
    kLoadLAddImm,               // LOADL x, PUSHI k, ADD ii
    kLoadLSubImm,               // LOADL x, PUSHI k, SUB ii
    kLoadLMulImm,               // LOADL x, PUSHI k, MUL ii
    kLoadLSetV,                 // LOADL x, SETV y
    kLoadLSetVRet,              // LOADL x, SETV y, RET
    // A square added to (or taken from) a variable (`s += v * v`).
    kSquareAdd,                 // LOAD x, LOAD y, DUP, MUL ii, ADD ii, SETV z
    kSquareSub,                 // LOAD x, LOAD y, DUP, MUL ii, SUB ii, SETV z
    // A result stored and the function left (`g = g + r; return`).
    kAddSetVRet,                // ADD ii, SETV x, RET
    kSubSetVRet,                // SUB ii, SETV x, RET
    // A call with a local stepped or moved by an immediate as its argument
    // (`f(n - 1)`): `step` holds the step, or the immediate's operation is
    // the third entry's.
    kStepLocalCall,             // LOADL x, INC/DEC i, FRAMESUB n, STOREL y, CALL
    kLocalImmCall,              // LOADL x, PUSHI k, ADD/SUB ii, FRAMESUB n, STOREL y, CALL
    kHandlerCount
};

struct DecodedOp {
    uint8_t handler = kSlow;  // PlainOp of this instruction alone
    uint8_t fused = kSlow;    // this instruction and the next entry's as one, else `handler`
    uint8_t type = 0;         // the type byte of a typed operation
    uint8_t op = 0;           // the operation number
    int32_t arg = 0;          // operand, sign- or zero-extended by the operation
    uint32_t offset = 0;      // of the instruction's first byte in the image
    uint8_t length = 1;       // bytes of the instruction, operand included
    uint8_t cond = 0;         // of the fused form starting here (see the forms)
    int8_t step = 0;          // of the fused form starting here (see the forms)
    uint8_t reserved = 0;
};
static_assert(sizeof(DecodedOp) == 16);

struct DecodedCode {
    std::vector<DecodedOp> ops;
    // The entry of each image offset, the offset just past the image included.
    std::vector<uint32_t> entryOf;
    bool Empty() const { return ops.empty(); }
};

// Images above this size run on Step alone: the form takes about 20 bytes
// per image byte, and a damaged size must not decide how much is allocated.
constexpr size_t kMaxDecodedImage = size_t{4} << 20;

// Empty for an image above the limit.
DecodedCode DecodeImage(const uint8_t* image, size_t size);

}  // namespace bvm
