// The program on its sample data with the dragon batch, headless on the
// null GPU backend: a small dragon made 40 units from the soldier on the
// open test grid. Left to its AI it hunts him: flame passes with real
// flames, and, once it has landed and walks up to him, the snatch of the
// real Vuduvi in its jaws. Under pad 0 (set_player_control 0) the left stick pushed
// forward glides it, pulled back past half way breathes a flame volley, the
// right stick pushed forward noses it down until it lands; on the ground,
// the left stick pulled back again, its jaws snatch the Vuduvi standing
// before it. A blast then puts it down as a
// ragdoll and it wakes on the ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "DragonProgramRig.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "framework/debug/DebugSystem.h"
#include "game/bullets/FlameBullet01.h"
#include "game/enemies/insects/DragonSmall.h"
#include "game/soldiers/AssultSoldier.h"

namespace dragon_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;

class DragonProgramTest : public dragonprogram::DragonProgramRig {
protected:
    const char* Batch() const override { return "dragon.bat"; }
};

TEST_F(DragonProgramTest, ThePadGlidesTheDragonBreathesFlameLandsItAndItSnatchesTheVuduvi) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    m_app->RunFrame();
    DragonSmall* dragon = TheOne<DragonSmall>(*scene);
    ASSERT_NE(dragon, nullptr);
    AssultSoldier* soldier = TheOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr) << "the batch's Vuduvi";

    // The pad takes it from its AI before it flies off.
    auto* debug = xgs::debug::System::GetInstance();
    ASSERT_NE(debug, nullptr);
    ASSERT_EQ(CurrentObject().Lock().Get(), dragon);
    ASSERT_TRUE(debug->ExecuteLine(u"set_player_control 0"));
    ASSERT_TRUE(dragon->IsPlayer());
    Frames(*m_app, 30, 1);
    EXPECT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionHover)) << "it hovers where it was made";
    EXPECT_NEAR(dragon->GetPosition().y, 6.0f, 0.5f);

    // Glide.
    const Vector start = dragon->GetPosition();
    Pad(32767);
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunningDragon(&DragonSmall::ActionGlide); }, 120));
    Frames(*m_app, 30, 1);
    EXPECT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionGlide));
    EXPECT_GT(dragon->GetPosition().z, start.z + 2.0f) << "gliding ahead";

    // Flame: pulled back, the glide ends, and once it hovers the fly attack's
    // clip breathes a volley.
    Pad(-32767);
    EXPECT_TRUE(StepUntil([&] { return dragon->IsRunningDragon(&DragonSmall::ActionFlyAttack); }, 120));
    Pad(0);
    EXPECT_TRUE(StepUntil([&] { return dragon->volleys > 0; }, 60));
    EXPECT_EQ(dragon->volleys, 1);
    EXPECT_EQ(dragon->flamesMade, dragon->shotsPerVolley);
    EXPECT_TRUE(StepUntil([&] { return !LiveOf<FlameBullet01>(*scene).empty(); }, 3)) << "the flames fly";

    // Land: glide again with the nose down until the grid stops it.
    Pad(32767);
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunningDragon(&DragonSmall::ActionGlide) && dragon->glideStarted; }, 120));
    Pad(32767, 20000);
    Frames(*m_app, 20, 1);
    Pad(32767);
    ASSERT_TRUE(StepUntil([&] { return !dragon->IsFlying(); }, 300)) << "it reached the grid";
    Pad(0);
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunning(&InsectBase::ActionStand); }, 120));
    EXPECT_NEAR(dragon->GetPosition().y, 0.0f, 0.5f);

    // Snatch: standing three units before the soldier, facing him.
    const Vector at = soldier->GetPosition();
    Vector back = tpk::mt::Vec3Sub(dragon->GetPosition(), at);
    back.y = 0.0f;
    tpk::mt::Vec3Normalize(back);
    const Vector place{at.x + back.x * 3.0f, 0.0f, at.z + back.z * 3.0f, 1.0f};
    const float heading = std::atan2(-back.x, -back.z);
    const tpk::mt::Quaternion facing{0.0f, std::sin(heading * 0.5f), 0.0f, std::cos(heading * 0.5f)};
    dragon->Cling().orientation = dragon->Cling().smoothOrientation = facing;
    dragon->Cling().SetPosition(place);
    Frames(*m_app, 5, 1);
    const float before = soldier->durability;
    Pad(-32767);
    Frames(*m_app, 1, 1);
    Pad(0);
    EXPECT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionCapture));
    ASSERT_TRUE(StepUntil([&] { return dragon->IsHolding(); }, 60)) << "the jaws close on him";
    Frames(*m_app, 1, 1);
    EXPECT_EQ(dragon->captures, 1);
    EXPECT_LT(soldier->durability, before) << "the grab hurts";
    EXPECT_EQ(dragon->GetBoundsMargin(), 0.0f);

    // A blast puts it down; it wakes on the ground.
    DamageInfo blast;
    blast.amount = 1.0f;
    blast.radius = 3.0f;
    blast.position = tpk::mt::Vec3Add(dragon->GetPosition(), {0.0f, 2.0f, 0.0f, 0.0f});
    dragon->OnDamageReaction(blast);
    ASSERT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionDown));
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunningDragon(&DragonSmall::ActionWakeUp); }, 900));
    EXPECT_FALSE(dragon->IsFlying());
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunning(&InsectBase::ActionStand); }, 120));
    // Still holding the Vuduvi, it walks with its front lifted by him:
    // between about 0.45 and 0.75 above the ground, frame by frame. It stays
    // on foot and low.
    float highest = 0.0f;
    for (int i = 0; i < 30; ++i) {
        Frames(*m_app, 1, 1);
        EXPECT_FALSE(dragon->IsFlying());
        highest = std::max(highest, dragon->GetPosition().y);
    }
    EXPECT_LT(highest, 1.0f);
}

