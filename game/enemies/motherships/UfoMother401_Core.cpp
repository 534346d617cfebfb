// UfoMother401_Core: the kinds' material tracks and event receiver, the
// core's hits and its long death.
#include "game/enemies/motherships/UfoMother401_Core.h"

#include <cmath>

#include "base/data/SerialStream.h"
#include "base/math/Matrix.h"
#include "framework/app/GlobalRandom.h"
#include "game/effects/EffectGenUtil.h"

using tpk::mt::Vector;

namespace {

constexpr float kCorePi = 3.14159265f;

// A horizontal direction of the given length drawn over the whole sphere
// with the global random state (y dropped).
Vector HorizontalDirection(float length) {
    // Uses the global random state, so the explosions leave the panel's own seed1 sequence
    // untouched.
    Vector d = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, kCorePi, xgs::GlobalRandomSeed());
    d.y = 0.0f;
    d.w = 0.0f;
    // A draw straight up or down has nothing left once y is dropped; +x stands in, as a zero
    // vector has no direction to scale.
    if (tpk::mt::Vec3LengthSq(d) == 0.0f) d = {1.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vec3SetLength(d, length);
    return d;
}

}  // namespace

// ---- Material tracks of the kinds ----

void UfoMother401PanelTracks::Setup(UfoMother401_PanelBase& panel) {
    // The tracks of the list get consecutive indices from `first`. A list of two gives idle =
    // first, hit = first + 1 and destroyed = -1; the play methods skip an index that has no track.
    const tpk::TpoDocument document = panel.GetParameterDocument();
    const tpk::TpoValue* list = document.FindValue(kKey);
    // Without a list all three indices stay -1, and the play methods only count.
    if (!list) return;
    m_set.SetInstance(&panel.Model().Draw());
    const int32_t first = m_set.Load(list);
    const int32_t count = list->GetArrayCount();
    m_idle = count > 0 ? first : -1;
    m_hit = count > 1 ? first + 1 : -1;
    m_destroyed = count > 2 ? first + 2 : -1;
    if (m_set.GetTrack(m_idle)) m_set.Play(m_idle, 2);
}

void UfoMother401PanelTracks::PlayHit() {
    // Counted even when there is no hit track to play.
    ++hitPlays;
    if (m_set.GetTrack(m_hit)) m_set.Play(m_hit, 0);
}

void UfoMother401PanelTracks::PlayDestroyed() {
    ++destroyedPlays;
    if (m_set.GetTrack(m_destroyed)) m_set.Play(m_destroyed, 1);
}

void UfoMother401PanelTracks::Update() { m_set.Update(0, 1.0f); }

// Reads the code to choose the receiver. For a base event the cursor goes back to the start, so
// that the base can read the code again itself.
void ReceivePanelKindEvent(UfoMother401_PanelBase& panel, UfoMother401PanelTracks& tracks, tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t code = stream.ReadInt();
    // A stream too short for a code is dropped before the value is used.
    if (stream.IsFailed()) return;
    if (code < UfoMother401_PanelBase::kHitEvent) {
        stream.Seek(start);
        // The qualified name is needed: a virtual call would land in the kind's ReceiveEvent,
        // which calls this function again without end.
        panel.UfoMother401_PanelBase::ReceiveEvent(stream);
        return;
    }
    // Only copies react, since the owner has already played the track in OnDamageReaction. A copy
    // with no durability left ignores a late hit, which keeps its destroyed track running.
    if (code == UfoMother401_PanelBase::kHitEvent && panel.IsRemoteCopy() && panel.durability > 0.0f) tracks.PlayHit();
}

// ---- Core ----

UfoMother401_Core::UfoMother401_Core(xgs::game::SceneObject::InitParamBase& param) : UfoMother401_PanelBase(param) {
    group = kGroupCore;
    tracks.Setup(*this);
    // No action is started here. Once ActionDestroyWait runs, each death action hands over to the
    // next, and the last one removes the panel. None of them asks IsRemoteCopy, so every peer
    // steps through the chain by its own clock.
    AddKindActions(m_coreAgent, this,
                   {&UfoMother401_Core::ActionDestroyWait, &UfoMother401_Core::ActionExplosionSeries,
                    &UfoMother401_Core::ActionExplosionPause, &UfoMother401_Core::ActionFinalExplosions});
}

