// UfoMother301: the reaction to damage (flash, weak-point fire, darker
// smoke), the six behaviour actions with the death sequence, the hull cycle
// and the hatch smoke.
#include <cmath>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/motherships/UfoMother301.h"
#include "game/enemies/motherships/UfoMother301_PartsBase.h"
#include "game/objects/GameDataLink.h"
#include "platform/physics/Shape.h"
#include "platform/physics/World.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// Single precision pi. It serves both as half a turn in the emitter ring and as the widest cone
// angle, where 0 to pi means any direction.
constexpr float kMotherPi = 3.14159265f;

// Gives null while there is no physics scene, so the caller has to test the result before adding
// anything to the world.
pal::physics::World* MotherSceneWorld() {
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    return holder ? holder->GetWorld() : nullptr;
}

// Row 1 of the frame is its up axis, so the negated row follows the tilt of the hull or node. The
// w of 0 marks a direction, which a translation must not move.
Vector MotherDown(const Matrix& frame) {
    const Vector up = frame.GetRow(1);
    return {-up.x, -up.y, -up.z, 0.0f};
}

}  // namespace

// ---- Damage ----

void UfoMother301::OnDamageReaction(DamageInfo& damage) {
    // Durability has already been lowered when this runs. The dying flag lets the first fatal hit
    // start the death and makes later hits return at once, otherwise each of them would restart
    // ActionDying and its timer.
    if (durability <= 0.0f) {
        if (dying) return;
        dying = 1;
        lightColour = {100.0f, 100.0f, 100.0f, 1.0f};
        targetLightColour = {0.0f, 0.0f, 0.0f, 1.0f};
        m_action.ChangeAction(&UfoMother301::ActionDying);
        return;
    }
    damagedWhileOpen = 1;
    UpdateSmokeColour();
    // While a weak-point hit is still counting down, further hits only darken the smoke. This
    // limits the sound, the flash and the event to one per countdown, however fast the shots land.
    if (weakpointCountdown != 0) return;
    // The first damaged part gives the exact contact point, and the general damage position stands
    // in when no part is listed. Setting w to 1 makes it a point whichever source was used.
    Vector at = damage.parts.Count() > 0 ? damage.parts[0].position : damage.position;
    at.w = 1.0f;
    SendWeakpointHitEvent(at);
    StartWeakpointHit(at);
}

void UfoMother301::StartWeakpointHit(const Vector& position) {
    // A nonzero countdown is what makes OnDamageReaction hold back the next hit, so it is set
    // together with the effects it limits.
    weakpointCountdown = kWeakpointSteps;
    ++weakpointHits;
    PlaySound(kDamageSound, position);
    lightColour = {10.0f, 10.0f, 10.0f, 1.0f};
}

// Recolours the smoke from the durability left. Full durability gives grey 2.0 and alpha 0.35, the
// same values CreateHatchEmitters starts with. Half gives 1.0 and 0.675, and none gives black at
// alpha 1.0. A maximum of zero counts as no durability left, which avoids the division. The end
// alpha stays 0 so particles fade out at any damage level.
void UfoMother301::UpdateSmokeColour() {
    const float ratio = maxDurability > 0.0f ? durability / maxDurability : 0.0f;
    const float grey = 2.0f * ratio;
    for (HatchEmitter& emitter : m_emitters) {
        if (!emitter.render) continue;
        ParticleEmitterCore::InitParam& param = emitter.render->GetCore().Param();
        param.m_color_start_a = {grey, grey, grey, 1.0f - 0.65f * ratio};
        param.m_color_end = {grey, grey, grey, 0.0f};
    }
}

// ---- Hatch smoke ----

