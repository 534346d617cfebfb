// The shield bash: its radius, the mirror and push of what it turns back,
// the hand-over to its user, once per bullet (also for a bullet made where a
// turned one was freed), its teams, its rings and end, and an enemy's rounds
// turned back onto the enemy as the bash's user's.
#include <new>
#include <vector>

#include "game/bullets/ShieldBashBullet01.h"
#include "game/effects/EffectGenUtil.h"
#include "tests/game/bullets/SolidRig.h"

namespace shield_bash_test {

using namespace bullettest;
using datakit::TpoNode;

// A character that also keeps who each damage message names as attacker.
class Target : public Character {
public:
    explicit Target(InitParam& param) : Character(param) {}
    // Every message still goes on to Character, so damage acts as on a plain character. The
    // attacker is noted first, as a bare pointer that the tests only compare by address; an
    // expired attacker would be kept as null.
    bool OnMessage(uint32_t code, void* payload) override {
        if (code == GameObjectMessage::Damage && payload)
            attackers.push_back(static_cast<const DamageInfo*>(payload)->attacker.Lock().Get());
        return Character::OnMessage(code, payload);
    }
    std::vector<SceneObject*> attackers;
};

class ShieldBashBulletTest : public SolidScene {
protected:
    void SetUp() override {
        SolidScene::SetUp();
        EffectGenUtil::CreateInstance();
        // The case loop that restarts the scene sets these relations again, because which bullets
        // count as hostile depends on them.
        TeamManager::GetInstance()->SetDefaultRelations();
    }
    void TearDown() override {
        EffectGenUtil::DestroyInstance();
        SolidScene::TearDown();
    }
    // A bash from (0, 1, 0) along +z: speed 0.5, radius 2, reflect speed 2.
    ShieldBashBullet01* Bash(int32_t team, SceneObject* user = nullptr, int32_t alive = 30) {
        BulletBase::InitParam param = Record(user, 0.5f);
        param.m_team = team;
        param.m_size = 2.0f;
        param.m_alive_time = alive;
        // The node is a fixture member, so the pointer handed over here holds for the whole test.
        param.m_custom_parameter = m_node.Get();
        return Shoot<ShieldBashBullet01>(u"ShieldBashBullet01", param, P(0, 1, 0), P(0, 0, 1));
    }
    Target* MakeTarget(const Vector& at, TeamID team) {
        // The factory is registered by the first call in a scene and found again by the later
        // ones.
        if (!m_scene->GetSceneObjectFactory(u"Target"))
            m_scene->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<Target>>(u"Target"));
        tpk::mt::Matrix world = Translation(at);
        Target::InitParam param;
        auto* target = static_cast<Target*>(m_scene->CreateSceneObject(&world, m_scene->GetSceneObjectFactory(u"Target"), param));
        target->Build(&TheWorld(), at, 0.5f, &m_ids);
        target->SetTeam(team, true);
        return target;
    }
    // A controller that was never set up, placed and moving in units per step.
    static void Place(BulletControl& control, const Vector& at, const Vector& perStep, int32_t team) {
        control.m_position = at;
        // Velocities are kept in units per second at 60 steps a second: a step of z -1 becomes
        // -60.
        control.m_velocity = {perStep.x * 60.0f, perStep.y * 60.0f, perStep.z * 60.0f, 1.0f};
        // The team stands in two places, the bullet's record and its damage. Turning must change
        // both, so both start out as the enemy's.
        control.m_param.m_team = team;
        control.m_damage_info.attackerTeam = team;
    }

    const ParamNode m_node{TpoNode::Array({TpoNode::Float(0.0f), TpoNode::Float(2.0f)})};
};

