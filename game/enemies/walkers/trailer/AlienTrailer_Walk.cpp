// AlienTrailer: the clips, the walk machine and the foot IK.
#include <algorithm>
#include <cmath>

#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "game/enemies/walkers/WalkerBody.h"
#include "game/enemies/walkers/trailer/AlienTrailer.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

// Turns names into the indices the walk machine plays later. It returns early without a controller
// or the main layer, so PlayMain and MainEnded test for both again themselves.
void AlienTrailer::LookupClips() {
    xgl::anm::CASController& controller = model.Controller();
    if (!controller.IsInitialized()) {
        tpk::DebugPrint("AlienTrailer::LookupClips( no controller )\n");
        return;
    }
    mainLayer = controller.FindLayer(u"main");
    if (mainLayer < 0) {
        tpk::DebugPrint("AlienTrailer::LookupClips( no layer main )\n");
        return;
    }
    standClip = controller.GetAnimationIndex(mainLayer, u"stand", false);
    for (int32_t i = 0; i < kClipCount; ++i) clips[i] = controller.GetAnimationIndex(mainLayer, kClipNames[i], true);
}

// Fills feet from the document's foot list: element 0 of an entry names the node, element 1 the
// controller variable that will take the foot's matrix. The height offsets are read off the nodes'
// world matrices, so the model must already be placed at the body's position.
void AlienTrailer::SetupFeet(const tpk::TpoDocument& document) {
    const tpk::TpoValue* info = document.FindValue(kKeyFootIk);
    // A walker stands on a handful of feet; a longer list is a broken file.
    const int32_t count = info ? std::min(info->GetArrayCount(), 16) : 0;
    xgl::anm::CASController& controller = model.Controller();
    tpm::ModelGpuData& nodes = model.Nodes();
    const float height = GetPosition().y;
    for (int32_t i = 0; i < count; ++i) {
        const tpk::TpoValue* element = info->GetElement(i);
        const tpk::TpoValue* nodeValue = element ? element->GetElement(0) : nullptr;
        const tpk::TpoValue* entryValue = element ? element->GetElement(1) : nullptr;
        const char16_t* nodeName = nodeValue ? nodeValue->GetString(u"") : u"";
        const char16_t* entryName = entryValue ? entryValue->GetString(u"") : u"";
        FootIk& foot = feet.emplace_back();
        foot.node = nodeName && *nodeName ? nodes.FindNodeIndex(nodeName) : -1;
        foot.entry = controller.IsInitialized() && entryName && *entryName ? controller.FindVariable(entryName) : -1;
        if (foot.node < 0 || foot.entry < 0) {
            // The foot keeps its place in the list but is left to its clips.
            tpk::DebugPrint(u"AlienTrailer::SetupFeet( foot skipped : %ls %ls)\n", nodeName ? nodeName : u"",
                            entryName ? entryName : u"");
            foot.node = foot.entry = -1;
            continue;
        }
        // How far the node sits above the body's origin at setup: a node at 12.5 over a body at 10
        // gives 2.5. UpdateFootIk uses it as the node's height above the ground it stands on.
        foot.heightOffset = nodes.nodes[static_cast<size_t>(foot.node)].world.m[3][1] - height;
        foot.phantom = walkers::MakeFootPhantom(GetPosition(), kFootRayFilter);
    }
    // The body's track, then the collapse's.
    const tpk::TpoValue* tracks = document.FindValue(kKeyMaterialAnimation);
    const int32_t kinds[2] = {0, 2};
    for (int32_t i = 0; i < 2; ++i)
        materialTracks[i] = AddMaterialTrack(materials, tracks ? tracks->GetElement(i) : nullptr, kinds[i]);
    if (tpm::MaterialAnimation::Track* track = materials.GetTrack(materialTracks[0])) track->state.time = 0.0f;
}

int32_t AlienTrailer::CurrentMainClip() const {
    const xgl::anm::CASController::Layer* layer = const_cast<AnimationModel&>(model).Controller().GetLayer(mainLayer);
    return layer ? layer->animation : -1;
}

void AlienTrailer::PlayMain(int32_t index, float speed, bool forced) {
    xgl::anm::CASController& controller = model.Controller();
    if (!controller.IsInitialized() || mainLayer < 0) return;
    if (index < 0) {
        // A clip the file lacks: the layer plays nothing, which the states
        // take as a clip that has ended.
        controller.StopLayer(mainLayer);
        return;
    }
    controller.PlayIndex(mainLayer, index, forced ? xgl::anm::CASController::kPlayRestart : 0);
    if (xgl::anm::CASController::Layer* layer = controller.GetLayer(mainLayer)) layer->speed = speed;
}

