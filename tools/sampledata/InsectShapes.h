#pragma once
// What the sample insects' files share: a node tree given as a table
// (names, parents, rest offsets), the model nodes made from it with the
// whole body's bounds on one node, a capsule ragdoll whose capsules lie on
// the drawn segments with its binding to the nodes, and the controller's
// one-sequence animations. Pure functions; any thread.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace sampledata {

struct InsectNodeSpec {
    const char16_t* name;
    int32_t parent;
    float local[3];  // translation from the parent
};

// One ragdoll body a segment: a capsule along z between `from` and `to`
// (in its node's space), the parent body's index (-1 for the root).
struct InsectBoneSpec {
    const char* body;
    int32_t node;
    float from, to;
    float radius;
    int32_t parent;
};

// The rest place of a node in the model's space (no node turns at rest).
std::array<float, 3> InsectRestPlace(std::span<const InsectNodeSpec> nodes, int32_t node);
datakit::TpoNode InsectFloats(std::initializer_list<float> values);
// The model's nodes and names from the table; node `boundsNode` carries the
// whole body's box (half extents and centre in its space).
void InsectModelNodes(datakit::MdbSpec& spec, std::span<const InsectNodeSpec> nodes, int32_t boundsNode,
                      const float (&halfExtents)[3], const float (&centre)[3]);
// A model of boxes on a node tree (nodes and bounds as InsectModelNodes
// makes them), one lit material a colour; each box {node, half, centre,
// colour index}.
struct NodeBox {
    int32_t node;
    float half[3];
    float centre[3];
    int32_t colour;
};
std::vector<uint8_t> NodeBoxModel(std::span<const InsectNodeSpec> nodes, const float (&bounds)[3],
                                  const float (&centre)[3], std::initializer_list<std::array<float, 4>> colours,
                                  const std::vector<NodeBox>& boxes);
// The same model's spec before it is written (an owner may change a
// material's template first).
datakit::MdbSpec NodeBoxModelSpec(std::span<const InsectNodeSpec> nodes, const float (&bounds)[3],
                                  const float (&centre)[3], std::initializer_list<std::array<float, 4>> colours,
                                  const std::vector<NodeBox>& boxes);
std::vector<uint8_t> InsectRagdoll(std::span<const InsectNodeSpec> nodes, std::span<const InsectBoneSpec> bones,
                                   float mass);
// Each body at the middle of its capsule in its node's space; each node
// back from its body.
std::vector<uint8_t> InsectRagdollBinding(std::span<const InsectNodeSpec> nodes,
                                          std::span<const InsectBoneSpec> bones);
// A clip's frame: `keys` evenly spaced keys over `length` frames, looping
// when asked; no nodes yet.
datakit::CanmClipSpec InsectClip(const char16_t* name, float length, bool loops, uint32_t keys);
// Adds a keyed track to the image, sampled at the clip's keys from `value`
// (p runs from 0 at the first key to 1 at the last); returns its index.
uint16_t InsectTrack(datakit::CanmSpec& image, const datakit::CanmClipSpec& clip,
                     const std::function<std::array<float, 3>(float)>& value);
// The swing sign of leg `leg` of legs hung left, right, left, ... from
// front to back: the legs of alternate groups swing against each other
// (a left leg with the right leg behind it, and so on), and a right leg's
// forward swing is the opposite turn.
float InsectLegSign(int32_t leg);
// The insect base's keys of a kind whose files are "app:/object/<kind>.rab"
// (model "<kind>.mdb"), ".cas" and ".hkt": walking speed 0.15 times
// `speedScale`, type 0, stagger drain 10, the model with its event bundle,
// the clinging sphere (lift, probe reach), the ragdoll with its binding and
// the dead body's thud `fallSound` on the ground.
void AddInsectBaseKeys(datakit::TpoWriter& writer, const std::u16string& kind, float speedScale,
                       std::initializer_list<float> clinging, const std::vector<uint8_t>& bundle,
                       std::span<const InsectNodeSpec> nodes, std::span<const InsectBoneSpec> bones,
                       const char16_t* fallSound);
// An animation that samples one sequence at the layer's time and ends with it.
datakit::CasAnimationSpec InsectSequence(const std::u16string& name, uint32_t sequence);
// The end of an insect's controller after its main layer: the reaction layer
// "random_reaction" whose one animation "twitch" plays sequence `twitch`,
// the variables (the four the insect base writes, then `extra`, then the
// walking and turning clip speeds) and the written controller file.
std::vector<uint8_t> InsectControllerEnd(datakit::CasSpec& spec, uint32_t twitch,
                                         std::initializer_list<const char16_t*> extra);

}  // namespace sampledata
