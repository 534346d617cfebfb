#pragma once
// The debris effect of a collapse: a burst emitter that throws one particle
// from every piece when the collapse starts and one from every held piece
// when it is released, and an impact emitter that raises dust where a piece
// strikes something fast enough. The same three events shake the cameras in
// proportion to the piece's size, the broken object's volume and its quake
// scale. The crash model waits until both emitters are empty before it
// removes itself.
//
// Main thread only (contact records reach it through the crash model's
// Update). Owned by its crash model through a shared handle. Positions in
// world units, particle lives in fixed 1/60 s steps, speeds in units per
// step.
#include <cstdint>
#include <vector>

#include "base/data/Tpo.h"
#include "base/math/Vector.h"
#include "game/effects/ParticleObject.h"

namespace xgs::game {
struct UpdateContext;
}

namespace map {

// One contact of a piece, reported during the physics step.
struct CrashContactRecord {
    tpk::mt::Vector contactPosition{0.0f, 0.0f, 0.0f, 1.0f};  // the first body's position without a point
    tpk::mt::Vector bodyPosition{0.0f, 0.0f, 0.0f, 1.0f};     // the event's first body
    tpk::mt::Vector pieceExtents{0.0f, 0.0f, 0.0f, 0.0f};     // half extents of the piece's drawn box
    tpk::mt::Vector pieceVelocity{0.0f, 0.0f, 0.0f, 1.0f};    // w is 1
    int32_t kind = 0;                                          // the crash model's class-record kind
    int32_t released = 0;  // held and now moving, or the collapse has no second wave
    float separatingSpeed = 0.0f;  // speed at which the bodies meet along the normal (units per second)
    float volume = 0.0f;           // the crash model's volume
};
static_assert(sizeof(CrashContactRecord) == 80);

// One piece at the collapse's start.
struct CrashBurstEntry {
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};  // the piece's drawn world position
    tpk::mt::Vector velocity{0.0f, 0.0f, 0.0f, 1.0f};  // the body's linear velocity, w 1
    tpk::mt::Vector extents{0.0f, 0.0f, 0.0f, 0.0f};   // half extents of the drawn box
};

class MapDestoryEffectBase {
public:
    virtual ~MapDestoryEffectBase() = default;
    virtual void Start(const std::vector<CrashBurstEntry>& entries, int32_t kind, const tpk::TpoDocument& burst,
                       float volume) = 0;
    virtual void EmitAtRelease(const tpk::mt::Vector& position, const tpk::mt::Vector& velocity,
                               const tpk::mt::Vector& halfExtents, float volume) = 0;
    virtual void OnContact(const CrashContactRecord& record, const tpk::TpoDocument& impact) = 0;
    virtual void Update(const xgs::game::UpdateContext& context) = 0;
    virtual void SafeUpdate() = 0;

    bool finished = false;
};

class MapDestoryEffect_Test : public MapDestoryEffectBase {
public:
    static constexpr uint32_t kImpactCapacity = 300;
    static constexpr uint32_t kImpactLifeMin = 45;
    static constexpr uint32_t kImpactLifeMax = 105;
    static constexpr float kImpactScale = 1.5f;
    static constexpr float kImpactSpin = 0.02f;
    static constexpr float kImpactSpeed = 0.075f;
    static constexpr float kBurstSpin = 0.03f;
    static constexpr float kBurstSpeed = 0.05f;
    static constexpr uint32_t kBurstLifeSpan = 60;
    static constexpr float kShakeScale = 3.0f;
    static constexpr int32_t kShakeMode = 1;
    static constexpr float kShakeCap = 0.3f;
    static constexpr float kShakeFloor = 1e-4f;

    struct InitParam {
        tpk::TpoDocument burst;   // the definition's element 0
        tpk::TpoDocument impact;  // the definition's element 1
        int32_t kind = 0;         // index into "type_setting"
        float quakeScale = 1.0f;
    };

    explicit MapDestoryEffect_Test(const InitParam& param);
    ~MapDestoryEffect_Test() override;

    void Start(const std::vector<CrashBurstEntry>& entries, int32_t kind, const tpk::TpoDocument& burst,
               float volume) override;
    void EmitAtRelease(const tpk::mt::Vector& position, const tpk::mt::Vector& velocity,
                       const tpk::mt::Vector& halfExtents, float volume) override;
    void OnContact(const CrashContactRecord& record, const tpk::TpoDocument& impact) override;
    void Update(const xgs::game::UpdateContext& context) override;
    void SafeUpdate() override;

    // The first value of the kind's "type_setting" element; 1 without one.
    static float TypeFactor(const tpk::TpoDocument& doc, int32_t kind);

    const ParticleRender& Burst() const { return m_burst; }
    const ParticleRender& Impact() const { return m_impact; }
    bool Ready() const { return m_ready; }
    bool EmitterLimit() const { return m_emitterLimit; }
    float SinceEmission() const { return m_sinceEmission; }
    int32_t EmissionCount() const { return m_emissionCount; }

protected:
    // A capped shake (nothing at kShakeFloor or less) sent to the cameras.
    virtual void SendShake(const tpk::mt::Vector& position, float strength);

private:
    void Shake(const tpk::mt::Vector& position, float strength);

    ParticleRender m_burst;
    float m_sinceEmission = 0.0f;
    bool m_ready = false;
    bool m_emitterLimit = true;
    ParticleRender m_impact;
    float m_quakeScale = 1.0f;
    int32_t m_emissionCount = 0;
};

}  // namespace map
