// UfoCarrier401: the surface lights, the warp-in entrance, the damage
// reaction, the kill message and the peers' damage event.
#include "game/enemies/flyers/carrier/UfoCarrier401.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "base/text/DebugPrint.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EffectSpawn.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectMessage.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// Drives a saucer's lights, hit flare and warp-in on top of the shared carrier. Hits, the crash
// and the warp state just set flare, lightLevel and warpScale; Update fades the first two,
// SafeUpdate turns them into material values, and AdjustDrawMatrix turns warpScale into a
// shrunken, spinning draw matrix. The warp state runs on the base's state record, whose steps and
// time pace it, and it keeps the ragdoll bodies disabled until it is left. The table below is
// indexed by the Light enum, so the two must stay in the same order.
struct LightSpec {
    const char16_t* material;
    const char16_t* parameter;
};
constexpr LightSpec kLightSpecs[UfoCarrier401::kLights] = {
    {u"ufosurface", u"light0_color"}, {u"ufosurface", u"scroll_light0"}, {u"ufosurface", u"light1_color"},
    {u"ufosurface", u"scroll_light1"}, {u"ufoglass", u"light0_color"},  {u"ufoglass", u"scroll_light0"},
};

}  // namespace

UfoCarrier401::UfoCarrier401(InitParam& param) : UfoCarrier(param) {
    m_variant.Bind(this, &m_stateRecord);
    crashCue = kCrashCue;
    impactCues[0] = kBlastCue;
    damageEventCooldown = kDamageEventCooldown;
    if (IsBroken()) return;
    if (!Model().GetMabEntry(&wreck.damageLocator, kDamageLocator))
        tpk::DebugPrint(u"UfoCarrier401::UfoCarrier401( locator not found : %ls)\n", kDamageLocator);
    for (int32_t i = 0; i < kLights; ++i)
        m_lights[i].Bind(Model().Draw(), kLightSpecs[i].material, kLightSpecs[i].parameter);
    PlayFlightSound(kFlightCue);
}

UfoCarrier401::~UfoCarrier401() {
    // The warp sound has its own handle, apart from the base's flight sound, so a saucer removed
    // during the warp has to stop it here.
    if (m_warpSound) m_warpSound->Stop();
    m_warpSound.Reset();
}

// ---- Lights ----

void UfoCarrier401::ComputeLights() {
    // Values are rebuilt from the base on each call, never from the last result, so flare and
    // scrolling cannot pile up.
    const float t = elapsedTime;
    for (int32_t light = 0; light < kLights; ++light) {
        tpm::MaterialParameter& binding = m_lights[light];
        for (size_t i = 0; i < binding.current.size() && i < binding.base.size(); ++i) {
            float* v = binding.current[i].v;
            const float* b = binding.base[i].v;
            // All four components start from the base; the cases below overwrite just the ones
            // they animate.
            std::copy(b, b + 4, v);
            switch (light) {
                case kSurface0:
                case kSurface1:
                    // The hit flare adds before the light level darkens.
                    v[0] = (b[0] + flare) * lightLevel;
                    // With base 0.5, a fresh hit (flare 3) at full level gives 3.5; at level 0 the
                    // result is 0 however large the flare is.
                    v[1] = (b[1] + flare) * lightLevel;
                    v[2] = (b[2] + flare) * lightLevel;
                    v[3] = b[3] + 1.0f;
                    break;
                // Scrolling follows elapsed time: 0.1 per second, so 10 s moves the offset by 1.
                case kSurfaceScroll0: v[1] = b[1] + 0.1f * t; break;
                case kSurfaceScroll1:
                    v[0] = b[0] + 0.1f * t;
                    v[1] = b[1] + 0.1f * t;
                    break;
                case kGlass:
                    for (int32_t c = 0; c < 3; ++c) v[c] = b[c] * 10.0f * lightLevel;
                    break;
                default: v[1] = b[1] - 0.1f * t; break;
            }
        }
    }
}

Vector UfoCarrier401::LightValue(Light light) const {
    const tpm::MaterialParameter& binding = m_lights[light];
    // A light that bound no material has no current value to read.
    if (binding.current.empty()) return {0.0f, 0.0f, 0.0f, 0.0f};
    const float* v = binding.current[0].v;
    return {v[0], v[1], v[2], v[3]};
}

