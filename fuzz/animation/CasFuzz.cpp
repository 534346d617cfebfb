// Initialises a controller from arbitrary bytes as a controller file (with
// its embedded clip image) and, when they pass, plays every animation of
// every layer, advances, evaluates every layer and runs the clip commands
// with every callback set, so that any read outside the input, any bad
// index and any endless recursion shows up. Its starting corpus is written
// by fuzz_seeds (CasSeeds.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "animation_physics/animation/CASController.h"
#include "fuzz/animation/FuzzSeed.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
