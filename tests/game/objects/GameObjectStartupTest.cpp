// The game objects inside the real program start-up: the managers made in
// their rows of the Application's order and deleted in reverse, the drop-item
// manager as the objects' drop sink whose items fall in the scene's world,
// the physics layer's link answered by the game layer, and the characters'
// running number starting again with each program.
#include "game/objects/GameObjectStartup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "animation_physics/physics/PhysicsServicesImpl.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "framework/scene/System.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/CharacterCounter.h"
#include "game/objects/DropItemManager.h"
#include "game/objects/GamePhysicsLink.h"
#include "game/objects/MoveAreaManager.h"
#include "game/objects/TalkManager.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/weapons/WeaponLinks.h"
#include "tests/framework/app/HeadlessAppFixture.h"

namespace game_object_startup_test {

// Gives the position of the first match, or list.size() when the name is absent, so a caller that
// needs the name to be there compares the result with the size.
size_t IndexOf(const std::vector<std::string>& list, const std::string& name) {
    return static_cast<size_t>(std::find(list.begin(), list.end(), name) - list.begin());
}

class GameObjectStartupTest : public testsupport::HeadlessAppFixture {
protected:
    // Both installs come before a test constructs its Application, because the start-up is what
    // makes the managers. The physics services go in before the game objects.
    void SetUp() override {
        HeadlessAppFixture::SetUp();
        xgs::havok::InstallPhysicsServices();
        InstallGameObjects();
    }
    // Undoes SetUp in reverse. The Applications are locals of the test bodies, so they are already
    // destroyed when this runs.
    void TearDown() override {
        UninstallGameObjects();
        xgs::havok::UninstallPhysicsServices();
        HeadlessAppFixture::TearDown();
    }
};

TEST_F(GameObjectStartupTest, EachProgramsCharactersNumberFrom0) {
    // What an earlier program in the same process left behind.
    characters::CharacterCounter() = 57;
    {
        // The inner scope destroys this program before the next is constructed. Its start-up has
        // to replace the 57 left above with 0.
        xgs::Application app(Headless());
        ASSERT_TRUE(app.IsStarted());
        // Taking a number returns the current count and then advances it: 0, then 1.
        EXPECT_EQ(characters::TakeCharacterNumber(), 0);
        EXPECT_EQ(characters::TakeCharacterNumber(), 1);
    }
    // The first program left the counter at 2, so a 0 here can only come from the second start-up.
    xgs::Application again(Headless());
    ASSERT_TRUE(again.IsStarted());
    EXPECT_EQ(characters::TakeCharacterNumber(), 0);
}

TEST_F(GameObjectStartupTest, TheManagersLiveInTheirRowsAndDropsFallInTheScenesWorld) {
    {
        // Scoped so that the deletions can be checked after the program has ended; the journal
        // belongs to the fixture and outlives it.
        xgs::Application app(Headless());
        ASSERT_TRUE(app.IsStarted());
        const auto& c = journal.created;
        // Guards the comparisons below, since an absent name would give the list's size instead of
        // a real row.
        ASSERT_LT(IndexOf(c, "TeamManager"), c.size());
        EXPECT_EQ(IndexOf(c, "MoveAreaManager"), IndexOf(c, "TeamManager") + 1);
        EXPECT_EQ(IndexOf(c, "AttackTargetManager"), IndexOf(c, "MoveAreaManager") + 1);
        EXPECT_EQ(IndexOf(c, "DropItemManager"), IndexOf(c, "AttackTargetManager") + 1);
        // Only the order matters here; other rows may lie between the two.
        EXPECT_LT(IndexOf(c, "ControllerManager"), IndexOf(c, "TeamManager"));
        ASSERT_NE(TeamManager::GetInstance(), nullptr);
        ASSERT_NE(MoveAreaManager::GetInstance(), nullptr);
        ASSERT_NE(AttackTargetManager::GetInstance(), nullptr);
        DropItemManager* drops = DropItemManager::GetInstance();
        ASSERT_NE(drops, nullptr);
        EXPECT_EQ(GetDropSink(), drops);
        EXPECT_NE(dynamic_cast<GamePhysicsLink*>(&xgs::havok::GetGameObjectLink()), nullptr);

        // The physics world must exist before anything is dropped, because the items' bodies are
        // placed in it.
        xgs::game::System::GetInstance()->BeginScene();
        ASSERT_TRUE(xgs::game::PhysicsWorld::GetScene()->HasWorld());
        // Cleared so that the two items counted below come from this call's own figures.
        drops->credit = 0.0f;
        GetDropSink()->DropItems({0.0f, 10.0f, 0.0f, 1.0f}, 1.0f, 2.0f);
        ASSERT_EQ(drops->GetDrops().size(), 2u);
        for (int i = 1; i <= 10; ++i) {
            // Time moves only by hand here: ten frames of a sixtieth of a second give the items
            // time to fall below their starting height of 10.
            clock.AdvanceSeconds(1.0 / 60.0);
            app.RunFrame();
        }
        for (const auto& unit : drops->GetDrops()) {
            EXPECT_EQ(unit->body->GetWorld(), xgs::game::PhysicsWorld::GetScene()->GetWorld());
            EXPECT_LT(unit->world.GetRow(3).y, 10.0f);
        }
        // Ended while the program still runs, so that the manager can be seen to empty its list.
        xgs::game::System::GetInstance()->EndScene();
        EXPECT_TRUE(drops->GetDrops().empty());
    }
    // Deletion mirrors creation: drop items, attack targets, move area, teams. The drops pointer
    // from the block above is dead by now.
    const auto& d = journal.deleted;
    EXPECT_EQ(IndexOf(d, "AttackTargetManager"), IndexOf(d, "DropItemManager") + 1);
    EXPECT_EQ(IndexOf(d, "TeamManager"), IndexOf(d, "MoveAreaManager") + 1);
    EXPECT_EQ(DropItemManager::GetInstance(), nullptr);
    EXPECT_EQ(TeamManager::GetInstance(), nullptr);
    EXPECT_EQ(GetDropSink(), nullptr);
}

TEST_F(GameObjectStartupTest, TheTalkManagerLivesInItsRowAndTheApplicationStepsIt) {
    {
        xgs::Application app(Headless());
        ASSERT_TRUE(app.IsStarted());
        const auto& c = journal.created;
        EXPECT_EQ(IndexOf(c, "TalkManager"), IndexOf(c, "DropItemManager") + 1);
        TalkManager* talk = TalkManager::GetInstance();
        ASSERT_NE(talk, nullptr);
        // The weapons' lines go to it while it takes talk.
        EXPECT_TRUE(GetWeaponLink().IsTalkEnabled());
        // The link follows the flag at once, with no new installation; it is set back for the
        // steps below.
        talk->enabled = false;
        EXPECT_FALSE(GetWeaponLink().IsTalkEnabled());
        talk->enabled = true;

        xgs::game::System* scene = xgs::game::System::GetInstance();
        scene->BeginScene();
        // Every step's end steps the talk: undisturbed, the duck volume
        // comes back by 0.02 a step.
        talk->duckVolume = 0.5f;
        // The expected volume is worked out from the steps really taken, not from the frames run:
        // three steps would give 0.5 + 0.06 = 0.56.
        const int32_t before = scene->GetStepCounter();
        for (int i = 0; i < 3; ++i) {
            clock.AdvanceSeconds(1.0 / 60.0);
            app.RunFrame();
        }
        const int32_t steps = scene->GetStepCounter() - before;
        // Without a single step the next check would pass on the untouched 0.5.
        ASSERT_GT(steps, 0);
        EXPECT_NEAR(talk->duckVolume, 0.5f + 0.02f * static_cast<float>(steps), 1e-5f);
        // A paused scene steps no talk.
        const float held = talk->duckVolume;
        scene->SetPauseFlags(scene->GetPauseMask());
        // Time for two steps passes, so an unpaused scene would have raised the volume.
        clock.AdvanceSeconds(2.0 / 60.0);
        app.RunFrame();
        EXPECT_EQ(talk->duckVolume, held);
        scene->SetPauseFlags(0);
        // The scene's end resets the talk.
        talk->Channel(1)->priority = 30.0f;
        scene->EndScene();
        EXPECT_EQ(talk->Channel(1)->priority, 0.0f);
    }
    EXPECT_EQ(TalkManager::GetInstance(), nullptr);
    EXPECT_FALSE(GetWeaponLink().IsTalkEnabled()) << "the base link again";
    // Made right after the drop-item manager, so deleted before it.
    EXPECT_LT(IndexOf(journal.deleted, "TalkManager"), IndexOf(journal.deleted, "DropItemManager"));
}

}  // namespace game_object_startup_test
