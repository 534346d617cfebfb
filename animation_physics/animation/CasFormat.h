#pragma once
// Layouts of the two skeletal animation files and their preparation.
//
// A clip image (magic "CANM") holds named clips of quantised keyframe tracks,
// one node entry per animated node; a controller file (magic "CAS") holds an
// embedded clip image, clip sequences, script variables, layers of
// animations with transitions, and the command lists the controller runs.
// Both are loaded whole and read in place: header offsets count from the
// start of the file (of the image, for the embedded clip block), every other
// offset from the record that holds it. Time is in frames of 1/60 s, angles
// in radians, names are zero-ended UTF-16.
//
// Prepare* checks a loaded file before anything reads it and, when it is
// stored in the other byte order, converts it in place exactly once: every
// record must lie inside the file, be 4-byte aligned (key arrays and names
// 2-byte aligned), every name must end inside the file, and no two fields may
// partly overlap. A rejected file is left exactly as it was. After a
// successful Prepare the file is read-only and may be read from any thread;
// Prepare itself runs on one thread per file.
#include <cstddef>
#include <cstdint>

#include "platform/os/Os.h"

namespace xgl::anm {

inline constexpr uint32_t kFormatVersion = 0x200;
inline constexpr uint16_t kNoTrack = 0xFFFF;

// Clip image header (32 bytes).
struct ClipFileHeader {
    uint32_t magic;  // "CANM"
    uint32_t version;
    uint32_t clipCount;
    int32_t clipTable;  // 28-byte ClipRecords
    uint32_t trackCount;
    int32_t trackTable;  // 32-byte Tracks
    uint32_t nameCount;
    int32_t nameTable;  // 4-byte entries, each an offset from itself to a name
};
static_assert(sizeof(ClipFileHeader) == 32);

inline constexpr uint32_t kClipLoops = 0x1;

struct ClipRecord {
    uint32_t flags;  // kClipLoops
    int32_t name;
    float length;       // frames
    float keyInterval;  // frames per key
    uint32_t keyCount;  // keys of the clip's keyed tracks
    uint32_t nodeCount;
    int32_t nodes;  // NodeEntry array
};
static_assert(sizeof(ClipRecord) == 28);

// Channel order of NodeEntry::track and of the channel bits.
enum Channel : uint32_t { kTranslation = 0, kRotation = 1, kScale = 2 };
inline constexpr uint8_t kChannelTranslation = 0x1;
inline constexpr uint8_t kChannelRotation = 0x2;
inline constexpr uint8_t kChannelScale = 0x4;

struct NodeEntry {
    uint16_t name;      // index into the name table
    uint16_t track[3];  // translation, rotation, scale; kNoTrack when not animated
};
static_assert(sizeof(NodeEntry) == 8);

inline constexpr uint16_t kTrackConstant = 0;
inline constexpr uint16_t kTrackKeyed = 1;

struct Track {
    uint16_t kind;  // kTrackKeyed: keys; any other kind: the base is the value
    uint16_t keyCount;
    float base[3];
    float scale[3];
    int32_t keys;  // keyCount keys of three u16; decoded = key x scale + base
};
static_assert(sizeof(Track) == 32);

// Controller file header (48 bytes).
struct CasHeader {
    uint32_t magic;  // "CAS\0"
    uint32_t version;
    int32_t clipImage;  // embedded clip image
    uint32_t sequenceCount;
    int32_t sequenceTable;
    uint32_t variableCount;
    int32_t variableTable;
    uint32_t layerCount;
    int32_t layerTable;
    uint32_t boundNodeCount;
    int32_t boundNodeTable;  // entries as the clip image's name table
    int32_t globalCommands;  // CommandList; 0 none
};
static_assert(sizeof(CasHeader) == 48);

struct SequenceRecord {
    int32_t name;
    uint32_t clipCount;
    int32_t clips;  // u32 indices into the clip table
};
static_assert(sizeof(SequenceRecord) == 12);

enum VariableKind : uint32_t { kVariableFloat = 0, kVariableInt = 1, kVariableMatrix = 2 };

struct VariableRecord {
    int32_t name;
    uint32_t kind;
    uint32_t reserved;
    float initialFloat;
    int32_t initialInt;
};
static_assert(sizeof(VariableRecord) == 20);

struct LayerRecord {
    int32_t name;
    uint32_t animationCount;
    int32_t animations;  // AnimationRecords
};
static_assert(sizeof(LayerRecord) == 12);

// {kind, value}. Int operands: kind 0 immediate, 1 int variable. Float
// operands: 0 immediate, 1 float variable, 2 the current layer's time. Pose
// operands: {layer (-1 current), pose (-1 output, 0-3 work poses)}. End
// operands: 0 none, 1 end frame (f32), 2 a sequence whose length is the end.
struct Operand {
    uint32_t kind;
    uint32_t value;
};
static_assert(sizeof(Operand) == 8);

inline constexpr uint32_t kOperandImmediate = 0;
inline constexpr uint32_t kOperandVariable = 1;
inline constexpr uint32_t kOperandLayerTime = 2;
inline constexpr uint32_t kEndNone = 0;
inline constexpr uint32_t kEndFrame = 1;
inline constexpr uint32_t kEndSequence = 2;

struct AnimationRecord {
    int32_t name;
    int32_t defaultTransition;  // TransitionRecord; 0 none
    uint32_t transitionCount;
    int32_t transitions;
    int32_t startCommands;   // CommandList, 0 none: runs when the animation starts
    int32_t updateCommands;  // builds the layer's pose at every evaluation
    int32_t clipCommands;    // runs on request after the pose is written
    Operand end;
};
static_assert(sizeof(AnimationRecord) == 36);

inline constexpr uint32_t kStartAtFrame = 0;
inline constexpr uint32_t kStartAtSequenceClip = 1;

struct TransitionRecord {
    int32_t source;    // animation being left
    float fadeLength;  // frames; 0 no cross-fade
    int32_t commands;  // CommandList; 0 none
    Operand end;       // kind 0: the animation's own end applies
    uint32_t startKind;
    uint32_t startValue;  // f32 frame (kind 0) or sequence index (kind 1)
    uint32_t startClips;  // kind 1: the start is the length of the first N clips
};
static_assert(sizeof(TransitionRecord) == 32);

struct CommandList {
    uint32_t count;
    int32_t commands;  // Commands, from the list
};
static_assert(sizeof(CommandList) == 8);

struct Command {
    uint32_t op;
    Operand a[4];
};
static_assert(sizeof(Command) == 36);

// Operation codes.
enum Op : uint32_t {
    kOpSample = 0,
    kOpSampleNormalized = 1,
    kOpRotateAdd = 2,
    kOpRotateSubtract = 3,
    kOpPoseAdd = 4,
    kOpPoseSubtract = 5,
    kOpBlendRotation = 6,
    kOpBlend = 7,
    kOpSetFloat = 8,
    kOpAddFloat = 9,
    kOpSubFloat = 10,
    kOpDivFloat = 11,
    kOpMulFloat = 12,
    kOpMulAddFloat = 13,
    kOpLerpFloat = 14,
    kOpFprint = 15,
    kOpSetInt = 16,
    kOpAddInt = 17,
    kOpSubInt = 18,
    kOpDivInt = 19,
    kOpMulInt = 20,
    kOpIprint = 21,
    kOpAim = 22,
    kOpTwoBoneIk = 23,
    kOpRunClipCommands = 24,
    kOpUserCommand = 25,
    kOpReserved26 = 26,
};

// What an operand slot holds, by operation code.
enum class OperandClass : uint8_t { None, Int, Float, Pose, Raw };
OperandClass GetOperandClass(uint32_t op, int slot);

// Checks a clip image of `size` bytes (see above) and converts it to host
// order when stored in the other one. False, with a trace line naming the
// fault and the image untouched, when it is not a clip image of this version
// or breaks a rule. A prepared image is seen as native and passes again.
bool PrepareClipImage(void* image, size_t size);
// The same for a controller file together with its embedded clip image
// (each part in the byte order its own header tells), so that no byte is
// claimed by both parts unless both read it as the same field. A prepared
// controller file's image reads native and passes PrepareClipImage again.
bool PrepareControllerFile(void* file, size_t size);

// Held by every in-place conversion of animation data (clip images,
// controller files, bundles and event parameter blobs): files shared by
// several models are converted once even when models are created on several
// threads, and nobody reads a file while another thread converts it.
pal::os::CriticalSection& PreparationLock();

// The embedded clip image of a prepared controller file and its size (to the
// end of the file); null when the offset lies outside the file.
uint8_t* ControllerClipImage(void* file, size_t size, size_t* imageSize);

// Reading helpers for prepared files: the record at a relative offset.
template <typename T>
inline const T* At(const void* record, int32_t offset) {
    return reinterpret_cast<const T*>(static_cast<const uint8_t*>(record) + offset);
}
inline const char16_t* NameAt(const void* record, int32_t offset) { return At<char16_t>(record, offset); }
// Name i of a name table whose entries count from themselves.
inline const char16_t* TableName(const void* file, int32_t table, uint32_t index) {
    const auto* entry = At<int32_t>(file, table) + index;
    return NameAt(entry, *entry);
}
// Compares two zero-ended UTF-16 names unit by unit.
bool NamesEqual(const char16_t* a, const char16_t* b);

}  // namespace xgl::anm
