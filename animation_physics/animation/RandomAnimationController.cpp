/*
 * Plays randomly chosen animations on one controller layer, with random waits between them.
 * Initialize reads the groups from a data tree, SetGroup selects one and draws its first wait, and
 * Update then counts the wait down and starts a weighted pick. Until a group is set, Update starts
 * nothing.
 */
#include "animation_physics/animation/RandomAnimationController.h"

#include <bit>

#include "animation_physics/animation/CASController.h"
#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"

namespace {

float Draw() { return tpk::mt::RandomFloat(xgs::GlobalRandomSeed()); }

// The 32-bit value of an element as it is stored.
float RawFloat(const tpk::TpoValue* v) { return v ? std::bit_cast<float>(v->value) : 0.0f; }

}  // namespace

void RandomAnimationController::Initialize(xgl::anm::CASController* controller, const char16_t* layerName,
                                           const tpk::TpoValue* value) {
    m_controller = controller;
    m_layer = controller ? controller->FindLayer(layerName) : -1;
    // Cleared before the groups are freed, so the old index can't point into a new, shorter list;
    // SetGroup must be called again afterwards.
    m_group = -1;
    m_timer = 0.0f;
    speed = 1.0f;
    m_groups.Free();
    const tpk::TpoValue* groups = value ? value->GetElement(0) : nullptr;
    if (!groups || !groups->Is(tpk::TpoValueType::Array)) {
        tpk::DebugPrint(u"RandomAnimationController::Initialize( no group list : %ls)\n", layerName);
        return;
    }
    const int32_t count = groups->GetArrayCount();
    if (count == 0) return;
    m_groups.Resize(static_cast<uint64_t>(count));
    // Each group is {{minimum wait, maximum wait}, restart, {{name, weight}, ...}}; missing parts
    // read as zero or empty.
    for (int32_t g = 0; g < count; ++g) {
        Group& group = m_groups[static_cast<size_t>(g)];
        const tpk::TpoValue* source = groups->GetElement(g);
        const tpk::TpoValue* waits = source ? source->GetElement(0) : nullptr;
        group.minimumWait = RawFloat(waits ? waits->GetElement(0) : nullptr);
        group.maximumWait = RawFloat(waits ? waits->GetElement(1) : nullptr);
        const tpk::TpoValue* restart = source ? source->GetElement(1) : nullptr;
        group.restart = (restart && restart->value != 0) ? 1 : 0;
        group.totalWeight = 0.0f;
        const tpk::TpoValue* animations = source ? source->GetElement(2) : nullptr;
        const int32_t n = animations ? animations->GetArrayCount() : 0;
        for (int32_t a = 0; a < n; ++a) {
            const tpk::TpoValue* pair = animations->GetElement(a);
            const tpk::TpoValue* nameValue = pair ? pair->GetElement(0) : nullptr;
            const char16_t* name = nameValue ? nameValue->GetString(u"") : u"";
            const float weight = RawFloat(pair ? pair->GetElement(1) : nullptr);
            const int32_t index = controller ? controller->GetAnimationIndex(m_layer, name, true) : -1;
            if (index < 0)
                tpk::DebugPrint(u"RandomAnimationController::Initialize( not found. group:%d name:%ls)\n", g, name);
            group.totalWeight += weight;
            // A name that isn't found is still entered, with index -1, and its weight counts in
            // the total.
            group.entries.Append(Entry{index, weight});
        }
    }
}

void RandomAnimationController::SetGroup(int32_t group) {
    // Setting the current group again keeps the running wait, so this may be called every frame.
    if (group == m_group) return;
    if (group < 0 || static_cast<uint64_t>(group) >= m_groups.Count()) {
        tpk::DebugPrint("RandomAnimationController::SetGroup( no group %d of %llu )\n", group,
                        static_cast<unsigned long long>(m_groups.Count()));
        return;
    }
    m_group = group;
    // The first wait runs from zero up to the maximum and ignores the minimum; later ones, drawn
    // in Update, respect both.
    m_timer = Draw() * m_groups[static_cast<size_t>(group)].maximumWait;
}

int32_t RandomAnimationController::PickAnimationAt(float r) const {
    if (m_group < 0 || static_cast<uint64_t>(m_group) >= m_groups.Count()) return -1;
    const Group& group = m_groups[static_cast<size_t>(m_group)];
    if (group.entries.Empty()) return -1;
    // Walks the weights until the scaled draw falls below zero. With weights 1 and 3 and r = 0.5,
    // x starts at 2, becomes 1, then -2, so entry 1 is picked.
    float x = r * group.totalWeight;
    for (uint64_t i = 0; i < group.entries.Count(); ++i) {
        x -= group.entries[static_cast<size_t>(i)].weight;
        if (x < 0.0f) return static_cast<int32_t>(i);
    }
    // Reached when the draw uses up no weight, as with a zero total or through rounding; the last
    // entry is taken.
    return static_cast<int32_t>(group.entries.Count() - 1);
}

int32_t RandomAnimationController::PickAnimation() { return PickAnimationAt(Draw()); }

void RandomAnimationController::Update(float step) {
    if (!m_controller) return;
    xgl::anm::CASController::Layer* layer = m_controller->GetLayer(m_layer);
    if (!layer) return;
    // The wait starts only once the previous pick has finished.
    const bool playing = layer->animation >= 0;
    if (playing && !m_controller->IsFinished(m_layer)) return;
    m_timer -= step;
    if (m_timer > 0.0f) {
        // Waiting: the layer stops contributing.
        if (playing) m_controller->StopLayer(m_layer);
        return;
    }
    // Checking for a negative value is enough, because SetGroup stores only indices inside the
    // list.
    if (m_group < 0) return;
    const Group& group = m_groups[static_cast<size_t>(m_group)];
    // Drawn now but counted down only after the new animation finishes. A minimum of 60, a maximum
    // of 180 and a draw of 0.5 give 120.
    m_timer = group.minimumWait + Draw() * (group.maximumWait - group.minimumWait);
    const int32_t k = PickAnimation();
    if (k < 0) return;
    m_controller->PlayIndex(m_layer, group.entries[static_cast<size_t>(k)].animation,
                            static_cast<uint32_t>(group.restart));
    // Written only when a pick starts, so a changed speed takes effect with the next animation.
    layer->speed = speed;
}