int32_t UfoCarrier401::LightBindingCount(Light light) const { return static_cast<int32_t>(m_lights[light].bindings.size()); }

void UfoCarrier401::SafeUpdate() {
    UfoCarrier::SafeUpdate();
    // Computed after the base's pass and before Apply, so the materials get this pass's flare and
    // level.
    ComputeLights();
    for (tpm::MaterialParameter& binding : m_lights) binding.Apply();
}

// ---- Steps and messages ----

void UfoCarrier401::Update(const xgs::game::UpdateContext& context) {
    if (!IsBroken()) {
        StepBursts();
        // A hit's flare of 3 is gone after 60 updates at 0.05 each.
        flare = std::max(flare - kFlareFade, 0.0f);
        // From 1 down to 0 takes 334 updates. The crash flare of 20 needs 400, so it is the level
        // that turns the surface black, while the flare is still above 0.
        if (wreck.crashStarted) lightLevel = std::max(lightLevel - kLightFade, 0.0f);
    }
    UfoCarrier::Update(context);
}

bool UfoCarrier401::OnMessage(uint32_t code, void* payload) {
    // The payload is tested for null before it is read as the command number. Other mission
    // commands fall through to the base.
    if (code == GameObjectMessage::MissionCommand && payload && *static_cast<const int32_t*>(payload) == kCommandWarpIn) {
        m_variant.ChangeState(&UfoCarrier401::StateWarpIn);
        return true;
    }
    if (code == kKillMessage) {
        KillByMessage();
        return true;
    }
    return UfoCarrier::OnMessage(code, payload);
}

void UfoCarrier401::PlayDamageCue() {
    // A hit during a running series does not restart it. Sixteen bursts five steps apart hold off
    // the next cue for about 80 steps.
    if (wreck.burstCount != 0) return;
    PlayCue(kDamageCue, GetPosition());
    wreck.burstCount = Wreck::kBursts;
    ++damageCues;
}

void UfoCarrier401::OnDamageReaction(DamageInfo& damage) {
    if (durability > 0.0f) {
        // Tested before PlayDamageCue fills burstCount. The flare below has no such limit: each
        // hit that is survived sets it back to 3.
        if (wreck.burstCount == 0 && !(damage.flags & DamageFlags::Forced)) SendDamageEvent();
        flare = kHitFlare;
        PlayDamageCue();
        generator.EncountAll();
        return;
    }
    CrashByDamage();
}

bool UfoCarrier401::CanSwitchHatch(bool open) {
    // A close is refused during the warp-in, including one ordered by a peer, since
    // ReceiveBaseEvent asks here too. Opening is left to the base's rules.
    if (!open && IsVariant(&UfoCarrier401::StateWarpIn)) return false;
    return UfoCarrier::CanSwitchHatch(open);
}

void UfoCarrier401::ReceiveDamageEvent() {
    flare = kHitFlare;
    PlayDamageCue();
}

// ---- Warp-in ----

void UfoCarrier401::AdjustDrawMatrix(Matrix& draw) {
    const float s = warpScale;
    // At full size the matrix stays untouched; this is the normal case outside a warp.
    if (s >= 0.999f) return;
    // The spin unwinds as the saucer grows: 10 radians at scale 0, 2.5 at 0.5 and 0 at 1.
    const float spin = (1.0f - s) * (1.0f - s) * kWarpSpin;
    const float a = std::clamp(2.0f * s, 0.0f, 1.0f);
    // The third axis lags behind the other two, so the saucer first widens and then gains depth.
    // At s = 0.5, a is already 1 while c is 0.125; at s = 0.75, c is 0.5 + 0.1875 = 0.6875.
    const float c = std::clamp(std::clamp(2.0f * (s - 0.5f), 0.0f, 1.0f) + 2.0f * s * 0.125f, 0.0f, 1.0f);
    const float cs = std::cos(spin), sn = std::sin(spin);
    // Row 3, the position, is left alone, so the saucer scales and turns about its own origin.
    for (int32_t axis = 0; axis < 3; ++axis) {
        Vector row = draw.GetRow(axis);
        const float scale = axis < 2 ? a : c;
        const float x = row.x * scale, y = row.y * scale, z = row.z * scale;
        draw.SetRow(axis, {x * cs - y * sn, x * sn + y * cs, z, row.w});
    }
}

