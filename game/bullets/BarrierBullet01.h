#pragma once
// BarrierBullet01: a shield wall that a weapon throws. It flies in stick
// mode; where it sticks it stands upright on the surface and plays its
// model's "wakeup" animation. The wall is a section of a cylinder around the
// device (one segment per 0.0872 rad of its arc, a front band from its foot
// to its top and a skirt band 2 units deep under the foot) that rises from
// nothing over its first 10 steps. Its triangles are a physics phantom
// (filter word 12) tagged with the shooter's team, which stops every shot
// of a hostile team and lets friendly ones pass; the damage those shots send
// wears down a durability taken from the shooter's damage value (damage
// flagged 0x40 only flashes it). At zero durability it breaks: it tells the
// other peers once (event 4, never echoed) and removes itself. Its
// shooter's order removes it too, as does the end of its controller's life.
//
// Custom parameter node, by position: 0 float arc (radians), 1 float
// radius, 2 float height, 3 floats scale (x, y, z; a missing element is 0),
// 4 floats offset. An arc of 0 or less (or a wall that is not finite)
// builds no wall (traced); the device still flies and sticks. A model
// without a "main" layer plays nothing.
//
// Main thread, except Render (render thread, reading what SafeUpdate kept
// and the wall's vertices, fixed after construction). Owned by the scene's
// lists; it owns its phantom and shapes. World units, steps.
#include <cstdint>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/visibility/Object.h"
#include "base/math/Geometry.h"
#include "game/bullets/BulletBase.h"
#include "game/effects/EmitterParts.h"
#include "platform/physics/Body.h"

// A vertex of the wall's strips as the draw utility takes them.
struct BarrierVertex {
    float position[3];
    float uv[2];
};
static_assert(sizeof(BarrierVertex) == 20);

class BarrierBullet01 : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;
    static constexpr int32_t kBarrierBroken = 4;
    static constexpr float kSegmentArc = 0.0872f;
    // A wall wider than this many segments is data gone wrong.
    static constexpr uint32_t kMostSegments = 1024;
    static constexpr uint32_t kPhantomFilter = 12;
    static constexpr uint32_t kRiseSteps = 10;
    static constexpr float kSkirtDepth = 2.0f;
    // Damage with this flag flashes the wall without wearing it.
    static constexpr uint16_t kNoWearFlag = 0x40;

    explicit BarrierBullet01(InitParam& param);
    ~BarrierBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void Network_OnReceive(tpk::SerialStream& stream) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    uint32_t Segments() const { return m_segments; }
    const std::vector<BarrierVertex>& Front() const { return m_front; }
    const std::vector<BarrierVertex>& Skirt() const { return m_skirt; }
    float Durability() const { return m_durability; }
    float Alpha() const { return m_alpha; }
    bool Woken() const { return m_woken; }
    // The colour SafeUpdate kept for drawing.
    const tpk::mt::Vector& RenderColor() const { return m_render_color; }
    const tpk::mt::Box& LocalBox() const { return m_local_box; }
    pal::physics::ShapePhantom* Phantom() const { return m_phantom.Get(); }

private:
    void BuildWall(const tpk::TpoValue* node);
    void SendBarrierBroken();

    float m_model_scale = 1.0f;
    AnimationModel m_model;
    int32_t m_main_row = -1;
    bool m_woken = false;
    tpk::mt::Matrix m_render_matrix = tpk::mt::kIdentityMatrix;
    float m_render_alpha = 0.0f;
    effects::EmitterTexture m_texture;  // "barrier.dds"
    std::vector<BarrierVertex> m_front;
    std::vector<BarrierVertex> m_skirt;
    float m_durability = 0.0f;
    uint32_t m_segments = 0;
    uint32_t m_rise_steps = 0;
    uint32_t m_flash = 2;
    tpk::mt::Vector m_render_color{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Box m_local_box;
    xgs::havok::PhysicsRef<pal::physics::ShapePhantom> m_phantom;
    int32_t m_phantom_team = -1;
    xgs::havok::PhysicsRef<pal::physics::Shape> m_wall_shape;
    float m_alpha = 0.0f;
    bool m_broken_remote = false;
};
