// The generator panels: settings and trigger, the hatch cycle of
// UfoMother401_Generator and the release cycle of
// UfoMother401_FinalGenerator.
#include "game/enemies/motherships/UfoMother401_Generator.h"

#include "base/text/DebugPrint.h"
#include "game/effects/EffectGenUtil.h"

using tpk::mt::Matrix;

// ---- Common part ----

UfoMother401_GeneratorPanel::UfoMother401_GeneratorPanel(xgs::game::SceneObject::InitParamBase& param,
                                                         const char16_t* releasePoint)
    : UfoMother401_PanelBase(param) {
    group = kGroupGenerator;
    tracks.Setup(*this);
    generator.owner = this;
    generator.radiusMin = 0.0f;
    generator.radiusMax = 0.0f;
    // A missing or invalid point is reset to an empty locator, not treated as fatal: ReleaseMatrix
    // then sees IsValid fail and uses the panel's own world matrix.
    if (!m_model.GetMabEntry(&m_releasePoint, releasePoint) || !m_releasePoint.IsValid()) {
        m_releasePoint = {};
        tpk::DebugPrint(u"UfoMother401_GeneratorPanel( no release point : %ls)\n", releasePoint);
    }
}

bool UfoMother401_GeneratorPanel::OnMessage(uint32_t code, void* payload) {
    // A setting without a payload is still consumed, so the base class never sees the code, but
    // the generator keeps what it had and settingsTaken does not move.
    if (code == kGeneratorSetting) {
        if (payload) {
            generator.SetSetting(*static_cast<const SpawnSetting*>(payload));
            ++settingsTaken;
        }
        return true;
    }
    if (code == kGeneratorTrigger) {
        // This only raises a flag. The generator is stepped from StepGenerator, so nothing is
        // released inside this call.
        generator.release = true;
        return true;
    }
    return UfoMother401_PanelBase::OnMessage(code, payload);
}

void UfoMother401_GeneratorPanel::ReceiveEvent(tpk::SerialStream& stream) { ReceivePanelKindEvent(*this, tracks, stream); }

void UfoMother401_GeneratorPanel::OnDestroyed(DamageInfo&) { tracks.PlayDestroyed(); }

bool UfoMother401_GeneratorPanel::HasWork() const {
    // Either half is enough: a current setting of kind 0 with a respawn count of 3 still counts as
    // work and lets the next cycle begin.
    return generator.GetCurrentSetting().kind != 0 || generator.GetRespawnSetting().count != 0;
}

Matrix UfoMother401_GeneratorPanel::ReleaseMatrix() const {
    if (!m_releasePoint.IsValid()) return GetWorld();
    Matrix out;
    m_releasePoint.GetWorldMatrix(out);
    return out;
}

void UfoMother401_GeneratorPanel::StepGenerator() {
    // A destroyed or undocked panel stops only its generator. The tracks and the hit cooldown keep
    // stepping, so a destruction track started by OnDestroyed can still play out.
    if (durability > 0.0f && docked) generator.Update(ReleaseMatrix());
    tracks.Update();
    StepHitCooldown();
}

// ---- Generator with a hatch ----

UfoMother401_Generator::UfoMother401_Generator(xgs::game::SceneObject::InitParamBase& param)
    : UfoMother401_GeneratorPanel(param, u"出現位置") {
    // Each wave waits for the hatch to open.
    generator.hold = true;
    // Without a main layer or an "open" clip, m_openingLead stays at -1, and ActionClosed then
    // waits for a start delay of -1 or less.
    const xgl::anm::CASController& controller = m_model.Controller();
    if (m_mainLayer >= 0) {
        m_openClip = controller.GetAnimationIndex(m_mainLayer, u"open", false);
        m_closeClip = controller.GetAnimationIndex(m_mainLayer, u"close", false);
        if (m_openClip >= 0) m_openingLead = controller.GetAnimationLength(m_mainLayer, m_openClip);
    }
    AddKindActions(m_agent, this,
                   {&UfoMother401_Generator::ActionClosed, &UfoMother401_Generator::ActionOpening,
                    &UfoMother401_Generator::ActionSpawning, &UfoMother401_Generator::ActionSpawnWait,
                    &UfoMother401_Generator::ActionClosing});
    m_agent.ChangeAction(&UfoMother401_Generator::ActionClosed);
}

void UfoMother401_Generator::Update(const xgs::game::UpdateContext& context) {
    UfoMother401_PanelBase::Update(context);
    StepGenerator();
}