void UfoMother301::CreateHatchEmitters(const tpk::TpoValue* setting) {
    // Old emitters go first, so a repeated call rebuilds the ring and a null setting leaves the
    // mothership without hatch smoke. The setting is read by position: count, node name, ring
    // radius, height.
    m_emitters.clear();
    if (!setting) return;
    int32_t count = setting->GetElement(0) ? setting->GetElement(0)->GetInt() : 0;
    // The count comes from data, so it is limited before it sizes the array. A negative count
    // becomes 0 and a count that is too large becomes kMaxHatchEmitters.
    if (count < 0 || count > kMaxHatchEmitters) {
        const int32_t made = count < 0 ? 0 : kMaxHatchEmitters;
        tpk::DebugPrint(u"UfoMother301::CreateHatchEmitters( %d emitters asked, %d made )\n", count, made);
        count = made;
    }
    const tpk::TpoValue* node = setting->GetElement(1);
    const char16_t* name = node && node->Is(tpk::TpoValueType::String) ? node->GetString() : nullptr;
    // An index of -1 is not fatal: the emitters are still made, and UpdateHatchEmitters uses the
    // hull's world matrix when it gets no node matrix.
    m_smokeNode = name ? m_model.Nodes().FindNodeIndex(name) : -1;
    if (m_smokeNode < 0)
        tpk::DebugPrint(u"UfoMother301::CreateHatchEmitters( node not found : %ls)\n", name ? name : u"(null)");
    const float radius = ParameterFloat(setting->GetElement(2), 0.0f, kKeyHatchEmission);
    const float height = ParameterFloat(setting->GetElement(3), 0.0f, kKeyHatchEmission);
    EffectGenUtil* effects = EffectGenUtil::GetInstance();
    m_emitters.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        HatchEmitter& emitter = m_emitters[static_cast<size_t>(i)];
        // The half step centres each emitter in its share of the circle. With four emitters the
        // angles are 45, 135, 225 and 315 degrees. With a count of 0 the loop body never runs, so
        // there is no division by zero.
        const float angle = (static_cast<float>(i) + 0.5f) * 2.0f * kMotherPi / static_cast<float>(count);
        emitter.local = {std::sin(angle) * radius, height, std::cos(angle) * radius, 1.0f};
        ParticleEmitterCore::InitParam smoke;
        if (effects) smoke.m_texture = effects->GetTexture(kSmokeTexture);
        smoke.m_emit_interval = 7;  // one particle every 8 steps
        smoke.m_emit_count = 1;
        smoke.m_life_min = smoke.m_life_max = 300;
        smoke.m_speed_min = 0.5f;
        smoke.m_speed_max = 2.5f;
        smoke.m_cone_angle_min = 0.0f;
        smoke.m_cone_angle_max = kMotherPi;
        smoke.m_velocity_damping = 0.99f;
        smoke.m_size_min = 16.0f;
        smoke.m_size_max = 24.0f;
        smoke.m_spin_min = 0.0f;
        smoke.m_spin_max = 0.1f;
        smoke.m_color_start_a = {2.0f, 2.0f, 2.0f, 0.35f};
        smoke.m_color_end = {2.0f, 2.0f, 2.0f, 0.0f};
        // Each pass steps seed1 again, so the emitters draw their seeds one after another instead
        // of sharing one, which would make their puffs move alike.
        smoke.m_seed = tpk::mt::RandomStep(seed1) >> 48;
        // Sized as a continuous emitter; it emits only while the hull is open.
        smoke.m_emit_continuously = true;
        emitter.render = std::make_unique<ParticleRender>();
        emitter.render->Setup(smoke, tpk::mt::kIdentityMatrix);
        emitter.render->GetCore().Param().m_emit_continuously = false;
        emitter.emitting = 0;
    }
}

// Switches only the birth of new particles. UpdateHatchEmitters keeps stepping every core, so
// smoke already in the air lives on after the hull shuts.
void UfoMother301::SetEmitting(bool on) {
    for (HatchEmitter& emitter : m_emitters) {
        emitter.emitting = on ? 1 : 0;
        if (emitter.render) emitter.render->GetCore().Param().m_emit_continuously = on;
    }
}

// Runs the emitters whether or not they emit. Position and direction are written before
// core.Update() so that particles born in this step start at the current place of the moving hull.
void UfoMother301::UpdateHatchEmitters() {
    const Matrix* node = NodeMatrix(m_smokeNode);
    const Matrix frame = node ? *node : GetWorld();
    for (HatchEmitter& emitter : m_emitters) {
        if (!emitter.render) continue;
        ParticleEmitterCore& core = emitter.render->GetCore();
        // The local offset has w = 1, so the transform applies the translation of the frame as
        // well as its rotation.
        core.Param().m_position = Vector::Transform(emitter.local, frame);
        core.Param().m_direction = MotherDown(frame);
        core.Update();
    }
}

// ---- Behaviour actions ----

void UfoMother301::ActionLightsOff(int32_t phase, void*, void*) {
    if (phase != 0) return;
    lightColour = targetLightColour = {0.0f, 0.0f, 0.0f, 1.0f};
    yawRate = targetYawRate = 0.0f;
}

void UfoMother301::ActionFlash(int32_t phase, void*, void*) {
    if (phase != 0) return;
    // The light starts at 10 with a target of 2, which gives a bright flash that settles. Only the
    // target turn rate is cleared, so the current rate is left as it was.
    lightColour = {10.0f, 10.0f, 10.0f, 1.0f};
    targetLightColour = {2.0f, 2.0f, 2.0f, 1.0f};
    targetYawRate = 0.0f;
}