TEST_F(ShieldBashBulletTest, WithinItsRadiusABulletIsMirroredWhenComingAtItPushedAndHandedOver) {
    struct Case {
        const char* name;
        Vector at;
        Vector perStep;
        bool turned;
        Vector after;  // units per step
    };
    // The push: the bash's motion (0, 0, 0.5) x reflect speed 2.
    const Case kCases[] = {
        {"exactly at the radius", P(0, 1, 2), {0, 0, -1, 0}, true, {0, 0, 2, 0}},
        {"just beyond it", P(0, 1, 2.001f), {0, 0, -1, 0}, false, {0, 0, -1, 0}},
        {"slanting against it: mirrored", P(1, 1, 1), {1, 0, -1, 0}, true, {1, 0, 2, 0}},
        {"moving away: pushed, not mirrored", P(0, 1, 1), {0, 0, 1, 0}, true, {0, 0, 2, 0}},
        {"crossing: pushed, not mirrored", P(0, 1, -1), {1, 0, 0, 0}, true, {1, 0, 1, 0}},
    };
    Character* user = MakeCharacter(P(0, 1, -2), 0);
    Character* enemy = MakeCharacter(P(0, 1, 20), 1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new bash for each case, so its count starts at 0. No frame is run, so it is still at
        // (0, 1, 0) when Reflect measures the distance.
        auto* bash = Bash(0, user);
        ASSERT_NE(bash, nullptr);
        BulletControl control;
        Place(control, c.at, c.perStep, 1);
        control.m_param.m_owner = Handle(enemy);
        control.m_damage_info.attacker = Handle(enemy);
        bash->Reflect(control);
        EXPECT_NEAR(control.m_velocity.x / 60.0f, c.after.x, 1e-4f);
        EXPECT_NEAR(control.m_velocity.y / 60.0f, c.after.y, 1e-4f);
        EXPECT_NEAR(control.m_velocity.z / 60.0f, c.after.z, 1e-4f);
        const SceneObject* expectedOwner = c.turned ? user : enemy;
        EXPECT_EQ(control.m_param.m_owner.Lock().Get(), expectedOwner);
        EXPECT_EQ(control.m_damage_info.attacker.Lock().Get(), expectedOwner);
        EXPECT_EQ(control.m_param.m_team, c.turned ? 0 : 1);
        EXPECT_EQ(control.m_damage_info.attackerTeam, c.turned ? 0 : 1);
        EXPECT_EQ(bash->ReflectedCount(), c.turned ? 1u : 0u);
    }
}

TEST_F(ShieldBashBulletTest, ABulletIsTurnedOnceEvenWhenItComesBackButANewOneAtAFreedOnesAddressIsTurned) {
    auto* bash = Bash(0);
    ASSERT_NE(bash, nullptr);
    // Raw storage lets the test build two controllers one after the other at the same address,
    // which separate allocations would not guarantee.
    alignas(BulletControl) unsigned char storage[sizeof(BulletControl)];
    auto* first = new (storage) BulletControl();
    Place(*first, P(0, 1, 1), {0, 0, -1, 0}, 1);
    bash->Reflect(*first);
    EXPECT_NEAR(first->m_velocity.z / 60.0f, 2.0f, 1e-4f);
    // Sent against the bash by hand, at one unit per step and still within the radius; only the
    // memory of the first turn can keep it from being mirrored again.
    first->m_velocity = {0, 0, -60, 1};
    bash->Reflect(*first);
    EXPECT_NEAR(first->m_velocity.z, -60.0f, 1e-3f) << "coming back: left alone";
    // Placement new needs the destructor called by hand. From here on the address stands for no
    // bullet, and the bash must not take the next one there for the old one.
    first->~BulletControl();

    auto* second = new (storage) BulletControl();
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(storage));
    Place(*second, P(0, 1, 1), {0, 0, -1, 0}, 1);
    bash->Reflect(*second);
    EXPECT_NEAR(second->m_velocity.z / 60.0f, 2.0f, 1e-4f) << "a new bullet at the freed address";
    // Two bullets were turned; the return of the first one was not counted.
    EXPECT_EQ(bash->ReflectedCount(), 2u);
    second->~BulletControl();
}