void UfoMother401_Generator::OnDamageReaction(DamageInfo& damage) {
    UfoMother401_PanelBase::OnDamageReaction(damage);
    // While the panel survives, each hit rouses the released enemies, is announced and plays the
    // hit track.
    if (durability > 0.0f) {
        generator.EncountAll();
        SendHitEvent();
        tracks.PlayHit();
        return;
    }
    // Once durability is used up, the enemies are roused a single time. The flag makes further
    // hits on the wreck do nothing here, and neither the hit event nor the hit track is used.
    if (!m_encounterDone) {
        m_encounterDone = 1;
        generator.EncountAll();
    }
}

void UfoMother401_Generator::PlayClip(int32_t clip) {
    // A missing clip leaves the layer as it was, so a following IsClipAtEnd answers for whatever
    // the layer played before.
    if (m_mainLayer < 0 || clip < 0) return;
    m_model.Controller().PlayIndex(m_mainLayer, clip, 0);
    SetLayerSpeed(1.0f);
}

bool UfoMother401_Generator::IsClipAtEnd() const {
    // No layer counts as finished, so a model without animation cannot hold the cycle up. The cast
    // is there because this const query goes through the model's non-const controller.
    return m_mainLayer < 0 || const_cast<AnimationModel&>(m_model).Controller().IsFinished(m_mainLayer);
}

void UfoMother401_Generator::ActionClosed(int32_t phase, void*, void*) {
    // In these actions phase 0 is entry, 1 the running step and 2 the exit. A copy never opens the
    // hatch by its own decision; it follows the event sent by ActionOpening.
    if (phase != 1 || IsRemoteCopy()) return;
    // The hatch starts early enough to be open when the delay runs out: with an "open" clip of
    // length 90, a start delay of 91 still waits and 90 opens it.
    if (team != kNoTeam && HasWork() && static_cast<float>(generator.GetStartDelay()) <= m_openingLead && docked)
        m_agent.ChangeAction(&UfoMother401_Generator::ActionOpening);
}

void UfoMother401_Generator::ActionOpening(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendActionEvent(m_agent.IndexOfFunction(&UfoMother401_Generator::ActionOpening));
        PlayClip(m_openClip);
        return;
    }
    // There is no owner test here: a copy also moves on to ActionSpawning when its own clip ends,
    // so that step needs no event.
    if (phase == 1 && IsClipAtEnd()) m_agent.ChangeAction(&UfoMother401_Generator::ActionSpawning);
}

void UfoMother401_Generator::ActionSpawning(int32_t phase, void*, void*) {
    if (phase == 0) {
        // This is the message that OnMessage turns into generator.release, which the wave needs
        // because the constructor set generator.hold.
        DeliverMessage(kGeneratorTrigger, nullptr);
        return;
    }
    // Only the owner leaves this action by itself. ActionSpawnWait is not announced, so a copy
    // stays here until the event for ActionClosing arrives.
    if (phase == 1 && !IsRemoteCopy() && generator.waveFinished)
        m_agent.ChangeAction(&UfoMother401_Generator::ActionSpawnWait);
}

void UfoMother401_Generator::ActionSpawnWait(int32_t phase, void*, void*) {
    // 300 steps are 5 s at 1/60 s per step, counted from entry into this action, not from the
    // trigger.
    if (phase == 1 && !IsRemoteCopy() && m_actionRecord.steps >= kSpawnWaitSteps)
        m_agent.ChangeAction(&UfoMother401_Generator::ActionClosing);
}

void UfoMother401_Generator::ActionClosing(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendActionEvent(m_agent.IndexOfFunction(&UfoMother401_Generator::ActionClosing));
        PlayClip(m_closeClip);
        return;
    }
    // Without a "close" clip the hatch closes without waiting.
    if (phase == 1 && (m_closeClip < 0 || IsClipAtEnd())) m_agent.ChangeAction(&UfoMother401_Generator::ActionClosed);
}

// ---- Final generator ----