void UfoMother301::ActionCruise(int32_t phase, void*, void*) {
    if (phase != 0) return;
    // Only targets are set, so the red light and the turning are approached from whatever the
    // previous action left behind.
    targetLightColour = {2.0f, 0.0f, 0.0f, 1.0f};
    lightBlend = kLightBlend;
    targetYawRate = kInitialYawRate;
}

void UfoMother301::ActionDying(int32_t phase, void*, void*) {
    EffectGenUtil* effects = EffectGenUtil::GetInstance();
    const Vector at = GetPosition();
    if (phase == 0) {
        if (effects) effects->SpawnLargeExplosion({at.x, at.y - 350.0f, at.z, 1.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, 2.0f, 1.0f);
        ++explosions;
        PlaySound(kDyingSound, at);
        SetEmitting(false);
        targetYawRate = 0.0f;
        // Restarts the count that spaces the explosions, so the death does not inherit the rhythm
        // of an earlier action.
        effectSteps = 0;
        // Changes nothing here once durability is 0; it quiets a copy that
        // enters the death on the driving peer's word while still alive.
        for (int32_t kind : {kKindCannon, kKindPanel}) {
            SetPartsActive(kind, 0);
            const PartHandleList& list = PartsOfKind(kind);
            // Live(i) can give null for a part that is gone, hence the test inside the loop.
            for (int32_t i = 0; i < list.Count(); ++i)
                if (UfoMother301_PartsBase* part = list.Live(i)) part->PartAutoFireFlag = 0;
        }
        return;
    }
    if (phase != 1) return;
    if (effectSteps % kEffectEvery == 0) {
        // A cone from 0 to pi covers the whole sphere, so blasts appear 350 units from the centre
        // on any side. The direction is drawn even without an effect generator, so the global
        // random sequence advances the same way in both cases.
        const Vector d = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, kMotherPi, xgs::GlobalRandomSeed());
        if (effects)
            effects->SpawnLargeExplosion({at.x + 350.0f * d.x, at.y + 350.0f * d.y, at.z + 350.0f * d.z, 1.0f}, d, 2.0f,
                                         0.6f);
        ++explosions;
    }
    if (m_actionRecord.time > kDyingSeconds) m_action.ChangeAction(&UfoMother301::ActionFalling);
}

// The phantom must leave its world before the reference is released, or the world could keep a
// pointer to a dead object. With no phantom held the call does nothing, so both the entry and the
// exit of ActionFalling can use it.
void UfoMother301::DropFallPhantom() {
    if (!m_fallPhantom) return;
    if (pal::physics::World* world = m_fallPhantom->GetWorld()) world->RemovePhantom(m_fallPhantom.Get());
    m_fallPhantom.Release();
}

void UfoMother301::ActionFalling(int32_t phase, void*, void*) {
    const Vector at = GetPosition();
    if (phase == 0) {
        falling = 1;
        StopFlightSound();
        if (xgl::anm::SoundPresetPlayer* sounds = xgl::anm::GetSoundPresetPlayer())
            m_crashSound = sounds->PlaySurroundPresetSe(kCrashSound, at);
        // Clears a phantom left from an earlier entry before a new one is made. The sphere shape
        // is kept and reused.
        DropFallPhantom();
        if (!m_fallShape) m_fallShape = pal::physics::CreateSphereShape(kFallRadius);
        if (m_fallShape) {
            pal::physics::Transform placement;
            placement.translation = {at.x, at.y, at.z, 1.0f};
            m_fallPhantom = pal::physics::ShapePhantom::Create(m_fallShape.Get(), placement, kFallFilter);
            pal::physics::World* world = MotherSceneWorld();
            if (m_fallPhantom && world) world->AddPhantom(m_fallPhantom.Get());
        }
        effectSteps = 0;
        return;
    }
    // Exit cleanup belongs here because the fall can end by contact or by time, and both ways pass
    // through this phase. The held crash sound fades out instead of being cut.
    if (phase == 2) {
        if (m_crashSound) m_crashSound->FadeOut(1.0f);
        m_crashSound.Reset();
        DropFallPhantom();
        return;
    }
    if (m_crashSound) m_crashSound->SetPosition(at);
    if (effectSteps % kEffectEvery == 0) SpawnFallSmoke();
    bool touched = false;
    if (m_fallPhantom) {
        // The phantom does not follow the hull by itself. It has to be moved before the overlap
        // query, or the test would be made at the place where the fall began.
        m_fallPhantom->SetPosition({at.x, at.y, at.z, 1.0f});
        std::vector<pal::physics::WorldObject*> overlapping;
        m_fallPhantom->GetOverlappingObjects(overlapping);
        touched = !overlapping.empty();
    }
    // Contact ends the fall early, and the time limit ends it in any case. The limit also covers a
    // fall with no phantom, where touched stays false.
    if (!touched && m_actionRecord.time <= kFallSeconds) return;
    PlaySound(kCrashSound, at);
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) {
        for (int32_t i = 0; i < 3; ++i)
            effects->SpawnLargeExplosion({at.x, at.y - 200.0f, at.z, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, 6.0f, 1.0f);
    }
    // Counts the three blasts even when no effect generator exists, as the other explosion counts
    // do.
    explosions += 3;
    m_action.ChangeAction(&UfoMother301::ActionCrashed);
}