TEST_F(DragonProgramTest, UnderItsAiTheDragonMakesFlamePassesAtTheVuduviAndOnFootSnatchesHim) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    m_app->RunFrame();
    DragonSmall* dragon = TheOne<DragonSmall>(*scene);
    ASSERT_NE(dragon, nullptr);
    AssultSoldier* soldier = TheOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr);
    // The soldier stands still and is kept from dying, so the hunt goes on.
    soldier->flags |= GameObjectFlags::Invulnerable;

    // Its search finds him within a second, 40 units away, inside its
    // encounter radius: it hunts him.
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunningAi(&DragonSmall::AiHunt); }, 120));
    EXPECT_EQ(dragon->GetLiveTarget(), soldier);
    // Its attack cooldown run out, the next time he is ahead it makes a pass.
    dragon->attackCooldown = 0;
    size_t flames = 0;
    ASSERT_TRUE(StepUntil(
        [&] {
            flames += LiveOf<FlameBullet01>(*scene).size();
            return dragon->passShots > 0 && flames > 0;
        },
        1200))
        << "a flame pass with real flames";
    EXPECT_TRUE(dragon->IsFlying());

    // Landed 12 units before him, as after a landing when it stays to hunt on
    // foot, it walks up to him and snatches him.
    dragon->aiAgent.ChangeAction(&DragonSmall::AiGroundHunt);
    dragon->groundTimer = 1800;
    dragon->groundStopDistance = 3.0f;
    dragon->attackCooldown = 4 * 420;
    const Vector at = soldier->GetPosition();
    dragon->Cling().orientation = dragon->Cling().smoothOrientation = tpk::mt::kIdentityQuaternion;
    dragon->Cling().SetPosition({at.x, 0.5f, at.z - 12.0f, 1.0f});
    dragon->motion.ChangeAction(&DragonSmall::ActionLanding);
    ASSERT_TRUE(StepUntil([&] { return !dragon->IsRunningDragon(&DragonSmall::ActionLanding); }, 240)) << "it landed";
    ASSERT_TRUE(StepUntil([&] { return dragon->IsHolding(); }, 900)) << "it walked up and snatched the Vuduvi";
    EXPECT_EQ(dragon->captures, 1);
    EXPECT_FALSE(dragon->IsFlying());
    EXPECT_LT(tpk::mt::Vec3Length(tpk::mt::Vec3Sub(dragon->GetPosition(), at)), 8.0f);
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunningAi(&DragonSmall::AiHoldPrey); }, 120));
}

}  // namespace dragon_program_test
