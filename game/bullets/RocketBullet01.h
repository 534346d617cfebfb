#pragma once
// The unguided rocket and its dim variant: a glowing head with its light, a
// flame trail and a smoke trail; it keeps speeding up along its launch line
// (modes 0 and 2) or flies ballistically (mode 1) and shows an explosion
// where its controller reports a contact (mode 2: the large one, and flag
// 0x08 in its damage). Flight, contacts and damage are the controller's.
// Once finished it stops its trails and removes itself when both are empty.
//
// Custom parameter node, by position (read only when present and not
// empty): 0 int mode (0, 1, 2; others as 0), 1 int flame life, 2 int smoke
// count (0: no smoke), 3 float thrust in units per step squared. Without a
// node: 0, 40, 120, 0.1.
//
// Main thread, except Render on the render thread, which reads only what
// SafeUpdate copied. Owned by the scene's lists. World units; the trail
// scale is half the launch "AmmoSize".
#include <cstdint>

#include "game/bullets/ThrustTrailBullet.h"

class RocketBullet01 : public ThrustTrailBullet {
public:
    using InitParam = BulletBase::InitParam;
    static constexpr int32_t kDefaultFlameLife = 40;
    static constexpr int32_t kDefaultSmokeCount = 120;
    static constexpr float kDefaultThrust = 0.1f;
    static constexpr float kLightFactor = 20.0f;
    static constexpr uint32_t kLargeExplosionFlag = 0x08;

    explicit RocketBullet01(InitParam& param);

    void Update(const xgs::game::UpdateContext& context) override;

    int32_t Mode() const { return m_rocket_mode; }
    float TrailScale() const { return m_trail_scale; }
    float LightFactor() const { return m_light_factor; }
    float LightIntensity() const { return m_light_intensity; }
    // The light Render submits: radius and colour.
    float LightRadius() const { return m_light_factor * m_trail_scale; }
    tpk::mt::Vector LightColor() const { return m_light_color; }

protected:
    // The light's reach in trail scales and the share of the colour it shines with.
    void SetLight(float factor, float intensity);

private:
    float m_light_factor = kLightFactor;
    float m_light_intensity = 1.0f;
    int32_t m_rocket_mode = 0;
    float m_trail_scale = 0.0f;
};

// The same rocket with a smaller, dimmer light.
class RocketBullet01_LowLight : public RocketBullet01 {
public:
    static constexpr float kLowLightFactor = 8.0f;
    static constexpr float kLowLightIntensity = 0.1f;
    explicit RocketBullet01_LowLight(InitParam& param);
};
