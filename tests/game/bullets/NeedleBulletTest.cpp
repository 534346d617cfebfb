// The needle: construction from the record, penetration through characters
// to the wall and its linger there, the expiry without a contact, the
// explosive needle's stop and shake, the sound on characters, and the draw
// modes' records.
#include <cmath>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "framework/scene/SceneCamera.h"
#include "game/bullets/NeedleBullet01.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/cameras/CameraMessage.h"
#include "game/effects/ParticleObject.h"
#include "tests/game/bullets/SolidRig.h"
#include "tests/support/TestSupport.h"

namespace needle_bullet_test {

using namespace bullettest;
using datakit::TpoNode;

// Stands in for the global preset player for as long as the object lives: the constructor
// registers it and the destructor sets the player to null. It does not restore an earlier player,
// so lifetimes of two of these must not overlap. A test declares it before the shot whose sounds
// it wants to see.
class NeedleSounds : public xgl::anm::SoundPresetPlayer {
public:
    NeedleSounds() { xgl::anm::SetSoundPresetPlayer(this); }
    ~NeedleSounds() override { xgl::anm::SetSoundPresetPlayer(nullptr); }
    void PlayPresetSe(const char16_t*, const tpk::mt::Vector&) override {}
    xgl::anm::SoundPlaybackHandle Play3D(const audio::SePreset&, const tpk::mt::Vector&) override {
        ++played;
        return {};
    }
    xgl::anm::SoundPlaybackHandle PlaySurroundPresetSe(const char16_t* name, const tpk::mt::Vector&) override {
        // The name is copied into a u16string, so the list stays valid whatever becomes of the
        // caller's pointer.
        surround.push_back(name);
        return {};
    }
    std::vector<std::u16string> surround;
    int played = 0;
};

class NeedleBulletTest : public SolidScene {
protected:
    // Writes the node into the caller's record, replacing what was there; without a node the
    // pointer is null. The flight starts at (0, 1, 0) and runs along +z, which is why the tests
    // put their targets at x 0 and y 1.
    NeedleBullet01* Needle(BulletBase::InitParam& param, const tpk::TpoValue* node = nullptr) {
        param.m_custom_parameter = node;
        return Shoot<NeedleBullet01>(u"NeedleBullet01", param, P(0, 1, 0), P(0, 0, 1));
    }
};

TEST_F(NeedleBulletTest, ConstructionHalvesTheHitSizeClearsTheLargeBlastMarkAndPenetratesWithoutBlast) {
    // The first child of the node is the draw mode, read back as DrawMode() 1 below.
    const ParamNode spike(TpoNode::Array({TpoNode::Int(1)}));
    struct Case {
        const char* name;
        float explosion;
        uint8_t penetrate;
    };
    const Case kCases[] = {{"plain: passes through", 0.0f, 1}, {"blast 3: stops, no 0x01 mark", 3.0f, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BulletBase::InitParam param = Record(nullptr, 1.0f);
        param.m_size = 0.4f;
        param.m_hit_size_adjust = 3.0f;
        param.m_explosion = c.explosion;
        auto* needle = Needle(param, spike.Get());
        ASSERT_NE(needle, nullptr);
        // Size 0.4 times adjustment 3.0 is 1.2, and half of that is 0.6.
        EXPECT_FLOAT_EQ(needle->m_control.m_hit_radius, 0.6f);
        // Checked in both cases, since a blast of 3 is the one that could leave the mark set.
        EXPECT_EQ(needle->m_control.m_damage_info.flags & 0x01, 0);
        EXPECT_EQ(needle->m_control.m_penetrate, c.penetrate);
        EXPECT_EQ(needle->m_control.m_hit_sound, 0) << "the needle plays its own sounds";
        EXPECT_EQ(needle->DrawMode(), 1);
        EXPECT_EQ(needle->Linger(), NeedleBullet01::kLingerSteps);
        needle->Remove();
    }
}

TEST_F(NeedleBulletTest, APlainNeedleDamagesBothCharactersStopsAtTheWallAndStays300Steps) {
    NeedleSounds sounds;
    Character* first = MakeCharacter(P(0, 1, 4), 1);
    Character* second = MakeCharacter(P(0, 1, 8), 1);
    // At one unit a step the needle passes z 4 and z 8 and meets the wall at 12.5 after about 13
    // steps, well inside the loop's cap of 40.
    AddWallAtZ(12.5f);
    BulletBase::InitParam param = Record(nullptr, 1.0f);
    auto* needle = Needle(param);
    ASSERT_NE(needle, nullptr);
    const tpk::ut::WeakPtr<SceneObject> handle = Handle(needle);
    int steps = 0;
    while (!needle->m_control.m_finished && steps < 40) {
        Frames(1);
        ++steps;
    }
    ASSERT_TRUE(needle->m_control.m_finished) << "stopped by the wall";
    // Exactly one hit each: going through a character must not damage it again on a later step.
    EXPECT_EQ(first->hits.size(), 1u);
    EXPECT_EQ(second->hits.size(), 1u);
    EXPECT_TRUE(needle->HasHit());
    // Row 3 of the world matrix holds the position. The tolerance leaves room for where along the
    // contact the needle comes to rest.
    EXPECT_NEAR(needle->GetWorld().GetRow(3).z, 12.5f, 0.3f) << "it rests at the wall";
    ASSERT_GE(sounds.surround.size(), 1u);
    EXPECT_EQ(sounds.surround[0], u"蜂針着弾人に");
    // Finished in the step that met the wall: 300 more steps stay, the
    // three-hundredth removes it.
    xgs::game::SceneObjectHandle keep = needle->LockSelf();
    // 299 steps must leave it in place and the next one must mark it, which pins the linger to the
    // exact step.
    Frames(NeedleBullet01::kLingerSteps - 1);
    EXPECT_FALSE(needle->IsRemoving());
    Frames(1);
    EXPECT_TRUE(needle->IsRemoving());
    // The strong handle has to be dropped before the last frame; while it is held, the weak handle
    // could not expire.
    keep.Reset();
    Frames(1);
    EXPECT_TRUE(handle.Expired());
}

TEST_F(NeedleBulletTest, ANeedleExpiringWithoutAContactGoesInThatStep) {
    BulletBase::InitParam param = Record(nullptr, 1.0f);
    param.m_alive_time = 5;
    auto* needle = Needle(param);
    ASSERT_NE(needle, nullptr);
    const tpk::ut::WeakPtr<SceneObject> handle = Handle(needle);
    int steps = 0;
    // The loop ends on the step that marks the needle for removal. The checks below read it at
    // that point, before the next frame destroys it.
    while (!needle->IsRemoving() && steps < 20) {
        Frames(1);
        ++steps;
        // As long as it is not leaving it must not be finished either, so finishing and removal
        // fall in the same step, with no linger as at a wall.
        if (!needle->IsRemoving()) {
            EXPECT_FALSE(needle->m_control.m_finished);
        }
    }
    EXPECT_TRUE(needle->m_control.m_finished);
    EXPECT_FALSE(needle->HasHit());
    EXPECT_LE(steps, 7);
    Frames(1);
    EXPECT_TRUE(handle.Expired());
}

TEST_F(NeedleBulletTest, AnExplosiveNeedleStopsAtItsFirstObjectAndShakesTheCameras) {
    // The fixture does not create the effect generator, so this test makes it before the shot and
    // destroys it at the end.
    EffectGenUtil::CreateInstance();
    ShakeCamera* camera = AddCamera();
    Character* first = MakeCharacter(P(0, 1, 4), 1);
    Character* second = MakeCharacter(P(0, 1, 8), 1);
    BulletBase::InitParam param = Record(nullptr, 1.0f);
    param.m_explosion = 2.0f;
    auto* needle = Needle(param);
    ASSERT_NE(needle, nullptr);
    // The hit finishes an explosive needle, so a strong handle keeps it readable for the checks
    // after the loop.
    const xgs::game::SceneObjectHandle keep = needle->LockSelf();
    // The first character is 4 units away at one unit a step, so 12 steps are more than enough.
    // Stopping at the first hit keeps the ten frames below counted from the blast.
    for (int i = 0; i < 12 && !needle->HasHit(); ++i) Frames(1);
    ASSERT_TRUE(needle->HasHit());
    EXPECT_TRUE(needle->m_control.m_finished);
    EXPECT_EQ(first->hits.size(), 1u);
    Frames(10);
    EXPECT_TRUE(second->hits.empty()) << "the blast radius reaches 2, the second is 4 behind";
    ASSERT_EQ(camera->shakes.size(), 1u);
    EXPECT_FLOAT_EQ(camera->shakes[0].strength, 2.0f * 0.05f);
    EXPECT_FLOAT_EQ(camera->shakes[0].scale, 9.0f);
    size_t debris = 0;
    // Debris is recognised among the live objects by being a ParticleObject that draws as quads.
    // It is counted ten frames after the hit, so the burst has to last at least that long.
    for (SceneObject* object : m_scene->LiveObjects())
        if (auto* p = dynamic_cast<ParticleObject*>(object); p && p->GetCore().Param().m_draw_as_quads) ++debris;
    EXPECT_GE(debris, 1u) << "the debris burst";
    EffectGenUtil::DestroyInstance();
}

TEST_F(NeedleBulletTest, DrawModeTwoStillFliesAndHits) {
    const ParamNode none(TpoNode::Array({TpoNode::Int(2)}));
    Character* target = MakeCharacter(P(0, 1, 4), 1);
    BulletBase::InitParam param = Record(nullptr, 1.0f);
    auto* needle = Needle(param, none.Get());
    ASSERT_NE(needle, nullptr);
    EXPECT_EQ(needle->DrawMode(), 2);
    // Eight steps at one unit each carry the needle past the target at z 4.
    Frames(8);
    EXPECT_EQ(target->hits.size(), 1u);
}

TEST_F(NeedleBulletTest, TheRibbonSpansFiftySizesAlongTheFlightAndTheSpikeHasOutwardFaces) {
    BulletBase::InitParam param = Record(nullptr, 1.0f);
    // Fifty sizes of 0.1 make a ribbon 5 long, centred, hence the ends at -2.5 and 2.5. The half
    // width is the size itself, 0.1.
    param.m_size = 0.1f;
    auto* needle = Needle(param);
    ASSERT_NE(needle, nullptr);
    needle->SafeUpdate();
    xgl::ren::LinePoint ribbon[2];
    needle->BuildRibbon(ribbon);
    EXPECT_NEAR(ribbon[0].position[2], -2.5f, 1e-5f);
    EXPECT_NEAR(ribbon[1].position[2], 2.5f, 1e-5f);
    EXPECT_FLOAT_EQ(ribbon[0].v, 0.0f);
    EXPECT_FLOAT_EQ(ribbon[1].v, 1.0f);
    EXPECT_FLOAT_EQ(ribbon[0].halfWidth, 0.1f);
    EXPECT_FLOAT_EQ(ribbon[1].color[1], 0.5f);

    const auto& mesh = NeedleBullet01::SpikeMesh();
    // Eight triangles of three vertices each, the tip first: triangle t has its tip at t * 3 and
    // its two base corners at t * 3 + 1 and t * 3 + 2.
    for (int t = 0; t < 8; ++t) {
        SCOPED_TRACE(t);
        const auto& tip = mesh[t * 3];
        // The tips lie at 25 on either side, together the same fifty sizes as the ribbon, so the
        // mesh is measured in sizes. As on the ribbon, v runs from 0 at the back to 1 at the
        // front.
        EXPECT_FLOAT_EQ(std::fabs(tip.position[2]), 25.0f);
        EXPECT_FLOAT_EQ(tip.uv[1], tip.position[2] > 0 ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(mesh[t * 3 + 1].uv[0], 0.2f);
        EXPECT_FLOAT_EQ(mesh[t * 3 + 2].uv[0], 0.8f);
        const float* n = tip.normal;
        // A face through points one unit out on x and on y, with its tip 25 along z, has a normal
        // in the ratio 1 : 1 : 1/25. Divided by its length of about 1.415, that gives about 0.707
        // and 0.028.
        EXPECT_NEAR(std::fabs(n[0]), 0.7067f, 1e-3f);
        EXPECT_NEAR(std::fabs(n[2]), 0.0283f, 1e-3f);
        // Outward: the normal leans away from the spike's axis and toward its tip.
        const float* a = mesh[t * 3 + 1].position;
        const float* b = mesh[t * 3 + 2].position;
        // The sum of the two base corners points from the axis to the middle of the face's edge,
        // so a positive product means the normal leaves the axis.
        EXPECT_GT(n[0] * (a[0] + b[0]) + n[1] * (a[1] + b[1]), 0.0f);
        EXPECT_GT(n[2] * tip.position[2], 0.0f);
        // Wound clockwise seen from outside: (b - a) x (c - a) points in.
        const float e1[3] = {a[0] - tip.position[0], a[1] - tip.position[1], a[2] - tip.position[2]};
        const float e2[3] = {b[0] - tip.position[0], b[1] - tip.position[1], b[2] - tip.position[2]};
        const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        // The sign alone matters, so neither the edges nor their cross product is normalised.
        EXPECT_LT(cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2], 0.0f);
    }
}

}  // namespace needle_bullet_test
