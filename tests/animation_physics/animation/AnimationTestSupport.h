#pragma once
// Shared pieces of the animation tests: clip and controller files built with
// tools/datakit, a stand-in model whose node transforms live in two arrays,
// and small matrix checks.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "animation_physics/animation/CASController.h"
#include "tools/datakit/animation/AnimationWriter.h"

namespace animtest {

using datakit::CasCommandSpec;
using datakit::CasOperand;
using xgl::anm::CASController;

// A keyed track whose keys decode to themselves (base 0, scale 1).
inline datakit::CanmTrackSpec Keys(std::vector<std::array<uint16_t, 3>> keys) {
    datakit::CanmTrackSpec track;
    track.kind = 1;
    track.keys = std::move(keys);
    return track;
}

// A node entry animating translation only.
inline datakit::CanmNodeSpec Moves(const std::u16string& name, uint16_t track) {
    datakit::CanmNodeSpec node;
    node.name = name;
    node.tracks[0] = track;
    return node;
}

inline CasCommandSpec Command(uint32_t op, CasOperand a1 = {}, CasOperand a2 = {}, CasOperand a3 = {},
                              CasOperand a4 = {}) {
    CasCommandSpec c;
    c.op = op;
    c.a[0] = a1;
    c.a[1] = a2;
    c.a[2] = a3;
    c.a[3] = a4;
    return c;
}

// Sample(pose, sequence, time); by default the current layer's output at its time.
inline CasCommandSpec SampleInto(int32_t sequence, CasOperand pose = datakit::CasPose(-1, -1),
                                 CasOperand time = datakit::CasLayerTime()) {
    return Command(xgl::anm::kOpSample, pose, datakit::CasInt(sequence), time);
}

// An animation that samples one sequence at the layer's time and ends with it.
inline datakit::CasAnimationSpec SequenceAnimation(const std::u16string& name, uint32_t sequence) {
    datakit::CasAnimationSpec a;
    a.name = name;
    a.update = datakit::CasCommandList{SampleInto(static_cast<int32_t>(sequence))};
    a.end = datakit::CasEndSequence(sequence);
    return a;
}

// A model's nodes by name with their local and model-space transforms, all
// identity to begin with. The arrays are sized once, so the node map's
// pointers stay valid.
class FakeModel {
public:
    explicit FakeModel(const std::vector<std::u16string>& names)
        : m_local(names.size(), tpk::mt::kIdentityMatrix), m_model(names.size(), tpk::mt::kIdentityMatrix) {
        for (size_t i = 0; i < names.size(); ++i) map[names[i]] = {&m_local[i], &m_model[i], nullptr};
    }
    tpk::mt::Matrix& Local(const std::u16string& name) { return *map.at(name).local; }
    tpk::mt::Matrix& Model(const std::u16string& name) { return *map.at(name).model; }

    CASController::NodeMap map;

private:
    std::vector<tpk::mt::Matrix> m_local;
    std::vector<tpk::mt::Matrix> m_model;
};

inline tpk::mt::Matrix Translation(float x, float y, float z) {
    tpk::mt::Matrix m = tpk::mt::kIdentityMatrix;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

inline void ExpectNear(const tpk::mt::Matrix& a, const tpk::mt::Matrix& b, float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "row " << r << " column " << c;
}

}  // namespace animtest