void UfoMother301::ActionCrashed(int32_t phase, void*, void*) {
    // Leaves the wreck for kCrashedSeconds before removal. The flag is set before Remove() so that
    // it already holds when the removal begins.
    if (phase != 1 || m_actionRecord.time <= kCrashedSeconds) return;
    removedByCrash = 1;
    Remove();
}

// Smoke leaves 20 units below the weak-point node, within 1 radian of its downward axis. Without a
// node matrix the hull's own frame is used.
void UfoMother301::SpawnFallSmoke() {
    const Matrix* node = NodeMatrix(m_weakpointNode);
    const Matrix frame = node ? *node : GetWorld();
    const Vector down = MotherDown(frame);
    const Vector origin = frame.GetRow(3);
    const Vector at{origin.x + 20.0f * down.x, origin.y + 20.0f * down.y, origin.z + 20.0f * down.z, 1.0f};
    const Vector d = tpk::mt::RandomDirectionInCone(down, 0.0f, 1.0f, xgs::GlobalRandomSeed());
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnSmoke(at, d, 1.5f);
}

// ---- Hull ----

bool UfoMother301::PlayMain(const char16_t* clip) {
    return UfoMother301_PartsBase::PlayMainClip(m_model, m_mainLayer, clip);
}

bool UfoMother301::IsClipAtEnd() const { return UfoMother301_PartsBase::IsMainClipAtEnd(m_model, m_mainLayer); }

void UfoMother301::HullWait(int32_t phase, void*, void*) {
    if (phase != 1) return;
    // A big cannon lost while the hull was shut (or never carried) counts as
    // gone: the hull goes on to show the weak point, else nothing could hurt
    // the mothership any more.
    const UfoMother301_PartsBase* big = BigCannon();
    if (!big || big->PartActiveFlag) m_hull.ChangeState(&UfoMother301::HullOpening);
}

// The clip depends on the big cannon: "open" while there is one, "show" once there is none. The
// second case is also the return from HullHide.
void UfoMother301::HullOpening(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayMain(BigCannon() ? u"open" : u"show");
        return;
    }
    if (phase == 1 && IsClipAtEnd()) m_hull.ChangeState(&UfoMother301::HullOpen);
}

void UfoMother301::HullOpen(int32_t phase, void*, void*) {
    if (phase == 0) {
        // Each opening starts with a clear damage mark and a full hide timer, so neither carries
        // over from the last one.
        damagedWhileOpen = 0;
        hideTimer = kHideTimer;
        SetEmitting(true);
        PlaySound(kExhaustSound, GetPosition());
        // Only the driving peer counts and announces openings; a copy that did so too would count
        // them twice.
        if (IsOnlineMode() && !IsRemoteCopy()) {
            ++openingCounter;
            SendOpenCountEvent();
        }
        return;
    }
    if (phase != 1) return;
    // With a cannon, its active flag decides when to close. Without one, the hide timer decides,
    // and only off remote copies, so a copy does not choose the moment itself.
    if (const UfoMother301_PartsBase* big = BigCannon()) {
        if (!big->PartActiveFlag) m_hull.ChangeState(&UfoMother301::HullClose);
    } else if (!IsRemoteCopy() && hideTimer == 0) {
        m_hull.ChangeState(&UfoMother301::HullHide);
    }
}

void UfoMother301::HullHide(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayMain(u"hide");
        SetEmitting(false);
        SendHideEvent();
        return;
    }
    // Hiding lasts a fixed time rather than until the clip ends, then goes straight to
    // HullOpening. The weak point therefore keeps coming back without passing through HullWait.
    if (phase == 1 && m_hullRecord.time > kHideSeconds) m_hull.ChangeState(&UfoMother301::HullOpening);
}

void UfoMother301::HullClose(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayMain(u"close");
        SetEmitting(false);
        return;
    }
    // Back in HullWait the cannon is looked up afresh, so one lost during the closing clip leads
    // to another opening.
    if (phase == 1 && IsClipAtEnd()) m_hull.ChangeState(&UfoMother301::HullWait);
}