void UfoMother401_Core::Update(const xgs::game::UpdateContext& context) {
    UfoMother401_PanelBase::Update(context);
    tracks.Update();
    StepHitCooldown();
}

void UfoMother401_Core::OnDamageReaction(DamageInfo& damage) {
    UfoMother401_PanelBase::OnDamageReaction(damage);
    // The fatal hit sends no hit event and plays no hit track; OnDestroyed plays the destroyed
    // track instead.
    if (durability <= 0.0f) return;
    SendHitEvent();
    tracks.PlayHit();
}

// The blast sits at the first contact and points along its normal; damage without contacts uses
// the panel's position and straight down. The panel is not removed here, as the death actions
// still need it.
void UfoMother401_Core::OnDestroyed(DamageInfo& damage) {
    const Vector at = damage.parts.Empty() ? GetPosition() : damage.parts[0].position;
    const Vector direction = damage.parts.Empty() ? Vector{0.0f, -1.0f, 0.0f, 0.0f} : damage.parts[0].normal;
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnLargeExplosion(at, direction, 2.5f, 1.0f);
    ++hitExplosions;
    tracks.PlayDestroyed();
}

void UfoMother401_Core::ReceiveEvent(tpk::SerialStream& stream) { ReceivePanelKindEvent(*this, tracks, stream); }

void UfoMother401_Core::ActionDestroyWait(int32_t phase, void*, void*) {
    if (phase == 0) PlaySound(kSoundWait);
    if (phase == 1 && m_actionRecord.time > kWaitSeconds) m_coreAgent.ChangeAction(&UfoMother401_Core::ActionExplosionSeries);
}

void UfoMother401_Core::ActionExplosionSeries(int32_t phase, void*, void*) {
    if (phase == 0) PlaySound(kSoundSeries);
    if (phase == 2) return;
    // The entry is step count 0: its burst comes with it.
    const int32_t steps = phase == 0 ? 0 : m_actionRecord.steps;
    // Bursts fall on steps 0, 16 ... 368, which makes 24. The upper bound matters because 384 is a
    // multiple of 16 too and would add a 25th.
    if (steps % kSeriesEvery == 0 && steps < kSeriesEnd) {
        const Vector offset = HorizontalDirection(kSeriesRadius);
        // Step 0 gives 500, step 16 about 470.8 and step 368 (burst 23) about -170.8, below the
        // panel's origin.
        const float height = kSeriesTop - kSeriesDrop * static_cast<float>(steps / kSeriesEvery);
        const Vector at = GetPosition();
        // The offset puts the burst on a circle of radius 70 around the core and is also passed as
        // its direction, so it points outward. Heights are recorded even without an effect
        // generator.
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
            effects->SpawnExplosion({at.x + offset.x, at.y + height, at.z + offset.z, 1.0f}, offset, kSeriesSize, 0.25f);
        seriesHeights.push_back(height);
    }
    if (phase == 1 && steps >= kSeriesEnd) m_coreAgent.ChangeAction(&UfoMother401_Core::ActionExplosionPause);
}

void UfoMother401_Core::ActionExplosionPause(int32_t phase, void*, void*) {
    if (phase == 1 && m_actionRecord.time > kPauseSeconds) m_coreAgent.ChangeAction(&UfoMother401_Core::ActionFinalExplosions);
}

void UfoMother401_Core::ActionFinalExplosions(int32_t phase, void*, void*) {
    if (phase == 0) PlaySound(kSoundFinal);
    if (phase == 2) return;
    const int32_t steps = phase == 0 ? 0 : m_actionRecord.steps;
    // Blasts on steps 0, 32 and 64, at heights -200, about -66.7 and about 66.7.
    if (steps % kFinalEvery == 0 && steps < kFinalSteps) {
        const float height = kFinalBottom + kFinalRise * static_cast<float>(steps / kFinalEvery);
        const Vector at = GetPosition();
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
            effects->SpawnLargeExplosion({at.x, at.y + height, at.z, 1.0f}, HorizontalDirection(1.0f), 5.0f, 1.0f);
        finalHeights.push_back(height);
    }
    // 96 steps are only 1.6 s, so in normal running the 6 s limit decides; the step test makes
    // sure that all three blasts are out before the panel goes.
    if (phase == 1 && steps >= kFinalSteps && m_actionRecord.time > kFinalSeconds) Remove();
}