TEST_F(ShieldBashBulletTest, ItTurnsTheBulletsHostileToItsTeamOrWithoutOneAndNothingWithoutATeam) {
    struct Case {
        const char* name;
        int32_t bashTeam, bulletTeam;
        bool turned;
    };
    // Team -1 means no team. That does not protect a bullet from a bash with a team, but a bash
    // without one turns nothing.
    const Case kCases[] = {
        {"hostile bullet", 0, 1, true},
        {"a bullet without team, by a bash with one", 0, -1, true},
        {"a friendly bullet", 0, 0, false},
        {"a bash of team -1", -1, 1, false},
        {"a bash of team -1, a bullet without team", -1, -1, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, so no bullet or bash of the case before can touch the count.
        Stop();
        Start(0);
        RegisterKinds();
        TeamManager::GetInstance()->SetDefaultRelations();
        // A bullet hanging in the air just ahead of the bash.
        BulletBase::InitParam round = Record(nullptr, 0.001f);
        round.m_team = c.bulletTeam;
        round.m_alive_time = 100;
        auto* bullet = Shoot<SolidBullet01>(u"SolidBullet01", round, P(0, 1, 1), P(0, 0, -1));
        ASSERT_NE(bullet, nullptr);
        auto* bash = Bash(c.bashTeam);
        ASSERT_NE(bash, nullptr);
        // One step is enough: the bullet starts 1 ahead of the bash, well inside its radius of 2,
        // and hardly moves.
        Frames(1);
        EXPECT_EQ(bash->ReflectedCount(), c.turned ? 1u : 0u);
        EXPECT_EQ(bullet->Control().m_param.m_team, c.turned ? c.bashTeam : c.bulletTeam);
    }
}

TEST_F(ShieldBashBulletTest, ItSlidesAtItsSpeedEmitsRingsForItsLifeAndGoesWhenTheLastRingHasDied) {
    auto* bash = Bash(0, nullptr, 10);
    ASSERT_NE(bash, nullptr);
    EXPECT_FALSE(bash->Control().IsRegistered()) << "its controller is never set up";
    // The handle keeps the object alive past its removal, so IsRemoving and its last position can
    // still be read.
    const xgs::game::SceneObjectHandle keep = bash->LockSelf();
    Frames(10);
    EXPECT_NEAR(bash->GetWorld().GetRow(3).z, 5.0f, 1e-4f);
    EXPECT_EQ(bash->Ring().RingCount(), 4u) << "one ring a step, each living 4 steps";
    EXPECT_TRUE(bash->Ring().Param().m_emit_continuously);
    // The tenth step was the last with emission; the eleventh switches it off, while the rings
    // already out keep the bash alive.
    Frames(1);
    EXPECT_FALSE(bash->Ring().Param().m_emit_continuously);
    EXPECT_FALSE(bash->IsRemoving());
    int more = 0;
    // The cap turns a bash that never goes into a failure instead of an endless loop.
    while (!bash->IsRemoving() && more < 20) {
        Frames(1);
        ++more;
    }
    EXPECT_TRUE(bash->IsRemoving());
    EXPECT_LE(more, 5);
    // Each step counts, with rings or without: if 4 more were needed, z would be 0.5 x 15 = 7.5.
    EXPECT_NEAR(bash->GetWorld().GetRow(3).z, 0.5f * (11 + more), 1e-3f) << "still moving while it fades";
}

TEST_F(ShieldBashBulletTest, AnEnemysRoundsAreTurnedBackOntoItAndDamageItAsTheBashersOwn) {
    // The user stands behind the bash and the enemy in front, so a round that got past the bash
    // would fly on towards the user.
    Target* user = MakeTarget(P(0, 1, -1), 0);
    Target* enemy = MakeTarget(P(0, 1, 12), 1);
    BulletBase::InitParam round = Record(enemy, 0.5f);
    round.m_team = 1;
    round.m_alive_time = 120;
    auto* bullet = Shoot<SolidBullet01>(u"SolidBullet01", round, P(0, 1, 11), P(0, 0, -1));
    ASSERT_NE(bullet, nullptr);
    const xgs::game::SceneObjectHandle keep = bullet->LockSelf();
    BulletBase::InitParam param = Record(user, 0.05f);
    param.m_size = 3.0f;
    param.m_alive_time = 200;
    param.m_custom_parameter = m_node.Get();
    auto* bash = Shoot<ShieldBashBullet01>(u"ShieldBashBullet01", param, P(0, 1, 0), P(0, 0, 1));
    ASSERT_NE(bash, nullptr);
    EXPECT_EQ(bash->GetOwner().Lock().Get(), user) << "the kept record's owner";
    EXPECT_EQ(static_cast<BulletBase*>(bash)->GetOwner().Lock().Get(), user);
    // The round closes the 11 units at 0.55 a step and is within the radius of 3 after about 15
    // steps. Turned, it flies back at 0.5 + 0.05 x 2 = 0.6 a step, so 90 steps leave ample room.
    // The loop ends on the first hit.
    for (int i = 0; i < 90 && enemy->attackers.empty(); ++i) Frames(1);
    EXPECT_EQ(bash->ReflectedCount(), 1u);
    EXPECT_TRUE(user->attackers.empty()) << "the user is not hit";
    ASSERT_EQ(enemy->attackers.size(), 1u);
    EXPECT_EQ(enemy->attackers[0], user) << "damage as the bash's user";
}

}  // namespace shield_bash_test
