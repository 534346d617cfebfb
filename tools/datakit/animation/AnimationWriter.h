#pragma once
// Writers of the skeletal animation files: clip images ("CANM"), controller
// files ("CAS", with an embedded clip image) and "MAB" bundles carrying an
// animation-event section. Either byte order; names are pooled, so records
// with equal names share one string. Reserved words and start values that
// a transition's start kind does not use are written as 0; operands are
// written as given (a reader converts an operand's value only for the kinds
// that have one). Stateless value types; any thread. Used by tests, benchmarks, fuzz seeds
// and the sample data.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datakit/common/ByteWriter.h"

namespace datakit {

inline constexpr uint16_t kCanmNoTrack = 0xFFFF;

struct CanmTrackSpec {
    uint16_t kind = 0;  // 0 constant, 1 keyed
    float base[3] = {};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    std::vector<std::array<uint16_t, 3>> keys;
};

struct CanmNodeSpec {
    std::u16string name;
    uint16_t tracks[3] = {kCanmNoTrack, kCanmNoTrack, kCanmNoTrack};  // translation, rotation, scale
};
// A clip's node entry with its translation and rotation tracks (indices in
// the image's track pool, kCanmNoTrack for none) and no scale track.
inline CanmNodeSpec CanmNode(const char16_t* name, uint16_t translation, uint16_t rotation) {
    CanmNodeSpec n;
    n.name = name;
    n.tracks[0] = translation;
    n.tracks[1] = rotation;
    return n;
}

struct CanmClipSpec {
    std::u16string name;
    uint32_t flags = 0;  // bit 0: loops
    float length = 0.0f;
    float keyInterval = 1.0f;
    uint32_t keyCount = 0;
    std::vector<CanmNodeSpec> nodes;
};

struct CanmSpec {
    std::vector<CanmClipSpec> clips;
    std::vector<CanmTrackSpec> tracks;
    Endian endian = Endian::Little;
};

std::vector<uint8_t> WriteCanm(const CanmSpec& spec);

// A track whose value is (x, y, z) at every time.
CanmTrackSpec ConstantTrack(float x, float y, float z);
// A keyed track through the given values, quantised per component over its
// range: base = minimum, scale = range / 65535 (1 for a flat component).
CanmTrackSpec KeyedTrack(const std::vector<std::array<float, 3>>& values);

struct CasOperand {
    uint32_t kind = 0;
    uint32_t value = 0;
};
CasOperand CasInt(int32_t value);
CasOperand CasFloat(float value);
CasOperand CasVariable(uint32_t index);
CasOperand CasLayerTime();
// Layer -1: the current layer; pose -1: the output pose, 0-3 work poses.
CasOperand CasPose(int32_t layer, int32_t pose);
CasOperand CasRaw(uint32_t value);
CasOperand CasEndFrame(float frame);
CasOperand CasEndSequence(uint32_t sequence);

struct CasCommandSpec {
    uint32_t op = 0;
    CasOperand a[4];
};
using CasCommandList = std::vector<CasCommandSpec>;

struct CasTransitionSpec {
    int32_t source = 0;
    float fadeLength = 0.0f;
    std::optional<CasCommandList> commands;
    CasOperand end;  // kind 0: the animation's own end
    uint32_t startKind = 0;
    float startFrame = 0.0f;     // start kind 0
    uint32_t startSequence = 0;  // start kind 1
    uint32_t startClips = 0;     // start kind 1
};

struct CasAnimationSpec {
    std::u16string name;
    std::optional<CasTransitionSpec> defaultTransition = CasTransitionSpec{};
    std::vector<CasTransitionSpec> transitions;
    std::optional<CasCommandList> start, update, clip;
    CasOperand end;
};

struct CasLayerSpec {
    std::u16string name;
    std::vector<CasAnimationSpec> animations;
};

struct CasVariableSpec {
    std::u16string name;
    uint32_t kind = 0;  // 0 float, 1 int, 2 matrix
    float initialFloat = 0.0f;
    int32_t initialInt = 0;
};

struct CasSequenceSpec {
    std::u16string name;
    std::vector<uint32_t> clips;
};

struct CasSpec {
    CanmSpec clips;  // its byte order follows the controller's
    std::vector<CasSequenceSpec> sequences;
    std::vector<CasVariableSpec> variables;
    std::vector<CasLayerSpec> layers;
    std::vector<std::u16string> boundNodes;
    std::optional<CasCommandList> global;
    Endian endian = Endian::Little;
};

std::vector<uint8_t> WriteCas(const CasSpec& spec);

// A controller of one layer with one animation that samples one clip: the
// node moved through the positions, evenly spaced over `length` frames. A
// looping clip plays on for good; one that does not ends the animation with
// its sequence.
CasSpec NodeMoveController(const std::u16string& layer, const std::u16string& animation, const std::u16string& node,
                           float length, const std::vector<std::array<float, 3>>& positions, bool loops);

struct AnimationEventSpec {
    std::u16string name;
    float frame = 0.0f;
    std::vector<uint8_t> parameters;  // a parameter blob (TpoWriter); empty: none
};

struct AnimationEventListSpec {
    std::u16string clip;
    std::vector<AnimationEventSpec> events;  // ascending frames
};

// A named point on a model node: kind 2 turns it by its rotation (X, Y, Z
// radians), the other kinds only move it.
struct MabLocatorSpec {
    std::u16string name;
    std::u16string node;
    uint32_t kind = 0;
    float translation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float rotation[3] = {};
    uint32_t group = 0;  // the bundle group that lists it (a damage volume's is 3)
};

// What a locator may carry besides its place: the strike radius (a plain
// value for kinds 0, 3 and 4) and a parameter blob (TpoWriter; empty: none).
struct MabLocatorExtraSpec {
    float radius = 0.0f;
    std::vector<uint8_t> params;
};

// A model bundle: the locators as the items of their groups (none: no groups),
// their translations and rotations in the four-float block, extras[i] (when
// given) for locator i; the event lists as the chain table; names and
// parameter blobs after the bundle's tables.
std::vector<uint8_t> WriteAnimationEventBundle(const std::vector<AnimationEventListSpec>& lists,
                                               Endian endian = Endian::Little,
                                               const std::vector<MabLocatorSpec>& locators = {},
                                               const std::vector<MabLocatorExtraSpec>& extras = {});

}  // namespace datakit
