#pragma once
// What the two cannon panels of mothership 401 share: the muzzle (the
// model's "発射口" locator) with its glow emitter, the straight-down shot
// matrix, the material tracks and hit reaction, the held charge and fire
// sounds, and bullet creation through a class factory.
// Owned by its panel; main thread only. World units; steps of 1/60 s.
#include <cstdint>
#include <memory>

#include "animation_physics/animation/ModelLocator.h"
#include "game/bullets/BulletBase.h"
#include "game/effects/ParticleObject.h"
#include "game/enemies/motherships/UfoMother401_Core.h"

class UfoMother401MuzzleRecord {
public:
    static constexpr const char16_t* kLocator = u"発射口";
    static constexpr const char16_t* kGlowTexture = u"Particle3_k.dds";

    // Finds the muzzle on the panel's model, makes the glow (emission off)
    // and sets the material tracks up.
    void Setup(UfoMother401_PanelBase& panel);
    // Each step: the glow, the tracks; the held sounds follow the panel.
    void Step(const UfoMother401_PanelBase& panel);
    // A hit that left the panel alive: the hit event and the hit track.
    void React(UfoMother401_PanelBase& panel);
    // Fades a held sound out (0: stops it at once) and lets it go.
    static void StopSound(xgl::anm::SoundPlaybackHandle& sound, float seconds);
    // The muzzle's world matrix; the panel's own without a muzzle.
    tpk::mt::Matrix World(const UfoMother401_PanelBase& panel) const;
    // A shot matrix at the muzzle: its z axis along `direction`.
    tpk::mt::Matrix Shot(const UfoMother401_PanelBase& panel, const tpk::mt::Vector& direction) const;
    // Straight down from the panel (its up axis negated).
    static tpk::mt::Vector Down(const UfoMother401_PanelBase& panel);

    void SetGlow(bool emit);
    void SetGlowColour(const tpk::mt::Vector& start);
    bool IsGlowing() const;
    tpk::mt::Vector GlowColour() const;
    // SafeUpdate: the emitter follows the muzzle.
    void Place(const UfoMother401_PanelBase& panel);

    bool HasMuzzle() const { return m_muzzle.IsValid(); }

    UfoMother401PanelTracks tracks;
    xgl::anm::SoundPlaybackHandle chargeSound;
    xgl::anm::SoundPlaybackHandle fireSound;

private:
    tpm::ModelLocator m_muzzle;
    std::unique_ptr<ParticleRender> m_glow;
};

// A bullet class by name; null (and one trace per holder, `traced`) when
// the scene has none.
xgs::game::SceneObject::FactoryBase* UfoMother401FindBulletFactory(const char16_t* name, uint8_t& traced,
                                                                   const char16_t* who);
// One bullet of `record` from the factory at the matrix, the panel's team;
// false when nothing was made.
bool UfoMother401FireBullet(UfoMother401_PanelBase& panel, xgs::game::SceneObject::FactoryBase* factory,
                            BulletBase::InitParam& record, const tpk::mt::Matrix& at);
// The se_table entry as a bullet's hit sound (an empty preset without one).
audio::SePreset UfoMother401HitSound(const UfoMother401_PanelBase& panel, int32_t entry);

// The passes both cannons share: the glow follows the muzzle, the tracks,
// the hit cooldown and the held sounds step, hits restart the hit track,
// the kinds' receiver takes the events, and a kind's action is announced
// once the panel is in the scene.
class UfoMother401_CannonPanel : public UfoMother401_PanelBase {
public:
    explicit UfoMother401_CannonPanel(xgs::game::SceneObject::InitParamBase& param) : UfoMother401_PanelBase(param) {
        muzzle.Setup(*this);
    }

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void OnDamageReaction(DamageInfo& damage) override;
    void OnDestroyed(DamageInfo& damage) override;
    void ReceiveEvent(tpk::SerialStream& stream) override;

    UfoMother401MuzzleRecord muzzle;

protected:
    // Announces the kind's action (not while being made: nothing on the
    // wire knows the panel yet).
    template <typename T>
    void Announce(const StateMachineTable::Agent<T>& agent, typename StateMachineTable::Agent<T>::Method action) {
        if (LockSelf()) SendActionEvent(agent.IndexOfFunction(action));
    }
    // Whichever agent runs the kind's action (a peer's event starts it by index).
    template <typename T>
    bool IsRunning(const StateMachineTable::Agent<T>& agent, typename StateMachineTable::Agent<T>::Method action) const {
        return m_actionRecord.current && CurrentActionIndex() == agent.IndexOfFunction(action);
    }
};
