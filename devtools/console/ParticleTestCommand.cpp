/*
 * Fills the scene with effects for viewing, by two routes. MakeTestObjects and MakeChargeTest
 * create effect objects straight in the scene, so they work without the effect utility;
 * ParticleTest then calls the utility's spawns, which are skipped when there is none. The charge
 * needs stepping from outside, so ChargeTestDriver updates it while holding it only weakly, and
 * removes both when the test is over. Nothing is created until a scene and a camera for view 0 are
 * found.
 */
#include "devtools/console/ParticleTestCommand.h"

#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/ImpactEffects.h"
#include "game/effects/LightEffect.h"
#include "game/effects/LineParticleObject.h"
#include "game/effects/LineStripObject.h"
#include "game/effects/ParticleObject.h"
#include "game/effects/UfoRoboCanonChargeEffect.h"

namespace mt = tpk::mt;

namespace {

constexpr float kParticleTestPi = 3.1415927f;
constexpr mt::Vector kUp{0.0f, 1.0f, 0.0f, 1.0f};
constexpr mt::Vector kDown{0.0f, -1.0f, 0.0f, 1.0f};
constexpr mt::Vector kRed{1.0f, 0.0f, 0.0f, 1.0f};
// The spawns of small hits are made just in front of the origin.
constexpr mt::Vector kHitPoint{0.0f, 1.0f, 1.0f, 1.0f};
constexpr mt::Vector kFlashPoint{0.0f, 0.0f, 1.0f, 1.0f};
// Points along -z, from the hit and flash points at z = 1 back to the plane of the origin.
constexpr mt::Vector kTowardsOrigin{0.0f, 0.0f, -1.0f, 1.0f};

bool HasViewCamera(xgs::game::System& scene) {
    return scene.GetView(0).LockActive() || !scene.GetViewCameras(0).empty();
}

// The effect objects made directly, with settings that show each at the
// point: a puff of smoke, falling leaves, a spray of sparks, breaking glass,
// a green flash and a fiery streamer.
void MakeTestObjects(xgs::game::System& scene, const EffectGenUtil* util) {
    const mt::Vector& at = db::kParticleTestPoint;

    ParticleObject::InitParam smoke;
    smoke.m_texture_name = u"APP:\\EFFECT\\BASIC.RAB@煙_01.DDS";
    smoke.m_position = at;
    smoke.m_direction = kUp;
    smoke.m_initial_count = 40;
    smoke.m_life_min = 120;
    smoke.m_life_max = 180;
    // A quarter of pi is 45 degrees; the sparks below use 60 and the streamer 30, so the three
    // spread differently about the same upward direction.
    smoke.m_cone_angle_max = kParticleTestPi / 4.0f;
    smoke.m_speed_min = 0.01f;
    smoke.m_speed_max = 0.05f;
    smoke.m_size_min = 0.5f;
    smoke.m_size_max = 1.0f;
    smoke.m_size_growth = 0.01f;
    CreateParticleObject(scene, nullptr, smoke);

    LeafFallEffect::InitParam leaves;
    leaves.m_position = at;
    leaves.m_normal = kUp;
    // The normal and the incoming direction are separate inputs; here they are exact opposites, as
    // for a hit straight down on level ground.
    leaves.m_incoming = kDown;
    leaves.m_leaf_count = 24;
    leaves.m_life = 180;
    scene.CreateLeafFallEffect(leaves);

    LineParticleObject::InitParam sparks;
    sparks.m_texture_name = u"APP:\\EFFECT\\BASIC.RAB@SPARK_01.DDS";
    sparks.m_position = at;
    sparks.m_direction = kUp;
    sparks.m_initial_count = 30;
    sparks.m_life_min = 30;
    sparks.m_life_max = 60;
    sparks.m_blend_mode = 2;
    sparks.m_cone_angle_max = kParticleTestPi / 3.0f;
    sparks.m_speed_min = 0.1f;
    sparks.m_speed_max = 0.3f;
    // The acceleration points down while the sparks set out around the upward direction, so it
    // works against their rise.
    sparks.m_acceleration = {0.0f, -0.005f, 0.0f, 1.0f};
    sparks.m_width_min = sparks.m_width_max = 0.1f;
    sparks.m_color_start = {3.0f, 2.0f, 1.0f, 1.0f};
    sparks.m_color_end = {2.0f, -1.0f, -1.0f, 0.0f};
    CreateLineParticleObject(scene, nullptr, sparks);

    GlassClashEffect::InitParam glass;
    glass.m_position = at;
    glass.m_normal = kUp;
    scene.CreateGlassClashEffect(glass);

    StencilLight::InitParam flash;
    flash.m_position = at;
    flash.m_start_color = {0.0f, 4.0f, 0.0f, 1.0f};
    flash.m_end_color = {0.0f, 0.0f, 0.0f, 0.0f};
    flash.m_radius = 15.0f;
    flash.m_life = 120;
    scene.CreateStencilLight(flash);

    LineStripObject::InitParam streamer;
    // The utility only supplies the texture here; without it the streamer is still made, with the
    // texture its InitParam starts with.
    if (util) streamer.m_texture = util->GetTexture(u"火炎_01.dds");
    streamer.m_position = at;
    streamer.m_direction = kUp;
    streamer.m_initial_count = 16;
    streamer.m_life_min = 120;
    streamer.m_life_max = 150;
    streamer.m_cone_angle_max = kParticleTestPi / 6.0f;
    streamer.m_speed_min = 0.02f;
    streamer.m_speed_max = 0.1f;
    streamer.m_width_min = streamer.m_width_max = 0.3f;
    streamer.m_color_start = {2.0f, 1.0f, 0.5f, 1.0f};
    streamer.m_color_end = {1.0f, 0.2f, 0.0f, 0.0f};
    streamer.m_tex_coord_mode = 1;
    CreateLineStripObject(scene, nullptr, streamer);
}

// Stands in for the saucer robot's charge: steps a cannon charge at the test
// point for kChargeTestSteps steps, then removes it and itself.
class ChargeTestDriver : public xgs::game::SceneObject {
public:
    static constexpr uint32_t kChargeTestSteps = 600;
    struct InitParam : xgs::game::SceneObject::InitParamBase {};