// Also true without a controller or main layer, so a walker that can play nothing passes through
// its clip-timed states instead of waiting for an end that never comes.
bool AlienTrailer::MainEnded() const {
    xgl::anm::CASController& controller = const_cast<AnimationModel&>(model).Controller();
    return !controller.IsInitialized() || mainLayer < 0 || controller.IsFinished(mainLayer);
}

int32_t AlienTrailer::DirectionOf(const Vector& move) {
    // kWalkInput is held against the squared length: a limit of 0.25, say, would ask for an input
    // of length 0.5.
    if (move.x * move.x + move.y * move.y + move.z * move.z < kWalkInput) return kNoDirection;
    if (std::fabs(move.x) > std::fabs(move.y)) return move.x > 0.0f ? kLeft : kRight;
    return move.z >= 0.0f ? kForward : kBack;
}

// Relies on start, loop and stop of a direction lying next to one another in the clip table, so
// reordering those indices breaks the lookup. For kNoDirection only the direction is filled in.
AlienTrailer::WalkSet AlienTrailer::SetOf(int32_t direction) const {
    WalkSet set;
    set.direction = direction;
    int32_t first = -1;
    switch (direction) {
        case kLeft: first = kWalkLStart; break;
        case kRight: first = kWalkRStart; break;
        case kForward: first = kWalkFStart; break;
        case kBack: first = kWalkBStart; break;
        default: return set;
    }
    set.start = clips[first];
    set.loop = clips[first + 1];
    set.stop = clips[first + 2];
    return set;
}

// The three stages of a walk share one code, as do the three of high power. A state not tested
// here reports kCodeOther.
int32_t AlienTrailer::WalkStateCode() const {
    if (IsWalkState(&AlienTrailer::State_Stand)) return kCodeStand;
    if (IsWalkState(&AlienTrailer::State_WalkStart) || IsWalkState(&AlienTrailer::State_Walk) ||
        IsWalkState(&AlienTrailer::State_WalkStop))
        return kCodeWalk;
    if (IsWalkState(&AlienTrailer::State_Turn)) return kCodeTurn;
    if (IsWalkState(&AlienTrailer::State_HighPowerStart) || IsWalkState(&AlienTrailer::State_HighPower) ||
        IsWalkState(&AlienTrailer::State_HighPowerEnd))
        return kCodeHighPower;
    return kCodeOther;
}

// ---- Walk machine ----

void AlienTrailer::State_Stand(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayMain(standClip, 1.0f);
        return;
    }
    if (phase != 1) return;
    // Each change enters its state at once; the last one stays.
    const int32_t direction = DirectionOf(input.move);
    walkSet.direction = direction;
    if (direction != kNoDirection) {
        // The set has to be filled before the change, because State_WalkStart plays walkSet.start
        // as soon as it is entered.
        walkSet = SetOf(direction);
        ChangeWalk(&AlienTrailer::State_WalkStart);
    }
    if (std::fabs(input.turn) > kTurnStart) {
        // A turn borrows the walk set and puts its clip in start. If a walk was begun a moment ago
        // in this same call, its clips are overwritten here and the turn wins.
        walkSet.start = clips[input.turn > 0.0f ? kTurnL : kTurnR];
        walkSet.loop = walkSet.stop = -1;
        ChangeWalk(&AlienTrailer::State_Turn);
    }
    if (input.highPower) ChangeWalk(&AlienTrailer::State_HighPowerStart);
}

void AlienTrailer::State_WalkStart(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayMain(walkSet.start, WalkSpeed(), true);
        return;
    }
    if (phase != 1) return;
    if (MainEnded()) {
        // Without a loop clip there is nothing to go on with. Otherwise the input decides:
        // unchanged leads to the loop, while released or changed plays the stop clip first, and a
        // new direction is picked up from State_Stand.
        if (walkSet.loop < 0)
            ChangeWalk(&AlienTrailer::State_Stand);
        else if (DirectionOf(input.move) == walkSet.direction)
            ChangeWalk(&AlienTrailer::State_Walk);
        else
            ChangeWalk(&AlienTrailer::State_WalkStop);
    }
    // Tested last, so high power wins over a walk change made in the same step.
    if (input.highPower) ChangeWalk(&AlienTrailer::State_HighPowerStart);
}