UfoMother401_FinalGenerator::UfoMother401_FinalGenerator(xgs::game::SceneObject::InitParamBase& param)
    : UfoMother401_GeneratorPanel(param, u"排出位置") {
    // The release sound is entry 7, so the table needs at least eight entries; with fewer, the
    // generator keeps its default spawnSound.
    if (m_sounds.presets.size() > static_cast<size_t>(kSoundRelease))
        generator.spawnSound = m_sounds.presets[static_cast<size_t>(kSoundRelease)];
    // The glow: green-white sparks pouring from the release point while a
    // wave is released; the colours are over 1 so the additive blend blooms.
    ParticleEmitterCore::InitParam glow;
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) glow.m_texture = effects->GetTexture(u"Particle3_k.dds");
    glow.m_blend_mode = 2;
    glow.m_color_start_a = glow.m_color_start_b = {1.0f, 10.0f, 5.0f, 1.0f};
    // Fading to black makes a spark disappear under the additive blend, where black adds nothing.
    glow.m_color_end = {0.0f, 0.0f, 0.0f, 1.0f};
    glow.m_life_min = 30;
    glow.m_life_max = 45;
    glow.m_direction = {0.0f, -1.0f, 0.0f, 1.0f};
    glow.m_cone_angle_max = 0.6f;
    glow.m_speed_min = 0.5f;
    glow.m_speed_max = 1.5f;
    glow.m_size_min = 6.0f;
    glow.m_size_max = 12.0f;
    glow.m_size_growth = 0.2f;
    glow.m_emit_count = 2;
    glow.m_emit_continuously = true;  // sized as a continuous emitter
    m_glow = std::make_unique<ParticleRender>();
    m_glow->Setup(glow, ReleaseMatrix());
    // Setup must run while the flag is still true, since it sizes the emitter from it. Clearing it
    // afterwards keeps the glow dark until ActionSpawning turns it on.
    m_glow->GetCore().Param().m_emit_continuously = false;
    AddKindActions(m_agent, this, {&UfoMother401_FinalGenerator::ActionIdle, &UfoMother401_FinalGenerator::ActionSpawning});
    m_agent.ChangeAction(&UfoMother401_FinalGenerator::ActionIdle);
}

UfoMother401_FinalGenerator::~UfoMother401_FinalGenerator() {
    // This covers a panel removed in the middle of a wave, with the hum still running. The fade is
    // shorter than the 3.0 used when a wave ends normally.
    if (m_spawnSound) m_spawnSound->FadeOut(0.5f);
    m_spawnSound.Reset();
}

void UfoMother401_FinalGenerator::SafeUpdate() {
    UfoMother401_PanelBase::SafeUpdate();
    // The glow is a separate object, so its matrix has to be renewed as the mothership carries the
    // panel along.
    if (m_glow) m_glow->SetMatrix(ReleaseMatrix());
}

void UfoMother401_FinalGenerator::Update(const xgs::game::UpdateContext& context) {
    UfoMother401_PanelBase::Update(context);
    if (m_spawnSound) m_spawnSound->SetPosition(GetPosition());
    StepGenerator();
    // The core is stepped even when it is not emitting, so that sparks already in flight finish
    // their lives after the glow is switched off.
    if (m_glow) m_glow->GetCore().Update();
}

void UfoMother401_FinalGenerator::SetGlowing(bool on) {
    if (m_glow) m_glow->GetCore().Param().m_emit_continuously = on;
}

bool UfoMother401_FinalGenerator::IsDamageable(const DamageInfo&) { return !released; }

void UfoMother401_FinalGenerator::OnDamageReaction(DamageInfo& damage) {
    UfoMother401_PanelBase::OnDamageReaction(damage);
    // Unlike the hatch kind, there is no durability test: the destroying hit also rouses the
    // enemies, plays the hit track and is announced.
    generator.EncountAll();
    tracks.PlayHit();
    SendHitEvent();
}

void UfoMother401_FinalGenerator::ActionIdle(int32_t phase, void*, void*) {
    if (phase == 0) {
        // Idle is announced because a copy has no way out of ActionSpawning by itself; this event
        // is what ends its hum and glow.
        SendActionEvent(m_agent.IndexOfFunction(&UfoMother401_FinalGenerator::ActionIdle));
        return;
    }
    if (phase != 1 || IsRemoteCopy()) return;
    // The hum and glow lead the wave by up to 180 steps, or 3 s: a start delay of 181 waits, 180
    // begins. No trigger is sent, as this kind does not hold its generator.
    if (team != kNoTeam && HasWork() && generator.GetStartDelay() <= kSpawnLead && docked)
        m_agent.ChangeAction(&UfoMother401_FinalGenerator::ActionSpawning);
}

void UfoMother401_FinalGenerator::ActionSpawning(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendActionEvent(m_agent.IndexOfFunction(&UfoMother401_FinalGenerator::ActionSpawning));
        if (!m_spawnSoundPlaying) {
            const size_t loop = static_cast<size_t>(kSoundSpawnLoop);
            xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
            if (player && loop < m_sounds.presets.size() && m_sounds.presets[loop].HasCue())
                m_spawnSound = player->Play3D(m_sounds.presets[loop], GetPosition());
            // The flag is set even when no sound could be played, because the exit phase also
            // relies on it to switch the glow off.
            m_spawnSoundPlaying = 1;
            SetGlowing(true);
        }
        return;
    }
    if (phase == 2) {
        if (m_spawnSoundPlaying) {
            if (m_spawnSound) m_spawnSound->FadeOut(3.0f);
            m_spawnSound.Reset();
            m_spawnSoundPlaying = 0;
            SetGlowing(false);
        }
        return;
    }
    if (!IsRemoteCopy() && generator.waveFinished) m_agent.ChangeAction(&UfoMother401_FinalGenerator::ActionIdle);
}