    explicit ChargeTestDriver(InitParam& param) : SceneObject(param) { EnableUpdates(UpdateFlags::Update); }

    void Update(const xgs::game::UpdateContext&) override {
        // The charge is held weakly, so one that was removed elsewhere gives an empty handle here,
        // and the driver removes itself instead of using it.
        xgs::game::SceneObjectHandle charge = m_charge.Lock();
        // The count is compared before it is raised: calls 1 to 600 see 0 to 599 and step the
        // charge, call 601 sees 600 and ends the test. A missing charge ends it at once.
        if (!charge || m_steps++ >= kChargeTestSteps) {
            if (charge) charge->Remove();
            Remove();
            return;
        }
        // The handle is of the base type; the cast holds because MakeChargeTest stores nothing but
        // a UfoRoboCanonChargeEffect in m_charge. The driver's own world matrix is what places the
        // charge.
        static_cast<UfoRoboCanonChargeEffect*>(charge.Get())->Update(GetWorld());
    }

    // Set by MakeChargeTest right after creation. It must be filled before the first Update, which
    // would take an empty one for a finished test.
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_charge;

private:
    uint32_t m_steps = 0;
};

// A cannon charge at the test point, its muzzle facing away from the camera
// so the streaks fly in from behind it.
void MakeChargeTest(xgs::game::System& scene) {
    UfoRoboCanonChargeEffect::InitParam charge;
    charge.m_ring_radius = 0.6f;
    charge.m_ring_length = 2.0f;
    charge.m_ring_tilt = 0.6f;
    charge.m_streak_distance = 20.0f;
    charge.m_glow_offset = 0.3f;
    charge.m_glow_growth = 0.02f;
    charge.m_glow_max = 2.5f;
    charge.m_ribbon_width_min = 0.3f;
    charge.m_ribbon_width_max = 0.7f;
    charge.m_ribbon_color[0] = 0.4f;
    charge.m_ribbon_color[1] = 0.8f;
    charge.m_ribbon_color[2] = 1.0f;
    charge.m_glow_color = {0.6f, 0.9f, 1.0f, 1.0f};
    charge.m_streak_color = {0.5f, 0.8f, 1.0f, 1.0f};
    // The charge is made at the identity; its place comes from the driver's matrix, which Update
    // hands over at each step.
    UfoRoboCanonChargeEffect* effect = scene.CreateUfoRoboCanonChargeEffect(&tpk::mt::kIdentityMatrix, charge);
    if (!effect) return;
    mt::Matrix muzzle = mt::kIdentityMatrix;
    // Row 3 holds the translation, so the driver stands at (0, 3, 10) without any rotation.
    muzzle.SetRow(3, db::kParticleTestPoint);
    ChargeTestDriver::InitParam driverParam;
    ChargeTestDriver* driver = scene.CreateTyped<ChargeTestDriver>(&muzzle, driverParam);
    if (!driver) {
        // Without a driver nothing here would step or remove the charge, so it is taken away
        // again.
        effect->Remove();
        return;
    }
    driver->m_charge = effect->LockSelf();
    driver->AddRider(effect);
}

}  // namespace

