#pragma once
// A single transport ship with a rotor that brings one
// Transporter_Container to a drop point: it flies the flight plan of
// TransporterBase, carries the container on the model node named by
// "container_node" (the container lies exactly on that node every step)
// and lets go of it in the first step of the release state; the container
// then falls and delivers its cargo. A container class that names no
// Transporter_Container leaves the ship flying its plan empty.
//
// Made by class name ("Transporter") from a parameter file. Main thread,
// inside the scene passes; the ship owns its model, ragdoll and flight
// sound, the scene system owns the container. World units.
#include <cstdint>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "game/airsupport/TransporterBase.h"

class Transporter_Container;

class Transporter : public TransporterBase {
public:
    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kKeyRagdoll = u"ragdoll";
    static constexpr const char16_t* kKeyContainerNode = u"container_node";
    static constexpr const char16_t* kMainLayer = u"main";
    static constexpr const char16_t* kRotorLayer = u"roter";
    static constexpr const char16_t* kFlyClip = u"fly";
    static constexpr const char16_t* kRotorClip = u"roll";
    static constexpr const char16_t* kFlightSound = u"ポーターズ飛行";
    static constexpr float kRotorSpeed = 3.4567f;

    explicit Transporter(InitParam& param);
    ~Transporter() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void StateRelease(int32_t phase, void* a, void* b) override;
    void StartCarrier(const tpk::ut::WeakPtr<xgs::game::SceneObject>& owner, const tpk::mt::Vector& target,
                      float heading, const char16_t* containerFile, const char16_t* vehicleFile,
                      const tpk::TpoValue* vehicleSetting, int32_t mode, float scale) override;
    void RegisterNetwork(const SupportNetworkRecord& record) override;

    // The carried container while it lives, else null.
    Transporter_Container* Container() const;
    AnimationModel& Model() { return m_model; }
    // The container node's world matrix (the ship's own without that node).
    tpk::mt::Matrix ContainerMatrix() const;
    bool HasFlightSound() const { return static_cast<bool>(m_flightSound); }

private:
    AnimationModel m_model;
    RagdollController m_ragdoll;
    tpm::InstanceNode* m_containerNode = nullptr;
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_container;
    int32_t m_mainLayer = -1;
    int32_t m_rotorLayer = -1;
    xgl::anm::SoundPlaybackHandle m_flightSound;
};

// The looping flight cue of the transport ships at `at`; empty when the
// preset is not found.
xgl::anm::SoundPlaybackHandle PlayTransporterFlightSound(const tpk::mt::Vector& at);
// Plays "fly" on the main layer and "roll" on the rotor layer at the rotor
// speed; the layers' indices (-1 when missing) go to `main` and `rotor`.
void StartTransporterClips(AnimationModel& model, int32_t& main, int32_t& rotor);
// One animated step of a ship's model at `world`.
void StepTransporterModel(AnimationModel& model, RagdollController& ragdoll, int32_t main,
                          const tpk::mt::Matrix& world);
