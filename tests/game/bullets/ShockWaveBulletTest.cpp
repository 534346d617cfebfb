// The shock waves on kit-made ground: how long a stopped wave lingers, what
// the wave type reserves and loads, the three newest rings, the names that
// create the kinds, the blasts of the ...Exp classes, slabs of no life, one
// mark per object for every wave kind, and a wave that climbs a step and
// ends at the far edge.
#include <cmath>
#include <vector>

#include "audio_media/sound/SoundBank.h"
#include "game/bullets/BlowHit01.h"
#include "game/bullets/ShockWaveBullet01.h"
#include "game/bullets/SlashWaveBullet01.h"
#include "game/effects/EffectGenUtil.h"
#include "tests/game/bullets/SolidRig.h"
#include "tests/support/TestSupport.h"

namespace shock_wave_test {

using namespace bullettest;
using datakit::TpoNode;

// Each test starts on a flat floor at height 0; those that restart the scene must lay their own
// ground again.
class ShockWaveBulletTest : public SolidScene {
protected:
    void SetUp() override {
        SolidScene::SetUp();
        EffectGenUtil::CreateInstance();
        AddFloor(8, 5.0f, 0.0f);  // x and z from -20 to 20
    }
    void TearDown() override {
        EffectGenUtil::DestroyInstance();
        SolidScene::TearDown();
    }
    // The wave's own parameters by position: first its type, then the life in steps.
    static ParamNode Custom(int32_t type, int32_t life) {
        return ParamNode(TpoNode::Array({TpoNode::Int(type), TpoNode::Int(life)}));
    }
    // A wave of size 0.5 along +z from (0, 0.5, z).
    ShockWaveBullet01* Wave(const ParamNode& node, float speed, int32_t alive, float z = -10.0f,
                            const char16_t* name = u"ShockWaveBullet01") {
        BulletBase::InitParam param = Record(nullptr, speed);
        param.m_size = 0.5f;
        param.m_alive_time = alive;
        // The record gets only what Get() returns, so the caller keeps the node in a local for as
        // long as the wave runs instead of passing a temporary.
        param.m_custom_parameter = node.Get();
        return Shoot<ShockWaveBullet01>(name, param, P(0, 0.5f, z), P(0, 0, 1));
    }
};

TEST_F(ShockWaveBulletTest, AStoppedWaveIsOverAfterItsLingerCountingTheFinishingUpdateAsTheFirst) {
    struct Case {
        const char* name;
        int32_t life;
        int32_t linger;
    };
    // Lives of 0 and -1 give a linger of 3, while 3 and 6 are taken as they are.
    const Case kCases[] = {{"life 3", 3, 3}, {"life 0", 0, 3}, {"life -1 lingers like 3", -1, 3}, {"life 6", 6, 6}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ParamNode node = Custom(0, c.life);
        ShockWaveBullet01* wave = Wave(node, 0.2f, 5);
        ASSERT_NE(wave, nullptr);
        // Holds the wave past its own removal, so that IsOver can still be asked in the last step.
        const xgs::game::SceneObjectHandle keep = wave->LockSelf();
        EXPECT_EQ(wave->Linger(), c.linger);
        int frames = 0;
        while (!wave->Control().m_finished && frames++ < 20) Frames(1);
        ASSERT_TRUE(wave->Control().m_finished);
        // The finishing update was the first; it is over in the (linger + 2)nd.
        for (int32_t update = 2; update <= c.linger + 1; ++update) {
            Frames(1);
            EXPECT_FALSE(wave->IsOver()) << "update " << update;
        }
        Frames(1);
        EXPECT_TRUE(wave->IsOver());
    }
}

TEST_F(ShockWaveBulletTest, OnlyTypesOneAndTwoReserveSlabsAndLoadTheRubbleTexture) {
    struct Case {
        const char* name;
        int32_t type;
        bool rubble;
    };
    const Case kCases[] = {{"type 0", 0, false}, {"type 1", 1, true}, {"type 2", 2, true}, {"type 3", 3, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, or the rubble trace of type 1 would still be there when
        // type 3 is checked.
        testsupport::TraceCapture trace;
        const ParamNode node = Custom(c.type, 30);
        ShockWaveBullet01* wave = Wave(node, 0.2f, 180);
        ASSERT_NE(wave, nullptr);
        const xgs::game::SceneObjectHandle keep = wave->LockSelf();
        // The room reserved matches the wave's lifetime of 180 steps, not the slab life of 30: one
        // slab is laid per step.
        EXPECT_EQ(wave->SlabCapacity(), c.rubble ? 180u : 0u);
        EXPECT_EQ(trace.Contains("瓦礫01.dds"), c.rubble) << "the effect archive has none: a load leaves a trace";
        EXPECT_TRUE(trace.Contains("衝撃波01.dds"));
        Frames(4);
        EXPECT_EQ(wave->Slabs().size(), c.rubble ? 4u : 0u);
        // Removed and stepped once, so the next case does not run beside this wave.
        wave->Remove();
        Frames(1);
    }
}

TEST_F(ShockWaveBulletTest, TheRingsAreTheNewestThreeTheOldestDroppedWhenTheFourthComes) {
    const ParamNode node = Custom(0, 30);
    ShockWaveBullet01* wave = Wave(node, 0.2f, 100);
    ASSERT_NE(wave, nullptr);
    // The first three steps only add rings; nothing is dropped until the fourth.
    for (size_t step = 1; step <= 3; ++step) {
        Frames(1);
        EXPECT_EQ(wave->Rings().size(), step);
    }
    for (int step = 0; step < 3; ++step) {
        // The second ring's place is noted before the step. Rings stay where they were laid, so
        // afterwards the same value must stand in the first place, exactly and not just nearly.
        const float second = wave->Rings()[1].m_vertices[0].position[2];
        Frames(1);
        ASSERT_EQ(wave->Rings().size(), 3u);
        EXPECT_EQ(wave->Rings()[0].m_vertices[0].position[2], second) << "the rest moved down one place";
        EXPECT_EQ(wave->Rings()[0].m_age, 2);
        EXPECT_EQ(wave->Rings()[2].m_age, 0);
        // A ring fades out over the three steps it is kept.
        EXPECT_NEAR(wave->Rings()[0].m_vertices[5].color[3], 1.0f / 3.0f, 1e-5f);
    }
}

TEST_F(ShockWaveBulletTest, SlabsOfNoLifeLiveOneStepAndFadeWithoutDividingByZero) {
    for (int32_t life : {0, -5}) {
        SCOPED_TRACE(life);
        const ParamNode node = Custom(1, life);
        ShockWaveBullet01* wave = Wave(node, 0.2f, 100);
        ASSERT_NE(wave, nullptr);
        // The first step lays a slab and the second ages it by one, which is its whole life.
        Frames(2);
        ASSERT_FALSE(wave->Slabs().empty());
        // A reference into the wave's own list, so it is read before the next step can change that
        // list.
        const ShockWavePiece& oldest = wave->Slabs()[0];
        // Both 0 and -5 are raised to 1, which gives the fade a divisor other than zero.
        EXPECT_EQ(oldest.m_life, 1);
        for (const ShockWaveVertex& v : oldest.m_vertices) {
            // A division by a life of zero would show here as an infinity or a NaN.
            for (float k : v.color) ASSERT_TRUE(std::isfinite(k));
            EXPECT_EQ(v.color[3], 0.0f) << "faded out after its step";
        }
        wave->Remove();
        Frames(1);
    }
}

TEST_F(ShockWaveBulletTest, OnlyTheBlastVariantOfTheSpawningWaveHasAName) {
    struct Case {
        const char* label;
        const char16_t* name;
        bool found;
    };
    const Case kCases[] = {{"01", u"ShockWaveBullet01", true},       {"01Exp", u"ShockWaveBullet01Exp", true},
                           {"02", u"ShockWaveBullet02", false},      {"02Exp", u"ShockWaveBullet02Exp", true},
                           {"slash", u"SlashWaveBullet01", true},    {"slash Exp", u"SlashWaveBullet01Exp", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(m_scene->GetSceneObjectFactory(c.name) != nullptr, c.found);
    }
    // Looking up the factory does not prove that it works, so the one kind known only by its blast
    // name is also created through it.
    BulletBase::InitParam param = Record(nullptr, 0.2f);
    EXPECT_NE(Shoot<ShockWaveBullet02>(u"ShockWaveBullet02Exp", param, P(0, 0.5f, 0), P(0, 0, 1)), nullptr);
}

TEST_F(ShockWaveBulletTest, TheBlastVariantsSetTheirRadiusWhateverTheRecordSays) {
    struct Case {
        const char* name;
        const char16_t* className;
        float size, adjust, explosion;
        float radius;
        uint16_t flags;
    };
    // The hit radius is size x adjust, such as 2 x 2 = 4 in the first row. The first two rows
    // differ only in the record's blast, 0 against 10, and both end at 5. For the slash the
    // record's blast does not touch the radius either, but decides the flags: 0x00 without one,
    // 0x03 with it.
    const Case kCases[] = {
        {"drawn wave, hit radius 4", u"ShockWaveBullet01Exp", 2.0f, 2.0f, 0.0f, 5.0f, 0x03},
        {"drawn wave, hit radius 4, record blast 10", u"ShockWaveBullet01Exp", 2.0f, 2.0f, 10.0f, 5.0f, 0x03},
        {"spawning wave, hit radius 4", u"ShockWaveBullet02Exp", 4.0f, 1.0f, 0.0f, 5.0f, 0x03},
        {"slash, hit radius 0", u"SlashWaveBullet01Exp", 1.0f, 0.0f, 0.0f, 1.0f, 0x00},
        {"slash, hit radius 8", u"SlashWaveBullet01Exp", 2.0f, 4.0f, 0.0f, 6.0f, 0x00},
        {"slash, record blast 4 keeps its flags", u"SlashWaveBullet01Exp", 2.0f, 4.0f, 4.0f, 6.0f, 0x03},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BulletBase::InitParam param = Record(nullptr, 0.2f);
        param.m_size = c.size;
        param.m_hit_size_adjust = c.adjust;
        param.m_explosion = c.explosion;
        BulletBase* bullet = Shoot(c.className, param, P(0, 0.5f, 0), P(0, 0, 1));
        ASSERT_NE(bullet, nullptr);
        EXPECT_FLOAT_EQ(bullet->Control().m_damage_info.radius, c.radius);
        // Only the two low bits are compared; other flags may be set without failing the case.
        EXPECT_EQ(bullet->Control().m_damage_info.flags & 0x03, c.flags);
        EXPECT_EQ(bullet->Control().m_explosive, 1) << "the radius blasts";
        bullet->Remove();
        Frames(1);
    }
}

TEST_F(ShockWaveBulletTest, EveryWaveKindMarksAnObjectTouchedOverSeveralStepsOnce) {
    TeamManager::GetInstance()->SetDefaultRelations();
    struct Case {
        const char* name;
        const char16_t* className;
        float y;  // launch height
    };
    const Case kCases[] = {{"drawn wave", u"ShockWaveBullet01", 0.5f},
                           {"spawning wave", u"ShockWaveBullet02Exp", 0.5f},
                           {"slash", u"SlashWaveBullet01", 1.0f}};
    // The bank stays empty and outlives every restart of the scene below. Sounds are counted by
    // the wave's marks, not by listening for them.
    audio::SoundBankData bank;
    const ParamNode node = Custom(0, 30);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Stop();
        Start(0);
        RegisterKinds();
        // Restarting dropped the floor laid in SetUp.
        AddFloor(8, 5.0f, 0.0f);
        Character* ant = MakeCharacter(P(0, 0.5f, 0), 1, 0.5f);
        BulletBase::InitParam param = Record(nullptr, 0.25f);
        param.m_size = 0.5f;
        param.m_alive_time = 40;
        // Without penetration the bullet could end at its first hit and would not touch the object
        // over several steps. At 0.25 a step it covers 7.5 units in 30 steps, from z -4 through
        // the object at 0 and out beyond it, within its lifetime of 40.
        param.m_is_penetration = true;
        param.m_custom_parameter = node.Get();
        param.m_hit_se.bank = &bank;
        param.m_hit_se.cueId = 7;
        BulletBase* bullet = Shoot(c.className, param, P(0, c.y, -4), P(0, 0, 1));
        ASSERT_NE(bullet, nullptr);
        EXPECT_FALSE(bullet->Control().m_hit_sound) << "the kind plays it, once per object";
        const xgs::game::SceneObjectHandle keep = bullet->LockSelf();
        int touching = 0;
        size_t bursts = 0;
        for (int i = 0; i < 30; ++i) {
            // The controller itself stops at one hit per object; cleared,
            // it reports the object in every step they touch.
            bullet->Control().m_hit_set.Clear();
            Frames(1);
            if (!bullet->Control().m_contacts.Empty()) ++touching;
            // The largest number seen in any step is kept, because a burst may be gone again
            // before the loop ends.
            bursts = std::max(bursts, Live<BlowHit01>().size());
        }
        EXPECT_GE(touching, 3) << "touched over several steps";
        EXPECT_EQ(bursts, 1u);
        EXPECT_FALSE(ant->hits.empty());
        const WaveContactMarks* marks = nullptr;
        // Marks is read through each concrete class, so the cast that fits the bullet supplies it;
        // a new wave kind needs a line of its own here.
        if (auto* w1 = dynamic_cast<ShockWaveBullet01*>(bullet)) marks = &w1->Marks();
        if (auto* w2 = dynamic_cast<ShockWaveBullet02*>(bullet)) marks = &w2->Marks();
        if (auto* slash = dynamic_cast<SlashWaveBullet01*>(bullet)) marks = &slash->Marks();
        ASSERT_NE(marks, nullptr);
        EXPECT_EQ(marks->Bursts(), 1);
        EXPECT_EQ(marks->HitSounds(), 1);
    }
}

TEST_F(ShockWaveBulletTest, TheWaveClimbsAKitMadeStepAndEndsAtItsFarEdge) {
    // The floor from SetUp reaches from -20 to 20 and would lie under the far edge, so the scene
    // is started again without it.
    Stop();
    Start(0);
    RegisterKinds();
    // Ground from z -5 to 5, then a step 0.4 up from z 5 to 15, then nothing.
    datakit::MapMeshSpec low = datakit::FlatGridMesh(2, 5.0f, 0.0f, 1);
    datakit::MapMeshSpec high = datakit::FlatGridMesh(2, 5.0f, 0.4f, 1);
    // The vertices are flat x, y, z triples, so every third value from index 2 is a z; adding 10
    // moves the mesh from -5..5 to 5..15.
    for (size_t i = 2; i < high.vertices.size(); i += 3) high.vertices[i] += 10.0f;
    AddMap(low);
    AddMap(high);
    const ParamNode node = Custom(1, 30);
    BulletBase::InitParam param = Record(nullptr, 0.5f);
    param.m_size = 1.0f;
    param.m_alive_time = 200;
    param.m_custom_parameter = node.Get();
    auto* wave = Shoot<ShockWaveBullet01>(u"ShockWaveBullet01", param, P(0, 0.5f, -3), P(0, 0, 1));
    ASSERT_NE(wave, nullptr);
    const xgs::game::SceneObjectHandle keep = wave->LockSelf();
    EXPECT_NEAR(wave->GetWorld().m[3][2], -2.0f, 1e-4f) << "it starts one hit radius ahead";
    float highest = 0.0f;
    // From z -2 to the edge at 15 are 17 units, or 34 steps at 0.5. The limit of 60 leaves room,
    // and the lifetime of 200 cannot be what ends the wave.
    for (int i = 0; i < 60 && !wave->Control().m_finished; ++i) {
        Frames(1);
        highest = std::max(highest, wave->Control().m_position.y);
    }
    ASSERT_TRUE(wave->Control().m_finished);
    EXPECT_NEAR(highest, 0.4f, 0.01f) << "it followed the step up";
    EXPECT_EQ(wave->Control().m_hit_world, 1);
    EXPECT_GT(wave->Control().m_position.z, 14.9f);
    EXPECT_LT(wave->Control().m_position.z, 15.6f);
    const size_t slabs = wave->Slabs().size();
    // One slab was laid in each of the roughly 34 steps.
    EXPECT_GT(slabs, 30u);
    Frames(3);
    EXPECT_EQ(wave->Slabs().size(), slabs) << "a stopped wave leaves no more rubble";
}

}  // namespace shock_wave_test