namespace db {

bool ParticleTest(const xgs::debug::CommandArgs&) {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene || !HasViewCamera(*scene)) return false;
    EffectGenUtil* util = EffectGenUtil::GetInstance();
    MakeTestObjects(*scene, util);
    MakeChargeTest(*scene);
    if (!util) {
        tpk::DebugPrint("particle_test: no effect utility; the spawns are skipped\n");
        // Still a success: the objects made directly are there to look at.
        return true;
    }
    const mt::Vector& p = kParticleTestPoint;
    util->SpawnExplosion(p, kUp, 1.0f, 1.0f);
    util->SpawnFire(p, kUp, 1.0f);
    util->SpawnSmoke(p, kUp, 1.0f);
    util->SpawnLargeExplosion(p, kUp, 1.0f, 1.0f);
    util->SpawnSmokeRing(p, kUp, 1.0f);
    util->SpawnDustRing(p, kUp, 1.0f, 1.0f, 60, 1.0f);
    util->SpawnSmokePuff(p, kUp, 1.0f, 0.0f, kParticleTestPi / 2.0f);
    util->SpawnBloodSpray(p, kUp, kRed, 1.0f);
    util->SpawnBloodSplash(p, kUp, kRed, 1.0f, 1.0f);
    util->SpawnHumanBlood(p, kUp, kUp, kRed, 1.0f);
    util->SpawnDustHit(p, kUp, kUp, 1.0f);
    util->SpawnDebrisHit(p, kUp, kUp, 1.0f, 1.0f, 1.0f, 3.0f, 1.0f);
    util->SpawnLightFlash(kFlashPoint, kRed, 1.0f, 60);
    util->SpawnGlassClash(kHitPoint, kTowardsOrigin, kTowardsOrigin, 1.0f);
    util->SpawnClaySplash(kHitPoint, kTowardsOrigin, kTowardsOrigin, 1.0f);
    util->SpawnSparkHit(kHitPoint, kUp, kUp, 1.0f);
    util->SpawnLeafFall(kHitPoint, kDown, kDown, 1.0f);
    util->SpawnObjectHitSparks(kHitPoint, kDown, kDown, 1.0f);
    util->SpawnDirt(kHitPoint, kUp, 1.0f);
    return true;
}

}  // namespace db
