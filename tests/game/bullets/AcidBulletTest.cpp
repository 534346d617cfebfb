// The acid gob: its trailing quads and box, the splash settings by detail
// divisor, and a gob dropped head-on onto a floor under a camera, whose
// droplets leave within the cone around the mirrored flight.
#include <algorithm>
#include <cmath>

#include "framework/scene/SceneCamera.h"
#include "game/bullets/AcidBullet01.h"
#include "game/bullets/BulletEffects.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/ParticleObject.h"
#include "game/objects/GameDataLink.h"
#include "tests/game/bullets/SolidRig.h"

namespace acid_bullet_test {

using namespace bullettest;

// Online or not for the test's span; the link before comes back after.
class OnlineGame : public GameDataLink {
public:
    // The initialiser runs before the body, so GetGameData() still gives the previous link here.
    // Read after SetGameDataLink(this) it would give this object, and the destructor would then
    // put back a link to a game that is going away.
    OnlineGame() : m_before(&GetGameData()) { SetGameDataLink(this); }
    ~OnlineGame() override { SetGameDataLink(m_before); }
    bool IsOnlineMode() const override { return online; }
    bool online = false;

private:
    GameDataLink* m_before;
};

class AcidBulletTest : public SolidScene {
protected:
    // A camera at `at` looking along +z.
    void AddCamera(const Vector& at) {
        m_scene->GetView(0).requested = {0, 0, 64, 64};
        xgs::game::SceneCamera::InitParamBase view;
        view.viewIndex = 0;
        view.world = Translation(at);
        view.cell = m_scene->GetCell();
        new xgs::game::SceneCamera(view);
        // RegisterView takes view.self, which nothing in this method sets before the camera is
        // constructed from the same record, so the construction has to come first.
        m_scene->RegisterView(view.self);
        Frames(1);
    }
};

TEST_F(AcidBulletTest, EightQuadsShrinkByAQuarterOneSizeApartBehindTheGob) {
    BulletBase::InitParam param = Record(nullptr, 1.0f);
    param.m_size = 0.5f;
    auto* acid = Shoot<AcidBullet01>(u"AcidBullet01", param, P(0, 1, 0), P(0, 0, 1));
    ASSERT_NE(acid, nullptr);
    // The record's size of 0.5 gives an acid size four times as large. The two must not be mixed
    // up below: the quads' sizes start from the 2.0, while their spacing is the record's 0.5.
    EXPECT_FLOAT_EQ(acid->AcidSize(), 2.0f);
    acid->SafeUpdate();
    xgl::ren::ParticleRecord quads[AcidBullet01::kQuads];
    acid->BuildQuads(quads);
    float size = 2.0f;
    // The gob is expected still at z = 0, so quad k lies at -0.5k: the first at the gob itself,
    // the eighth at -3.5. The sizes run 2, 1.5, 1.125 and so on, down to about 0.27.
    for (int k = 0; k < AcidBullet01::kQuads; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(quads[k].size, size);
        EXPECT_FLOAT_EQ(quads[k].position[2], -0.5f * static_cast<float>(k));
        EXPECT_FLOAT_EQ(quads[k].position[1], 1.0f);
        EXPECT_FLOAT_EQ(quads[k].normal[2], 1.0f);
        EXPECT_FLOAT_EQ(quads[k].color[1], 0.5f);
        size *= 0.75f;
    }
    EXPECT_FLOAT_EQ(quads[2].size, 1.125f);
    // The box holds the cubes of half side 2 around the points from the last
    // quad 3.5 behind to 0.875 ahead along the flight, so the trail is never
    // culled while in view.
    const tpk::mt::Matrix& box = acid->Bounds();
    // The middle of -3.5 and 0.875 is -1.3125 and half their distance is 2.1875; the cube adds its
    // 2. Rows 0 to 2 hold the half extents and row 3 the centre, so the box spans z from -5.5 to
    // 2.875.
    EXPECT_NEAR(box.GetRow(2).z, 2.0f + 2.1875f, 1e-5f);
    EXPECT_NEAR(box.GetRow(3).z, -1.3125f, 1e-5f);
    EXPECT_NEAR(box.GetRow(0).x, 2.0f, 1e-5f);
    // The box's rear face, at -5.5, must lie behind the back edge of the last quad, which is at
    // about -3.5 - 0.13 = -3.63.
    EXPECT_LE(box.GetRow(3).z - box.GetRow(2).z, quads[AcidBullet01::kQuads - 1].position[2] - quads[7].size * 0.5f);
    acid->Remove();
}

// A speed of 0 leaves no velocity to take a direction from, and normalising a zero vector divides
// 0 by 0. The NaN check guards the normals against that, and the positions must collapse onto the
// gob instead of trailing.
TEST_F(AcidBulletTest, AGobAtRestKeepsItsQuadsStackedAtItsPosition) {
    BulletBase::InitParam param = Record(nullptr, 0.0f);
    param.m_size = 0.5f;
    auto* acid = Shoot<AcidBullet01>(u"AcidBullet01", param, P(3, 1, 0), P(0, 0, 1));
    ASSERT_NE(acid, nullptr);
    acid->SafeUpdate();
    xgl::ren::ParticleRecord quads[AcidBullet01::kQuads];
    acid->BuildQuads(quads);
    for (const auto& q : quads) {
        EXPECT_FLOAT_EQ(q.position[0], 3.0f);
        EXPECT_FLOAT_EQ(q.position[2], 0.0f);
        EXPECT_FALSE(std::isnan(q.normal[0]));
    }
    acid->Remove();
}

TEST_F(AcidBulletTest, TheDetailDivisorFollowsTheCamerasDistanceAndOnlinePlay) {
    OnlineGame game;
    struct Case {
        const char* name;
        float sizes;  // the camera's distance in acid sizes
        bool online;
        uint32_t divisor;
    };
    // The steps lie on ratios: 32 still gives 1, 96 still gives 2 and 100 gives 3. Online play
    // raises the 1 at 10 sizes to 2 but leaves 96 sizes at 2, so it sets a minimum and does not
    // add a step.
    const Case kCases[] = {
        {"10 sizes offline", 10.0f, false, 1}, {"10 sizes online", 10.0f, true, 2},
        {"32 sizes is still near", 32.0f, false, 1}, {"50 sizes", 50.0f, false, 2},
        {"96 sizes", 96.0f, true, 2}, {"100 sizes", 100.0f, false, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        game.online = c.online;
        // The distance is scaled by the same 2.0 that is passed as the acid size, so the ratio is
        // c.sizes: 32 sizes are a distance of 64.
        EXPECT_EQ(bullet_effects::DetailDivisor(c.sizes * 2.0f, 2.0f), c.divisor);
    }
}

TEST_F(AcidBulletTest, FartherSplashesHaveFewerBiggerMoreOpaqueDroplets) {
    struct Case {
        const char* name;
        uint32_t divisor;
        float alpha;  // the gob's colour alpha
        int32_t count;
        float sizeFactor;
        float startAlpha;
    };
    // The count is 16 divided by the divisor in whole numbers, so 3 gives 5. The start alpha is
    // 0.6 times the gob's alpha times the divisor: 0.5 gives 0.3, 0.6 and 0.9, and an alpha of 1
    // at divisor 2 would give 1.2 and is held at 1. The size factor is the same 1.25 for divisors
    // 2 and 3.
    const Case kCases[] = {
        {"near", 1, 0.5f, 16, 1.0f, 0.3f},
        {"divisor 2", 2, 0.5f, 8, 1.25f, 0.6f},
        {"divisor 2 caps the alpha at 1", 2, 1.0f, 8, 1.25f, 1.0f},
        {"divisor 3", 3, 0.5f, 5, 1.25f, 0.9f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BulletBase::InitParam param = Record(nullptr, 1.0f);
        param.m_size = 0.5f;
        param.m_color = {0.2f, 0.9f, 0.1f, c.alpha};
        auto* acid = Shoot<AcidBullet01>(u"AcidBullet01", param, P(0, 1, 0), P(0, 0, 1));
        ASSERT_NE(acid, nullptr);
        BulletContact contact;
        contact.m_point = P(0, 1, 5);
        contact.m_normal = {0.0f, 0.0f, -1.0f, 0.0f};
        // The divisor is handed in directly, so this test needs neither a camera nor a real hit.
        const ParticleObject::InitParam p = acid->SplashSettings(contact, c.divisor);
        EXPECT_EQ(p.m_initial_count, c.count);
        EXPECT_FLOAT_EQ(p.m_size_min, 2.0f * c.sizeFactor);
        EXPECT_FLOAT_EQ(p.m_size_max, 3.0f * c.sizeFactor);
        EXPECT_FLOAT_EQ(p.m_color_start_a.w, c.startAlpha);
        EXPECT_FLOAT_EQ(p.m_color_start_a.y, 0.9f);
        EXPECT_EQ(p.m_color_end.w, 0.0f);
        EXPECT_EQ(p.m_life_min, 45u);
        EXPECT_EQ(p.m_life_max, 45u);
        EXPECT_TRUE(p.m_draw_as_quads);
        EXPECT_EQ(p.m_quad_param[1], 0.5f);
        // One unit per step into the wall comes back out of it.
        EXPECT_NEAR(p.m_direction.z, -1.0f, 1e-4f);
        EXPECT_NEAR(p.m_speed_max, 0.3f, 1e-4f);
        EXPECT_NEAR(p.m_acceleration.y, xgs::game::PhysicsWorld::SceneGravity().y / 3600.0f, 1e-7f);
        acid->Remove();
    }
}

TEST_F(AcidBulletTest, AGobHittingAFloorHeadOnSplashesBackUpWithinTheCone) {
    EffectGenUtil::CreateInstance();
    AddFloor(4, 10.0f, 0.0f);
    AddCamera(P(1.3f, 2, -6));
    BulletBase::InitParam param = Record(nullptr, 0.5f);
    param.m_size = 0.1f;
    // Off the grid's vertices and edges.
    auto* acid = Shoot<AcidBullet01>(u"AcidBullet01", param, P(1.3f, 2.2f, 2.7f), P(0, -1, 0));
    ASSERT_NE(acid, nullptr);
    const tpk::ut::WeakPtr<SceneObject> handle = Handle(acid);
    ParticleObject* splash = nullptr;
    // From 2.2 up at 0.5 a step the gob needs about five steps to the floor, so ten frames leave
    // room to spare. The loop ends with the frame that shows a splash, before the droplets fly on.
    for (int frame = 0; frame < 10 && !splash; ++frame) {
        Frames(1);
        for (SceneObject* object : m_scene->LiveObjects())
            if (auto* p = dynamic_cast<ParticleObject*>(object)) splash = p;
    }
    ASSERT_NE(splash, nullptr) << "the splash of the floor hit";
    // The gob may already be destroyed, so the weak handle is asked first and acid is read only if
    // it still exists.
    EXPECT_TRUE(handle.Expired() || acid->m_control.m_finished) << "gone in the step it hit";
    const auto& ring = splash->GetCore().Ring();
    // The acid size is 0.4 here and the camera is about 8.9 from the hit, some 22 sizes. That is
    // under 32, so the divisor is 1 and all 16 droplets are made.
    EXPECT_EQ(ring.Count(), 16u);
    const ParticleEmitterCore::InitParam& settings = splash->GetCore().Param();
    uint32_t checked = 0;
    ring.ForEach([&](const ParticleRecord& r) {
        // Undo the steps flown so far (damping, then gravity) for the velocity
        // the droplet left with.
        Vector v = r.m_velocity;
        // A droplet starts with a life of 45 and loses one each step, so one with 43 left is
        // unwound twice. Each pass takes the acceleration off before dividing by the damping, the
        // reverse of the order in which the step applied them.
        for (int32_t k = 45 - r.m_life; k > 0; --k) {
            v.x = (v.x - settings.m_acceleration.x) / settings.m_velocity_damping;
            v.y = (v.y - settings.m_acceleration.y) / settings.m_velocity_damping;
            v.z = (v.z - settings.m_acceleration.z) / settings.m_velocity_damping;
        }
        const float speed = tpk::mt::Vec3Length(v);
        // A droplet without speed has no direction, and the division below would be by zero. The
        // count of those checked keeps the test from passing when every droplet is skipped.
        if (speed < 1e-6f) return;
        // The gob falls straight down, so its mirrored flight is +y and v.y / speed is the cosine
        // of the angle to it. Rounding can push that just past 1, where acos gives NaN, hence the
        // clamp.
        EXPECT_LE(std::acos(std::clamp(v.y / speed, -1.0f, 1.0f)), 0.25f + 1e-3f);
        ++checked;
    });
    EXPECT_GT(checked, 0u);
    EffectGenUtil::DestroyInstance();
}

}  // namespace acid_bullet_test