void UfoCarrier401::StateWarpIn(int32_t phase, void*, void*) {
    xgl::anm::SoundPresetPlayer* sounds = xgl::anm::GetSoundPresetPlayer();
    const Vector at = GetPosition();
    if (phase == 0) {
        RagdollController& ragdoll = Ragdoll();
        m_disabledBodies.clear();
        for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i) {
            RagdollController::Body& body = ragdoll.GetBody(i);
            // Bodies that were already off are not recorded, so leaving the warp does not switch
            // them on.
            if (!body.enabled || body.mode == RagdollController::kModeNone) continue;
            m_disabledBodies.emplace_back(static_cast<int32_t>(i), body.mode);
            body.SetMode(RagdollController::kModeNone);
        }
        warpScale = 0.0f;
        Matrix tiny = GetWorld();
        for (int32_t axis = 0; axis < 3; ++axis) {
            const Vector row = tiny.GetRow(axis);
            tiny.SetRow(axis, {row.x * 0.001f, row.y * 0.001f, row.z * 0.001f, row.w});
        }
        // The nodes are shrunk at once here instead of waiting for the next use of warpScale in
        // AdjustDrawMatrix.
        Model().Nodes().SetWorldMatrix(tiny);
        StopFlightSound(0.0f);
        if (m_warpSound) m_warpSound->Stop();
        m_warpSound.Reset();
        audio::SePreset start;
        if (sounds && sounds->GetSePreset(kWarpStartCue, &start) && start.HasCue()) m_warpSound = sounds->Play3D(start, at);
        m_appearance = audio::SePreset{};
        if (sounds) sounds->GetSePreset(kWarpAppearCue, &m_appearance);
        m_appearancePlayed = 0;
        return;
    }
    if (phase == 2) {
        warpScale = 1.0f;
        RagdollController& ragdoll = Ragdoll();
        // Each body gets back the mode it had, not a common one. The index is checked against the
        // ragdoll's present body count.
        for (const auto& [index, mode] : m_disabledBodies)
            if (static_cast<size_t>(index) < ragdoll.GetBodyCount()) ragdoll.GetBody(static_cast<size_t>(index)).SetMode(mode);
        m_disabledBodies.clear();
        return;
    }
    if (m_stateRecord.steps % kWarpBurstEvery == 0) {
        ParticleObject::InitParam burst;
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) burst.m_texture = effects->GetTexture(kWarpTexture);
        effects::SetLife(burst, 70.0f, 77.0f);
        burst.m_cone_angle_min = 0.0f;
        burst.m_cone_angle_max = 3.14f;
        burst.m_speed_min = 0.7f;
        burst.m_speed_max = 7.0f;
        burst.m_size_min = burst.m_size_max = 70.0f;
        burst.m_color_start_a = {0.4f, 0.4f, 0.8f, 0.0f};
        burst.m_color_start_b = {1.0f, 1.0f, 1.0f, 1.0f};
        burst.m_initial_count = 4;
        burst.m_blend_mode = 2;
        burst.m_velocity_damping = 0.9f;
        effects::SpawnParticles(burst, at, {0.0f, 1.0f, 0.0f, 0.0f});
        ++warpBursts;
    }
    // Negative for the first 4 s, while the saucer stays at scale 0 and the start sound follows
    // its position.
    const float t = m_stateRecord.time - kWarpHiddenSeconds;
    if (t < 0.0f) {
        warpScale = 0.0f;
        if (m_warpSound) m_warpSound->SetPosition(at);
        return;
    }
    if (m_warpSound) {
        m_warpSound->FadeOut(0.5f);
        // Dropping the handle makes the fade-out a single order; later steps skip this block.
        m_warpSound.Reset();
    }
    if (!m_appearancePlayed && m_appearance.HasCue() && sounds) {
        sounds->Play3D(m_appearance, at);
        ++appearances;
    }
    // Set even when no cue could be played, so a missing one is not tried again on later steps.
    m_appearancePlayed = 1;
    // Reaches 0.5 at 6 s and 1 at 8 s of state time.
    warpScale = t * 0.25f;
    if (t > kWarpSeconds - kWarpHiddenSeconds) {
        PlayFlightSound(kFlightCue);
        // Switches the hatch directly, because CanSwitchHatch refuses a close during the warp. The
        // flight sound silenced on entry is started again just before.
        ChangeHatch(&UfoCarrier::StateClosed);
    }
}
