// The solid bullets: construction from the record and the custom node, the
// rail's damage flags, the impact and sound choices, the head and tracer
// draw records, and a shot by class name at a character with a hit volume.
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "audio_media/sound/SePreset.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/SceneCamera.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/LineParticleObject.h"
#include "game/effects/ParticleObject.h"
#include "tests/game/bullets/SolidRig.h"
#include "tests/support/TestSupport.h"

namespace solid_bullet_test {

using namespace bullettest;
using datakit::TpoNode;

using SolidBulletTest = SolidScene;

// Each row shoots a fresh bullet of the named kind with its own custom node, then reads back what
// construction stored in the control and, for SolidBullet02, in its four debris factors.
TEST_F(SolidBulletTest, TheCustomNodeSetsBouncingAndTheDebrisFactors) {
    // The case table keeps only the raw pointers from Get(), so these nodes have to stay in scope
    // until the loop has finished.
    const ParamNode bounce(TpoNode::Array({TpoNode::Int(1)}));
    const ParamNode stop(TpoNode::Array({TpoNode::Int(0)}));
    const ParamNode debris(TpoNode::Array(
        {TpoNode::Float(1.5f), TpoNode::Float(2.0f), TpoNode::Int(3), TpoNode::Float(0.25f)}));
    // Two elements leave indices 2 and 3 without a value. Each must read 0 and leave its own trace
    // line.
    const ParamNode shortDebris(TpoNode::Array({TpoNode::Float(1.5f), TpoNode::Float(2.0f)}));
    struct Case {
        const char* name;
        const char16_t* kind;
        const tpk::TpoValue* node;
        int32_t contactMode;
        // Compared only when the created bullet is a SolidBullet02, so the empty braces in the
        // other rows are never looked at.
        float debris[4];
        const char* trace;  // null: no trace at all
    };
    const Case kCases[] = {
        {"no node: contact mode 0, untraced", u"SolidBullet01", nullptr, 0, {}, nullptr},
        {"element 0 = 1 bounces", u"SolidBullet01", bounce.Get(), 1, {}, nullptr},
        {"element 0 = 0 stops", u"SolidBullet01", stop.Get(), 0, {}, nullptr},
        {"the rail reads the same node", u"SolidBullet01Rail", bounce.Get(), 1, {}, nullptr},
        {"four debris factors, ints read as floats", u"SolidBullet02", debris.Get(), 0, {1.5f, 2.0f, 3.0f, 0.25f},
         nullptr},
        {"missing factors read 0 with a trace naming class and position", u"SolidBullet02", shortDebris.Get(), 0,
         {1.5f, 2.0f, 0.0f, 0.0f}, "SolidBullet02 :: custom parameter 2 missing"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Set up before the shot because construction is what reads the node and traces. A new
        // capture per case keeps one row's lines from satisfying the next row's check.
        testsupport::TraceCapture trace;
        BulletBase::InitParam param = Record(nullptr);
        param.m_custom_parameter = c.node;
        auto* bullet = Shoot<SolidBullet01>(c.kind, param, P(0, 1, 0), P(0, 0, 1));
        ASSERT_NE(bullet, nullptr);
        EXPECT_EQ(bullet->m_control.m_contact_mode, c.contactMode);
        // The cast sorts the rows by what was really created: a plain or rail bullet skips the
        // factor checks, although all kinds are shot as SolidBullet01.
        if (auto* two = dynamic_cast<SolidBullet02*>(bullet)) {
            EXPECT_FLOAT_EQ(two->DebrisWidthScale(), c.debris[0]);
            EXPECT_FLOAT_EQ(two->DebrisSpeedScale(), c.debris[1]);
            EXPECT_FLOAT_EQ(two->DebrisLifeScale(), c.debris[2]);
            EXPECT_FLOAT_EQ(two->DebrisSmokeAlpha(), c.debris[3]);
        }
        if (c.trace) {
            EXPECT_TRUE(trace.Contains(c.trace));
            // Only the two-element row sets a trace text, so the line for the second missing index
            // can be spelled out here.
            EXPECT_TRUE(trace.Contains("SolidBullet02 :: custom parameter 3 missing"));
        } else {
            // Covers the null node too: having no node at all is a valid setup and must not be
            // reported as a missing parameter.
            EXPECT_FALSE(trace.Contains("custom parameter"));
        }
        // The rows share one scene, so the bullet is taken out before the next one is shot.
        bullet->Remove();
    }
}

// One record is shot as each of the three kinds, to show that halving the hit size is common to
// them while the two flag bits belong to the rail alone.
TEST_F(SolidBulletTest, TheHitSphereIsHalvedAndTheRailCarriesBlastFlagsWithoutBlasting) {
    struct Case {
        const char* name;
        const char16_t* kind;
        uint16_t flags;
    };
    const Case kCases[] = {{"plain", u"SolidBullet01", 0}, {"rail", u"SolidBullet01Rail", 0x03},
                           {"debris", u"SolidBullet02", 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BulletBase::InitParam param = Record(nullptr);
        param.m_size = 0.4f;
        param.m_hit_size_adjust = 3.0f;
        // With no explosion in the record, the rail's 0x03 can't be the result of a blast setting,
        // and m_explosive has to stay 0 beside it.
        param.m_explosion = 0.0f;
        auto* bullet = Shoot<SolidBullet01>(c.kind, param, P(0, 1, 0), P(0, 0, 1));
        ASSERT_NE(bullet, nullptr);
        const BulletControl& control = bullet->m_control;
        // The adjust factor 3.0 is halved to 1.5, and the radius is size times the halved factor:
        // 0.4 * 1.5 = 0.6.
        EXPECT_FLOAT_EQ(control.m_param.m_hit_size_adjust, 1.5f);
        EXPECT_FLOAT_EQ(control.m_hit_radius, 0.6f);
        // The mask limits the check to the two lowest bits; other damage flags may be set without
        // failing it.
        EXPECT_EQ(control.m_damage_info.flags & 0x03, c.flags);
        EXPECT_EQ(control.m_explosive, 0);
        // Halving touches the hit sphere only. The width used for drawing is still the record's
        // full size.
        EXPECT_FLOAT_EQ(bullet->Width(), 0.4f);
        EXPECT_EQ(param.m_hit_size_adjust, 3.0f) << "the shooter's record is left alone";
        bullet->Remove();
    }
}

// ChooseImpact depends only on its three arguments, so the table needs no shot. The rows fix the
// precedence: a hit object wins over everything, then debris, and only then does the material
// decide.
TEST_F(SolidBulletTest, ImpactEffectsFollowTheHitObjectOrTheMaterial) {
    using S = SolidBullet01;
    struct Case {
        const char* name;
        bool debris;
        bool object;
        int32_t material;
        S::ImpactSpawn first;
        float firstFactor;
        S::ImpactSpawn second;
    };
    // Rows differ in one input where precedence matters. Material 2 gives kSpawnSparkHit on a wall
    // but object sparks on a character, and material 6 gives nothing for a plain bullet but debris
    // for a debris bullet.
    const Case kCases[] = {
        {"a character: object sparks", false, true, 2, S::kSpawnObjectHitSparks, 10, S::kSpawnNone},
        {"material 0: dust at half size", false, false, 0, S::kSpawnDustHit, 5, S::kSpawnNone},
        {"material 1: glass", false, false, 1, S::kSpawnGlassClash, 10, S::kSpawnNone},
        {"material 2: sparks", false, false, 2, S::kSpawnSparkHit, 10, S::kSpawnNone},
        {"material 3: clay", false, false, 3, S::kSpawnClaySplash, 10, S::kSpawnNone},
        {"material 4: leaves, then clay", false, false, 4, S::kSpawnLeafFall, 10, S::kSpawnClaySplash},
        {"material 6: nothing", false, false, 6, S::kSpawnNone, 0, S::kSpawnNone},
        {"debris for every surface", true, false, 6, S::kSpawnDebrisHit, 10, S::kSpawnNone},
        {"debris bullets still spark on characters", true, true, 0, S::kSpawnObjectHitSparks, 10, S::kSpawnNone},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const S::ImpactChoice choice = S::ChooseImpact(c.debris, c.object, c.material);
        EXPECT_EQ(choice.spawn[0], c.first);
        EXPECT_FLOAT_EQ(choice.widthFactor[0], c.firstFactor);
        EXPECT_EQ(choice.spawn[1], c.second);
        // A second spawn exists only for material 4. Its factor has no column in the table, so it
        // is checked here against a fixed 10.
        if (c.second != S::kSpawnNone) {
            EXPECT_FLOAT_EQ(choice.widthFactor[1], 10.0f);
        }
    }
}

// The random value is passed in as 0 to 7, which makes each outcome directly testable without
// touching the generator.
TEST_F(SolidBulletTest, ImpactSoundsFollowTheMaterialAndTheTopThreeRandomBits) {
    struct Case {
        int32_t material;
        uint32_t r;
        const char16_t* name;  // null: no sound
        bool surround;
    };
    // For material 0 all eight values are listed: 0 and 4 give A, 3 and 5 give D, 1 gives B, 2
    // gives C, and 6 and 7 are silent. A and D are therefore twice as likely as B or C when the
    // values are evenly spread.
    const Case kCases[] = {
        {0, 0, u"実弾着弾A", false}, {0, 1, u"実弾着弾B", false}, {0, 2, u"実弾着弾C", false},
        {0, 3, u"実弾着弾D", false}, {0, 4, u"実弾着弾A", false}, {0, 5, u"実弾着弾D", false},
        {0, 6, nullptr, false},      {0, 7, nullptr, false},      {1, 5, u"実弾着弾ガラス", true},
        {1, 6, nullptr, true},       {2, 0, u"実弾着弾金属", true}, {2, 7, nullptr, true},
        {3, 7, u"実弾着弾地面", true}, {4, 6, u"実弾着弾地面", true}, {5, 0, u"実弾着弾地面", true},
        {6, 0, nullptr, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "material " << c.material << " r " << c.r);
        // Starts as the opposite of the expected value, so the check passes only if the call
        // really writes the flag.
        bool surround = !c.surround;
        const char16_t* name = SolidBullet01::ChooseImpactSound(c.material, c.r, &surround);
        // When no sound is chosen the flag is not compared, so the surround column means nothing
        // in the silent rows.
        if (!c.name) {
            EXPECT_EQ(name, nullptr);
            continue;
        }
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(std::u16string(name), std::u16string(c.name));
        EXPECT_EQ(surround, c.surround);
    }
}

// The records are in the bullet's own space, with z along the flight: the shot goes along world x,
// yet the offsets checked are in position[2].
TEST_F(SolidBulletTest, HeadAndTracerRecordsAndTheFirstFramesTracerAhead) {
    BulletBase::InitParam param = Record(nullptr, 0.5f);
    param.m_size = 0.4f;
    auto* bullet = Shoot<SolidBullet01>(u"SolidBullet01", param, P(0, 1, 0), P(1, 0, 0));
    ASSERT_NE(bullet, nullptr);
    // The raw pointer is used again after the scene has stepped, so a handle is held for the whole
    // test.
    const xgs::game::SceneObjectHandle keep = bullet->LockSelf();
    // The first frame: nothing flown yet between the last two steps.
    bullet->SafeUpdate();
    xgl::ren::LinePoint tracer[SolidBullet01::kTracerPoints];
    bullet->BuildTracer(tracer);
    EXPECT_FLOAT_EQ(tracer[0].position[2], 0.05f);
    EXPECT_FLOAT_EQ(tracer[1].position[2], -0.15f);
    // The last point sits at 0.25 minus the length flown. That length is still 0 here, so the
    // point lands in front of the other two.
    EXPECT_FLOAT_EQ(tracer[2].position[2], 0.25f) << "ahead of the head";
    const float kV[3] = {1.0f, 0.5f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(tracer[i].v, kV[i]);
        EXPECT_FLOAT_EQ(tracer[i].halfWidth, 0.1f);
        EXPECT_FLOAT_EQ(tracer[i].color[1], 0.5f);
    }
    xgl::ren::ParticleRecord head[SolidBullet01::kHeadBillboards];
    bullet->BuildHead(head);
    EXPECT_FLOAT_EQ(head[0].size, 0.4f);
    // Billboard i has size (12 - i) / 12 * 0.2 + 0.2, shrinking from the full 0.4 at i = 0 to
    // about 0.217 at i = 11, and lies 0.1 * i behind the head.
    EXPECT_FLOAT_EQ(head[1].size, 11.0f / 12.0f * 0.2f + 0.2f);
    EXPECT_FLOAT_EQ(head[11].size, 1.0f / 12.0f * 0.2f + 0.2f);
    EXPECT_FLOAT_EQ(head[11].position[2], -11.0f * 0.1f);
    EXPECT_FLOAT_EQ(head[3].color[0], 1.0f);

    // Two steps later the tracer reaches back over the last step's flight,
    // and the bullet faces its flight along x.
    Frames(2);
    // Refreshes the placement and length that the checks below read, so it has to come after the
    // steps and before BuildTracer.
    bullet->SafeUpdate();
    EXPECT_NEAR(bullet->Length(), 0.5f, 1e-4f);
    bullet->BuildTracer(tracer);
    EXPECT_NEAR(tracer[2].position[2], 0.25f - 0.5f, 1e-4f);
    const tpk::mt::Matrix& world = bullet->DrawWorld();
    EXPECT_NEAR(world.GetRow(2).x, 1.0f, 1e-5f);
    // Two steps of 0.5 from the origin put the bullet at x = 1.
    EXPECT_NEAR(world.GetRow(3).x, 1.0f, 1e-3f);
}

// Records the preset sounds the impacts ask for.
class ImpactSounds : public xgl::anm::SoundPresetPlayer {
public:
    // The player is registered globally by address for exactly this object's lifetime, so only one
    // should exist at a time and it must outlive the shots it listens to.
    ImpactSounds() { xgl::anm::SetSoundPresetPlayer(this); }
    ~ImpactSounds() override { xgl::anm::SetSoundPresetPlayer(nullptr); }
    void PlayPresetSe(const char16_t*, const tpk::mt::Vector&) override {}
    // Reports success for every name, so the caller can go on to Play3D. Comparing looked with
    // played then shows whether each lookup led to a sound.
    bool GetSePreset(const char16_t* name, audio::SePreset* out) override {
        out->bank = &bank;
        out->cueId = 0;
        looked.push_back(name);
        return true;
    }
    xgl::anm::SoundPlaybackHandle Play3D(const audio::SePreset&, const tpk::mt::Vector&) override {
        ++played;
        return {};
    }
    // Surround sounds arrive by name without a lookup, so they are kept in their own list and
    // don't raise played.
    xgl::anm::SoundPlaybackHandle PlaySurroundPresetSe(const char16_t* name, const tpk::mt::Vector&) override {
        surround.push_back(name);
        return {};
    }
    std::vector<std::u16string> looked, surround;
    int played = 0;
    audio::SoundBankData bank;  // the bank every found preset names; nothing is loaded into it
};

// The shot starts at z = 0 between a shooter at -5 and a target at 8. At 3 units a step it passes
// z = 8 on its third step, inside the four frames allowed below.
TEST_F(SolidBulletTest, AShotByClassNameDamagesTheCharacterOnceSparksAndIsGone) {
    ImpactSounds sounds;
    // The effect utility is created before the shot, since the impact needs it to spawn its
    // sparks.
    EffectGenUtil::CreateInstance();
    // A camera looking along +z at the scene: the hit is seen.
    m_scene->GetView(0).requested = {0, 0, 64, 64};
    xgs::game::SceneCamera::InitParamBase view;
    view.viewIndex = 0;
    view.world = Translation(P(0, 1, -8));
    view.cell = m_scene->GetCell();
    new xgs::game::SceneCamera(view);
    m_scene->RegisterView(view.self);
    Frames(1);

    Character* shooter = MakeCharacter(P(0, 1, -5), 0);
    Character* ant = MakeCharacter(P(0, 1, 8), 1);
    BulletBase::InitParam param = Record(shooter, 3.0f);
    auto* bullet = Shoot(u"SolidBullet01", param, P(0, 1, 0), P(0, 0, 1));
    ASSERT_NE(bullet, nullptr);
    // The scene deletes the bullet during the test, so its end is watched through a weak pointer
    // and the raw one is not used again.
    const tpk::ut::WeakPtr<SceneObject> handle = Handle(bullet);
    size_t sparks = 0;
    for (int frame = 0; frame < 4; ++frame) {
        Frames(1);
        for (SceneObject* object : m_scene->LiveObjects())
            if (dynamic_cast<ParticleObject*>(object) || dynamic_cast<LineParticleObject*>(object)) ++sparks;
        // Stops at the first frame that shows an effect, so the two frames stepped later are
        // counted from the impact.
        if (sparks) break;
    }
    ASSERT_EQ(ant->hits.size(), 1u);
    EXPECT_FLOAT_EQ(ant->hits[0].amount, 10.0f);
    EXPECT_GT(sparks, 0u) << "the object-hit sparks of the impact";
    Frames(2);
    EXPECT_TRUE(handle.Expired()) << "removed at its hit and deleted after";
    // Checked again after the extra frames: the count must not have grown past the single hit.
    EXPECT_EQ(ant->hits.size(), 1u);
    EXPECT_TRUE(sounds.looked.empty() && sounds.surround.empty()) << "a character hit makes no impact sound";
    EffectGenUtil::DestroyInstance();
}

TEST_F(SolidBulletTest, WallHitsPlayTheSurfacesSoundAsOftenAsTheirMaterialSays) {
    struct Case {
        const char* name;
        uint32_t material;
        // some without all means between 1 and 15 sounds in 16 shots; both true means exactly 16,
        // both false means none.
        bool some, all;           // sounds for some of the shots / for every shot
        bool surround;
        const char16_t* preset;  // the surround preset
    };
    const Case kCases[] = {
        {"dirt: a dirt preset six times in eight", 0, true, false, false, nullptr},
        {"glass: six times in eight", 1, true, false, true, u"実弾着弾ガラス"},
        {"ground: always", 5, true, true, true, u"実弾着弾地面"},
        {"an unknown material: never", 6, false, false, false, nullptr},
    };
    constexpr int kShots = 16;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The scene is rebuilt for every material so that the previous wall is gone. The bullet
        // kinds are registered again before anything is shot by class name.
        Stop();
        Start(0);
        RegisterKinds();
        ImpactSounds sounds;
        // With the wall at z = 7 and 3 units a step, the bullet ends its steps at 3, 6 and 9, so
        // it meets the wall on the third of the four frames each shot gets.
        AddWallAtZ(7.0f, 5.0f, c.material);
        // Reseeding per case makes the sounds repeatable and independent of the order of the rows.
        xgs::GlobalRandomSeed() = 1;
        for (int shot = 0; shot < kShots; ++shot) {
            BulletBase::InitParam param = Record(nullptr, 3.0f);
            const tpk::ut::WeakPtr<SceneObject> handle = Handle(Shoot(u"SolidBullet01", param, P(0, 1, 0), P(0, 0, 1)));
            Frames(4);
            // Each bullet must be gone before the next shot, so that one shot can add at most its
            // own impact to the totals.
            EXPECT_TRUE(handle.Expired());
        }
        const size_t heard = sounds.looked.size() + sounds.surround.size();
        EXPECT_EQ(heard > 0, c.some);
        EXPECT_EQ(heard == kShots, c.all);
        // Every looked-up preset must also have been played. For the surround rows both sides are
        // 0.
        EXPECT_EQ(sounds.played, static_cast<int>(sounds.looked.size()));
        if (c.surround) {
            EXPECT_TRUE(sounds.looked.empty());
            for (const std::u16string& name : sounds.surround) EXPECT_EQ(name, c.preset);
        } else {
            EXPECT_TRUE(sounds.surround.empty());
        }
    }
}

}  // namespace solid_bullet_test
