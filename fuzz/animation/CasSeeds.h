#pragma once
// The starting corpus of the controller-file target, written by fuzz_seeds
// with the data kit: controllers in both byte orders whose embedded clip
// image is walked and converted with the controller, one whose image is
// stored in the other order than its controller, and one whose layers build
// on each other's outputs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "animation_physics/animation/CasFormat.h"
#include "tools/datakit/animation/AnimationWriter.h"

namespace fuzzseed {

inline datakit::CasCommandSpec CasOp(uint32_t op, datakit::CasOperand a1 = {}, datakit::CasOperand a2 = {},
                                     datakit::CasOperand a3 = {}, datakit::CasOperand a4 = {}) {
    return {op, {a1, a2, a3, a4}};
}

// Keyed and constant tracks, a looping clip of two nodes, every operand
// class, a cross-fading transition, clip commands, matrix variables and the
// global list; its bound nodes are those the target's model has.
inline datakit::CasSpec RichController(datakit::Endian endian) {
    using namespace datakit;
    namespace anm = xgl::anm;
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
    a.update = CasCommandList{CasOp(anm::kOpSample, CasPose(-1, 0), CasInt(0), CasLayerTime()),
                              CasOp(anm::kOpSampleNormalized, CasPose(-1, 1), CasVariable(1), CasVariable(0)),
                              CasOp(anm::kOpBlend, CasPose(-1, -1), CasPose(-1, 0), CasPose(-1, 1), CasVariable(0)),
                              CasOp(anm::kOpAim, CasInt(0), CasInt(1), CasInt(2)),
                              CasOp(anm::kOpTwoBoneIk, CasVariable(0), CasVariable(1), CasVariable(2), CasInt(2))};
    a.clip = CasCommandList{CasOp(anm::kOpUserCommand, CasVariable(1)), CasOp(anm::kOpRunClipCommands, CasRaw(1))};
    a.end = CasEndSequence(0);
    CasAnimationSpec b = a;
    b.name = u"upper";
    b.update = CasCommandList{CasOp(anm::kOpPoseAdd, CasPose(-1, -1), CasPose(0, -1), CasPose(-1, 2)),
                              CasOp(anm::kOpDivInt, CasInt(1), CasVariable(1), CasInt(0))};
    CasTransitionSpec t;
    t.fadeLength = 4;
    t.startKind = 1;
    b.transitions = {t};
    spec.layers = {{u"base", {a}}, {u"upper", {b, a}}};
    spec.global =
        CasCommandList{CasOp(anm::kOpMulAddFloat, CasInt(0), CasVariable(0), CasFloat(0.5f), CasFloat(0.25f))};
    spec.endian = endian;
    return spec;
}

// Eight layers, each adding the next one's output to itself twice; the last
// one samples the clip.
inline datakit::CasSpec ChainController(datakit::Endian endian) {
    using namespace datakit;
    namespace anm = xgl::anm;
    CasSpec spec = RichController(endian);
    spec.layers.clear();
    constexpr int32_t kLayers = 8;
    for (int32_t l = 0; l < kLayers; ++l) {
        CasAnimationSpec a;
        a.name = u"chain";
        if (l + 1 == kLayers) {
            a.update = CasCommandList{CasOp(anm::kOpSample, CasPose(-1, -1), CasInt(0), CasLayerTime())};
        } else {
            a.update = CasCommandList{
                CasOp(anm::kOpPoseAdd, CasPose(-1, -1), CasPose(l + 1, -1), CasPose(l + 1, -1))};
            a.clip = CasCommandList{CasOp(anm::kOpRunClipCommands, CasRaw(static_cast<uint32_t>(l + 1))),
                                    CasOp(anm::kOpRunClipCommands, CasRaw(static_cast<uint32_t>(l + 1)))};
        }
        spec.layers.push_back({u"layer", {a}});
    }
    return spec;
}

inline std::vector<std::pair<std::string, std::vector<uint8_t>>> CasSeedFiles() {
    using datakit::Endian;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    files.emplace_back("big.cas", datakit::WriteCas(RichController(Endian::Big)));
    files.emplace_back("little.cas", datakit::WriteCas(RichController(Endian::Little)));
    files.emplace_back("chain_big.cas", datakit::WriteCas(ChainController(Endian::Big)));
    // The controller part of the little-endian twin before the big-endian
    // file's image: both orders share one layout.
    std::vector<uint8_t> mixed = files[0].second;
    const std::vector<uint8_t>& little = files[1].second;
    const size_t image = static_cast<size_t>(little[8]) | static_cast<size_t>(little[9]) << 8 |
                         static_cast<size_t>(little[10]) << 16 | static_cast<size_t>(little[11]) << 24;
    if (mixed.size() == little.size() && image <= mixed.size()) {
        std::copy(little.begin(), little.begin() + static_cast<std::ptrdiff_t>(image), mixed.begin());
        files.emplace_back("mixed.cas", std::move(mixed));
    }
    return files;
}

}  // namespace fuzzseed
