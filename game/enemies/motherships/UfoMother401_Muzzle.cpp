// The cannon panels' muzzle, glow, shots and bullet classes.
#include "game/enemies/motherships/UfoMother401_Muzzle.h"

#include "base/math/Matrix.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

// Gives a cannon panel its muzzle, glow and held sounds, and provides the helpers that build and
// fire its shots. Setup has to run first; World then supplies the muzzle matrix to both Shot and
// Place, or the panel's own when the locator is missing. The panel class drives the record:
// SafeUpdate places the glow, Update steps it, and damage goes through React or, at the end,
// OnDestroyed. The free functions look up a bullet class and create bullets from a record the
// caller owns.
void UfoMother401MuzzleRecord::Setup(UfoMother401_PanelBase& panel) {
    if (!panel.Model().GetMabEntry(&m_muzzle, kLocator) || !m_muzzle.IsValid()) {
        m_muzzle = {};
        tpk::DebugPrint(u"UfoMother401MuzzleRecord::Setup( no muzzle : %ls: the panel's origin fires )\n", kLocator);
    }
    ParticleEmitterCore::InitParam glow;
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) glow.m_texture = effects->GetTexture(kGlowTexture);
    glow.m_color_start_a = glow.m_color_start_b = {1.0f, 1.0f, 3.0f, 1.0f};
    glow.m_color_end = {0.0f, 0.0f, 0.0f, 1.0f};
    glow.m_blend_mode = 2;
    glow.m_life_min = glow.m_life_max = 20;
    glow.m_speed_min = 0.0f;
    glow.m_speed_max = 0.6f;
    glow.m_size_min = 6.0f;
    glow.m_size_max = 14.0f;
    glow.m_size_growth = -0.3f;
    glow.m_emit_count = 2;
    glow.m_emit_continuously = true;  // sized as a continuous emitter
    m_glow = std::make_unique<ParticleRender>();
    m_glow->Setup(glow, World(panel));
    // Cleared only after Setup has sized the emitter with the flag on; SetGlow turns it on again.
    m_glow->GetCore().Param().m_emit_continuously = false;
    tracks.Setup(panel);
}

void UfoMother401MuzzleRecord::Step(const UfoMother401_PanelBase& panel) {
    // Stepped even with emission off, so sparks already in the air can live out their time.
    if (m_glow) m_glow->GetCore().Update();
    tracks.Update();
    for (xgl::anm::SoundPlaybackHandle* sound : {&chargeSound, &fireSound})
        if (*sound) (*sound)->SetPosition(panel.GetPosition());
}

void UfoMother401MuzzleRecord::React(UfoMother401_PanelBase& panel) {
    // The hit that destroys the panel gets no hit event or hit track from here; OnDestroyed plays
    // the destroyed track.
    if (panel.durability <= 0.0f) return;
    panel.SendHitEvent();
    tracks.PlayHit();
}

void UfoMother401MuzzleRecord::StopSound(xgl::anm::SoundPlaybackHandle& sound, float seconds) {
    if (sound) {
        if (seconds > 0.0f) sound->FadeOut(seconds);
        else sound->Stop();
    }
    // Let go in every case, so the caller's handle is empty afterwards and a second call does
    // nothing.
    sound.Reset();
}

Matrix UfoMother401MuzzleRecord::World(const UfoMother401_PanelBase& panel) const {
    if (!m_muzzle.IsValid()) return panel.GetWorld();
    Matrix out;
    m_muzzle.GetWorldMatrix(out);
    return out;
}

Vector UfoMother401MuzzleRecord::Down(const UfoMother401_PanelBase& panel) {
    const Vector up = panel.GetWorld().GetRow(1);
    return {-up.x, -up.y, -up.z, 0.0f};
}

Matrix UfoMother401MuzzleRecord::Shot(const UfoMother401_PanelBase& panel, const Vector& direction) const {
    Matrix shot;
    Matrix::FromDirection(shot, direction);
    // Only the muzzle's position is used; its own rotation has no effect on the shot.
    const Vector at = World(panel).GetRow(3);
    shot.SetRow(3, {at.x, at.y, at.z, 1.0f});
    return shot;
}