void AlienTrailer::State_Walk(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayMain(walkSet.loop, WalkSpeed(), true);
        return;
    }
    if (phase != 1) return;
    if (MainEnded()) {
        // The direction is looked at only when the loop clip runs out, so a walk finishes its
        // cycle before stopping. Each repeat is a forced restart with the speed read afresh.
        if (DirectionOf(input.move) == walkSet.direction)
            PlayMain(walkSet.loop, WalkSpeed(), true);
        else
            ChangeWalk(&AlienTrailer::State_WalkStop);
    }
    if (input.highPower) ChangeWalk(&AlienTrailer::State_HighPowerStart);
}

void AlienTrailer::State_WalkStop(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayMain(walkSet.stop, WalkSpeed(), true);
        return;
    }
    if (phase != 1) return;
    if (MainEnded()) ChangeWalk(&AlienTrailer::State_Stand);
    if (input.highPower) ChangeWalk(&AlienTrailer::State_HighPowerStart);
}

void AlienTrailer::State_Turn(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayMain(walkSet.start, WalkSpeed(), true);
        return;
    }
    if (phase != 1) return;
    // The turn ends with its clip or once the input drops below kTurnKeep. If the input is still
    // above kTurnStart, State_Stand begins another turn, so a long turn is a chain of clips.
    if (MainEnded() || std::fabs(input.turn) < kTurnKeep) ChangeWalk(&AlienTrailer::State_Stand);
    if (input.highPower) ChangeWalk(&AlienTrailer::State_HighPowerStart);
}

void AlienTrailer::State_HighPowerStart(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayMain(clips[kHighPower], 1.0f, true);
        return;
    }
    if (phase == 1 && MainEnded()) ChangeWalk(&AlienTrailer::State_HighPower);
}

void AlienTrailer::State_HighPower(int32_t phase, void*, void*) {
    // Entering switches the barrier to high power and leaving switches it back, whichever change
    // ends the state.
    if (phase == 0) {
        barrier.SetHighPower(1);
    } else if (phase == 1) {
        if (input.highPower) ChangeWalk(&AlienTrailer::State_HighPowerEnd);
    } else {
        barrier.SetHighPower(0);
    }
}

void AlienTrailer::State_HighPowerEnd(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayMain(clips[kHighPowerEnd], 1.0f, true);
        return;
    }
    if (phase == 1 && MainEnded()) ChangeWalk(&AlienTrailer::State_Stand);
}

// ---- Foot IK ----

void AlienTrailer::UpdateFootIk() {
    // Reads the nodes' world matrices as they stand, so the current pose has to be in them. Feet
    // that SetupFeet marked with -1 are passed over.
    const float y = GetPosition().y;
    const float top = y + kFootReach, bottom = y - kFootReach;
    xgl::anm::CASController& controller = model.Controller();
    std::vector<tpm::InstanceNode>& nodes = model.Nodes().nodes;
    footHits = 0;
    for (FootIk& foot : feet) {
        if (foot.node < 0 || static_cast<size_t>(foot.node) >= nodes.size()) continue;
        const Matrix& world = nodes[static_cast<size_t>(foot.node)].world;
        const Vector p = world.GetRow(3);
        const float fraction = foot.phantom ? walkers::CastFootRay(*foot.phantom, p.x, p.z, top, bottom, kFootRayFilter) : -1.0f;
        const bool hit = fraction >= 0.0f;
        // The ray is twice kFootReach long. With a reach of 5 and the body at 10 it runs from 15
        // to 5, so a fraction of 0.6 puts the ground at 15 - 6 = 9. After a miss this value is not
        // used.
        const float ground = top - 2.0f * kFootReach * fraction;
        // For a foot at its setup height, p.y - y equals heightOffset and the target is just the
        // ground relative to the body: -1 for ground at 9 under a body at 10. A miss aims at zero,
        // so the correction fades out instead of snapping.
        const float target = hit ? (ground - y) + (p.y - y) - foot.heightOffset : 0.0f;
        foot.smoothed += (target - foot.smoothed) * kFootSmoothing;
        float height = p.y + foot.smoothed;
        if (hit) {
            // The smoothed value lags behind, so without this floor a foot would sink into rising
            // ground until it caught up.
            height = std::max(height, ground + foot.heightOffset);
            ++footHits;
        }
        if (xgl::anm::CASController::Variable* entry = controller.GetVariable(foot.entry)) {
            entry->matrix = world;
            entry->matrix.SetRow(3, {p.x, height, p.z, 1.0f});
            entry->matrixSet = 1;
        }
    }
}
