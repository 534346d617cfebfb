// Initialises a controller from arbitrary bytes as a controller file (with
// its embedded clip image) and, when they pass, plays every animation of
// every layer, advances, evaluates every layer and runs the clip commands
// with every callback set, so that any read outside the input, any bad
// index and any endless recursion shows up. With VEXARA_FUZZ_SEED_DIR set,
// the first input writes a valid controller file there as a corpus entry.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "animation_physics/animation/CASController.h"
#include "fuzz/animation/FuzzSeed.h"
#include "tools/datakit/animation/AnimationWriter.h"

namespace {

namespace anm = xgl::anm;
using anm::CASController;

struct Owner : CASController::PostProcedureCallback, CASController::UserCallback {
    void OnAim(const CASController::NodeMapEntry*, const CASController::NodeMapEntry*,
               const CASController::NodeMapEntry*) override {
        ++calls;
    }
    void OnTwoBoneIk(const CASController::NodeMapEntry*, const CASController::NodeMapEntry*,
                     const CASController::NodeMapEntry*) override {
        ++calls;
    }
    void OnUserCommand(int32_t value) override { calls += value & 1; }
    int64_t calls = 0;
};

datakit::CasCommandSpec Op(uint32_t op, datakit::CasOperand a1 = {}, datakit::CasOperand a2 = {},
                           datakit::CasOperand a3 = {}, datakit::CasOperand a4 = {}) {
    return {op, {a1, a2, a3, a4}};
}

void WriteSeed() {
    if (!fuzzseed::Wanted()) return;
    using namespace datakit;
    CasSpec spec;
    spec.clips.tracks = {KeyedTrack({{0, 0, 0}, {1, 2, 3}, {4, 5, 6}}), ConstantTrack(0, 0.5f, 0)};
    CanmClipSpec clip;
    clip.name = u"walk";
    clip.flags = 1;
    clip.length = 20;
    clip.keyInterval = 10;
    clip.keyCount = 3;
    clip.nodes = {{u"Root", {0, 1, kCanmNoTrack}}, {u"Arm", {kCanmNoTrack, 1, 1}}};
    spec.clips.clips = {clip};
    spec.sequences = {{u"walk", {0, 0}}};
    spec.variables = {{u"w", 0, 0.5f, 0}, {u"n", 1, 0, 3}, {u"target", 2, 0, 0}};
    spec.boundNodes = {u"Root", u"Arm", u"Hand"};
    CasAnimationSpec a;
    a.name = u"walk";
    a.update = CasCommandList{Op(anm::kOpSample, CasPose(-1, 0), CasInt(0), CasLayerTime()),
                              Op(anm::kOpSampleNormalized, CasPose(-1, 1), CasVariable(1), CasVariable(0)),
                              Op(anm::kOpBlend, CasPose(-1, -1), CasPose(-1, 0), CasPose(-1, 1), CasVariable(0)),
                              Op(anm::kOpAim, CasInt(0), CasInt(1), CasInt(2)),
                              Op(anm::kOpTwoBoneIk, CasVariable(0), CasVariable(1), CasVariable(2), CasInt(2))};
    a.clip = CasCommandList{Op(anm::kOpUserCommand, CasVariable(1)), Op(anm::kOpRunClipCommands, CasRaw(1))};
    a.end = CasEndSequence(0);
    CasAnimationSpec b = a;
    b.name = u"upper";
    b.update = CasCommandList{Op(anm::kOpPoseAdd, CasPose(-1, -1), CasPose(0, -1), CasPose(-1, 2)),
                              Op(anm::kOpDivInt, CasInt(1), CasVariable(1), CasInt(0))};
    CasTransitionSpec t;
    t.fadeLength = 4;
    t.startKind = 1;
    b.transitions = {t};
    spec.layers = {{u"base", {a}}, {u"upper", {b, a}}};
    spec.global = CasCommandList{Op(anm::kOpMulAddFloat, CasInt(0), CasVariable(0), CasFloat(0.5f), CasFloat(0.25f))};
    spec.endian = Endian::Big;
    const std::vector<uint8_t> bytes = WriteCas(spec);
    fuzzseed::Write("controller.cas", bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool seeded = (WriteSeed(), true);
    (void)seeded;
    std::vector<uint32_t> storage = fuzzseed::AlignedCopy(data, size);

    tpk::mt::Matrix local[3] = {tpk::mt::kIdentityMatrix, tpk::mt::kIdentityMatrix, tpk::mt::kIdentityMatrix};
    tpk::mt::Matrix model[3] = {tpk::mt::kIdentityMatrix, tpk::mt::kIdentityMatrix, tpk::mt::kIdentityMatrix};
    model[1].m[3][1] = 1.0f;
    model[2].m[3][0] = 1.0f;
    CASController::NodeMap nodes;
    nodes[u"Root"] = {&local[0], &model[0], nullptr};
    nodes[u"Arm"] = {&local[1], &model[1], nullptr};
    nodes[u"Hand"] = {&local[2], &model[2], nullptr};
    Owner owner;
    CASController c;
    if (!c.Initialize(storage.data(), size, nodes)) return 0;
    c.postProcedure = &owner;
    c.userCallback = &owner;
    for (uint32_t v = 0; v < c.GetVariableCount(); ++v) {
        c.GetVariable(static_cast<int32_t>(v))->matrixSet = 1;
        c.GetVariable(static_cast<int32_t>(v))->matrix.m[3][2] = 5.0f;
    }
    c.SetMotionNode(0, u"Root");
    for (uint32_t l = 0; l < c.GetLayerCount() && l < 16; ++l) {
        const int32_t layer = static_cast<int32_t>(l);
        const uint32_t animations = c.GetLayer(layer)->record->animationCount;
        for (uint32_t a = 0; a < animations && a < 8; ++a) {
            c.PlayIndex(layer, static_cast<int32_t>(a), CASController::kPlayRestart);
            c.GetAnimationLength(layer, static_cast<int32_t>(a));
            c.Update(3.5f);
            c.ComputePose(layer);
            c.RunClipCommands(layer);
            c.IsFinished(layer);
        }
        c.CapturePose(layer);
        c.Update(100.0f);
        c.ComputePose(layer);
    }
    return 0;
}