void UfoMother401MuzzleRecord::SetGlow(bool emit) {
    if (m_glow) m_glow->GetCore().Param().m_emit_continuously = emit;
}

void UfoMother401MuzzleRecord::SetGlowColour(const Vector& start) {
    if (!m_glow) return;
    // Both start colours are set together, which lets GlowColour report the first one for the
    // pair.
    m_glow->GetCore().Param().m_color_start_a = start;
    m_glow->GetCore().Param().m_color_start_b = start;
}

bool UfoMother401MuzzleRecord::IsGlowing() const { return m_glow && m_glow->GetCore().Param().m_emit_continuously; }

Vector UfoMother401MuzzleRecord::GlowColour() const {
    return m_glow ? m_glow->GetCore().Param().m_color_start_a : Vector{0.0f, 0.0f, 0.0f, 0.0f};
}

void UfoMother401MuzzleRecord::Place(const UfoMother401_PanelBase& panel) {
    if (m_glow) m_glow->SetMatrix(World(panel));
}

xgs::game::SceneObject::FactoryBase* UfoMother401FindBulletFactory(const char16_t* name, uint8_t& traced,
                                                                   const char16_t* who) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    // A null or empty name is never looked up and counts as not found.
    xgs::game::SceneObject::FactoryBase* factory = system && name && name[0] ? system->GetSceneObjectFactory(name) : nullptr;
    // The flag belongs to the caller, so repeated lookups by one holder trace a single time. A
    // lookup that succeeds leaves it untouched.
    if (!factory && !traced) {
        traced = 1;
        tpk::DebugPrint(u"%ls( no bullet class : %ls: it fires nothing )\n", who, name ? name : u"(none)");
    }
    return factory;
}

bool UfoMother401FireBullet(UfoMother401_PanelBase& panel, xgs::game::SceneObject::FactoryBase* factory,
                            BulletBase::InitParam& record, const Matrix& at) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    // Checked before the record is touched, so a failed call here leaves it as it was.
    if (!factory || !system) return false;
    // Team and owner are written into the caller's record and stay there; its other fields go to
    // the bullet as the caller set them.
    record.m_team = panel.team;
    record.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(panel.LockSelf());
    return system->CreateSceneObject(&at, factory, record) != nullptr;
}

audio::SePreset UfoMother401HitSound(const UfoMother401_PanelBase& panel, int32_t entry) {
    const auto& presets = panel.Sounds().presets;
    // The sign is tested before the cast, as -1 would otherwise turn into a huge index.
    return entry >= 0 && static_cast<size_t>(entry) < presets.size() ? presets[static_cast<size_t>(entry)]
                                                                    : audio::SePreset();
}

// ---- The cannons' shared passes ----

void UfoMother401_CannonPanel::SafeUpdate() {
    muzzle.Place(*this);
    UfoMother401_PanelBase::SafeUpdate();
}

void UfoMother401_CannonPanel::Update(const xgs::game::UpdateContext& context) {
    // The base goes first, so the held sounds are moved to the position the panel has after its
    // own step.
    UfoMother401_PanelBase::Update(context);
    muzzle.Step(*this);
    StepHitCooldown();
}

void UfoMother401_CannonPanel::OnDamageReaction(DamageInfo& damage) {
    // React judges by durability, so it runs after the base has dealt with the hit.
    UfoMother401_PanelBase::OnDamageReaction(damage);
    muzzle.React(*this);
}

void UfoMother401_CannonPanel::OnDestroyed(DamageInfo&) { muzzle.tracks.PlayDestroyed(); }

// The tracks are passed along because they live in the muzzle record and not in the panel base.
void UfoMother401_CannonPanel::ReceiveEvent(tpk::SerialStream& stream) { ReceivePanelKindEvent(*this, muzzle.tracks, stream); }
