#pragma once
// The pre-decoded form of an image's code: one entry per byte offset of the
// image, made once when the image is set, so the run loop reads an
// operation's handler, length and operand without decoding the bytes again.
// Code is addressed by byte offsets (jumps and returns may land on any
// byte), hence an entry per byte; entries for bytes that are not the start
// of real code are decoded just the same and never reached by a sound
// program.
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
    kJz,        // arg: the target's image offset, checked at load
    kJnz,
    kJmp,
    kJeq,
    kJneq,
    kCall,
    kRet,
    kFrameAdd,  // arg: the slots
    kFrameSub,
    kPlainOpCount
};

struct DecodedOp {
    uint8_t handler = kSlow;  // PlainOp
    uint8_t length = 1;       // bytes of the instruction, operand included
    uint8_t type = 0;         // the type byte of a typed operation
    uint8_t spare = 0;
    int32_t arg = 0;          // operand, sign- or zero-extended by the operation
};
static_assert(sizeof(DecodedOp) == 8);

// Images above this size run on Step alone: the table is 8 bytes per image
// byte, and a damaged size must not decide how much is allocated.
constexpr size_t kMaxDecodedImage = size_t{16} << 20;

// One entry per byte of the image and a kSlow one for the offset just past
// its end; empty for an image above the limit.
std::vector<DecodedOp> DecodeImage(const uint8_t* image, size_t size);

}  // namespace bvm
