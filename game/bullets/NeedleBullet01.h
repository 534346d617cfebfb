#pragma once
// A thin needle (the giant bee's sting among others): it flies and hits
// through its controller, passes through the characters it damages unless
// it is explosive, and after its first contact stays where it ended for
// kLingerSteps steps before it goes. An explosive needle bursts into smoke,
// debris and a camera shake at its first contact. It draws as a flat
// textured ribbon along its flight (draw mode 0) or as a small double
// pyramid (mode 1); other modes draw nothing but fly and hit alike.
//
// Custom parameter node, by position: 0: int, the draw mode.
//
// Main thread, except Render, which the render thread calls while the
// occlusion object is visible; it reads only the draw copy SafeUpdate made.
// Owned by the scene's lists; the needle owns its controller, occlusion
// object and texture. World units; "AmmoSize" is the needle's half width,
// and it is 50 sizes long.
#include <cstdint>

#include "animation_physics/visibility/Object.h"
#include "game/bullets/BulletBase.h"
#include "game/effects/EmitterParts.h"
#include "graphics/deferred/DrawUtility.h"

class NeedleBullet01 : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;

    // Steps a needle that hit something stays after its flight ended.
    static constexpr int32_t kLingerSteps = 300;
    // The needle's half length in sizes.
    static constexpr float kHalfLength = 25.0f;
    static constexpr int32_t kSpikeVertexCount = 24;
    // What a spike vertex holds (48 bytes, the draw utility's mesh vertex).
    struct SpikeVertex {
        float position[3];
        float uv[2];
        float color[4];
        float normal[3];
    };
    static_assert(sizeof(SpikeVertex) == 48);
    // The spike: eight triangles, four from each tip to the square waist.
    static const SpikeVertex (&SpikeMesh())[kSpikeVertexCount];

    explicit NeedleBullet01(InitParam& param);
    ~NeedleBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    int32_t DrawMode() const { return m_draw_mode; }
    bool HasHit() const { return m_hit != 0; }
    int32_t Linger() const { return m_linger; }
    const tpk::mt::Matrix& DrawMatrix() const { return m_draw_matrix; }
    // What Render would draw this frame: the ribbon's two points (mode 0).
    void BuildRibbon(xgl::ren::LinePoint (&out)[2]) const;

private:
    void React(const BulletContact& contact);
    void SpawnDebris(const tpk::mt::Vector& at, const tpk::mt::Vector& normal, float x);
    tpk::mt::Matrix OcclusionMatrix() const;

    effects::EmitterTexture m_texture;  // "針.dds"
    uint8_t m_hit = 0;
    int32_t m_linger = kLingerSteps;
    tpk::mt::Matrix m_draw_matrix = tpk::mt::kIdentityMatrix;
    int32_t m_draw_mode = 0;
    float m_draw_size = 0.0f;
    tpk::mt::Vector m_draw_color{1.0f, 1.0f, 1.0f, 1.0f};
};
