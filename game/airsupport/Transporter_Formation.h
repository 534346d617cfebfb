#pragma once
// A group of transport ships that fly as one rigid formation and carry one
// heavy object (usually a large vehicle) hanging from wires. The formation
// flies the flight plan of TransporterBase as one object, hovering facing
// the heading it was given; each ship is a member with its own model at a
// fixed offset ("formation" entries). A textured wire runs from each
// ship's container node to the attachment point the cargo reports for
// that ship, drawn through the formation's occlusion box around the wires.
// Entering the release state lets the cargo go and the wires disappear.
//
// The cargo hears: 0x8000000d carried, 0x8000000e the formation's world
// matrix every step, 0x8000000f its attachment point for a member (asked
// before every draw), 0x80000010 released. Asked with 0x80000012 the
// formation writes a weak handle of its cargo. A delivered vehicle goes to
// the owner with the vehicle notice 0x8000000c.
//
// Made by class name ("Transporter_Formation") from a parameter file. Main
// thread, inside the scene passes; Render runs on the render thread and
// only reads the wire points written in SafeUpdate (the frame waits for the
// render thread before the next update). World units.
#include <cstdint>
#include <memory>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "animation_physics/visibility/Object.h"
#include "game/airsupport/TransporterBase.h"
#include "game/effects/EmitterParts.h"
#include "graphics/deferred/DrawUtility.h"

class Transporter_Formation : public TransporterBase, public xgs::umbra::Object {
public:
    static constexpr const char16_t* kKeyFormation = u"formation";
    static constexpr const char16_t* kWireTexture = u"wire_df.dds";
    static constexpr float kWireHalfWidth = 0.3f;
    static constexpr float kWireTopV = 30.0f;
    // A bound on what a parameter file may ask for.
    static constexpr int32_t kMaxMembers = 16;
    static constexpr int32_t kTeamCrew = 2;

    // Messages to and from the cargo.
    static constexpr uint32_t kMsgCarried = 0x8000000d;
    static constexpr uint32_t kMsgPlace = 0x8000000e;
    static constexpr uint32_t kMsgAnchor = 0x8000000f;
    static constexpr uint32_t kMsgReleased = 0x80000010;
    static constexpr uint32_t kMsgCargoQuery = 0x80000012;

    // 0x8000000f: the member index, and the point the cargo writes.
    struct AnchorQuery {
        int32_t index = 0;
        tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    };

    struct Member {
        tpm::InstanceNode* containerNode = nullptr;
        AnimationModel model;
        RagdollController ragdoll;
        tpk::mt::Vector offset{0.0f, 0.0f, 0.0f, 1.0f};
        int32_t mainLayer = -1;
        int32_t rotorLayer = -1;
        tpk::mt::Vector wireBottom{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector wireTop{0.0f, 0.0f, 0.0f, 1.0f};
    };

    explicit Transporter_Formation(InitParam& param);
    ~Transporter_Formation() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void StateRelease(int32_t phase, void* a, void* b) override;
    void StartCarrier(const tpk::ut::WeakPtr<xgs::game::SceneObject>& owner, const tpk::mt::Vector& target,
                      float heading, const char16_t* containerFile, const char16_t* vehicleFile,
                      const tpk::TpoValue* vehicleSetting, int32_t mode, float scale) override;
    void RegisterNetwork(const SupportNetworkRecord& record) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The carried object while it lives, else null.
    GameObjectBase* Cargo() const;
    const std::vector<std::unique_ptr<Member>>& Members() const { return m_members; }
    // Wires drawn by the next Render (0 when nothing is carried).
    uint32_t WireCount() const { return m_wireCount; }
    const xgl::ren::LinePoint* WirePoints() const { return m_wirePoints.data(); }

private:
    tpk::mt::Matrix MemberMatrix(const Member& member) const;

    tpk::ut::WeakPtr<xgs::game::SceneObject> m_cargo;
    bool m_carrying = false;
    xgl::anm::SoundPlaybackHandle m_flightSound;
    std::vector<std::unique_ptr<Member>> m_members;
    effects::EmitterTexture m_wireTexture;
    std::vector<xgl::ren::LinePoint> m_wirePoints;  // two a member
    uint32_t m_wireCount = 0;
};
