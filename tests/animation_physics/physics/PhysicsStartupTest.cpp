// The physics subsystem inside the real program start-up: the framework's
// set-up starts the physics system, the Application creates the collision
// filter in its row and hears restarts, the scene steps the world, and the
// console switches the debug bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/PhysicsServicesImpl.h"
#include "animation_physics/physics/PhysicsSystem.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "framework/debug/DebugSystem.h"
#include "tests/framework/app/HeadlessAppFixture.h"
#include "tests/support/TestSupport.h"

namespace {

size_t IndexOf(const std::vector<std::string>& list, const std::string& name) {
    return static_cast<size_t>(std::find(list.begin(), list.end(), name) - list.begin());
}

class PhysicsStartupTest : public testsupport::HeadlessAppFixture {
protected:
    void SetUp() override {
        HeadlessAppFixture::SetUp();
        xgs::havok::InstallPhysicsServices();
    }
    void TearDown() override {
        xgs::havok::UninstallPhysicsServices();
        HeadlessAppFixture::TearDown();
    }
};

TEST_F(PhysicsStartupTest, PhysicsStartsInTheSetUpAndTheFilterInItsRow) {
    {
        xgs::Application app(Headless());
        ASSERT_TRUE(app.IsStarted());
        const auto& c = journal.created;
        // The physics system between the renderer's last piece (the draw
        // utility) and the debug system (no occlusion layer is installed
        // here); the filter after the resource manager, before the
        // controllers.
        ASSERT_LT(IndexOf(c, "PhysicsSystem"), c.size());
        EXPECT_EQ(IndexOf(c, "PhysicsSystem"), IndexOf(c, "DrawUtility") + 1);
        EXPECT_EQ(IndexOf(c, "DebugSystem"), IndexOf(c, "PhysicsSystem") + 1);
        EXPECT_EQ(IndexOf(c, "CollisionFilter"), IndexOf(c, "ResourceManager") + 1);
        EXPECT_EQ(IndexOf(c, "ControllerManager"), IndexOf(c, "CollisionFilter") + 1);
        ASSERT_NE(CollisionFilter::GetInstance(), nullptr);
        xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->GetFilter(), CollisionFilter::GetInstance()->GetGroupFilter());

        // A scene's world carries the filter and is stepped by the frames.
        xgs::game::System::GetInstance()->BeginScene();
        ASSERT_TRUE(holder->HasWorld());
        EXPECT_EQ(holder->GetWorld()->GetCollisionFilter(), CollisionFilter::GetInstance()->GetGroupFilter());
        clock.AdvanceSeconds(1.0 / 60.0);
        app.RunFrame();
        clock.AdvanceSeconds(2.0 / 60.0);
        app.RunFrame();
        EXPECT_GE(holder->GetWorld()->GetStepCount(), 1u);
        xgs::game::System::GetInstance()->EndScene();

        // A restart between missions builds a new filter through the
        // Application's callback: it numbers its system groups afresh. (The
        // new filter may well take the old one's address.)
        CollisionFilter::GetInstance()->GetNewSystemGroup();
        const uint32_t oldNext = CollisionFilter::GetInstance()->GetNewSystemGroup() + 1;
        xgs::GetPhysicsServices()->Restart();
        ASSERT_NE(CollisionFilter::GetInstance(), nullptr);
        EXPECT_LT(CollisionFilter::GetInstance()->GetNewSystemGroup(), oldNext);
        EXPECT_EQ(holder->GetFilter(), CollisionFilter::GetInstance()->GetGroupFilter());
        EXPECT_TRUE(xgs::havok::System::GetInstance()->IsRunning());
    }
    const auto& d = journal.deleted;
    EXPECT_LT(IndexOf(d, "ControllerManager"), IndexOf(d, "CollisionFilter"));
    EXPECT_EQ(IndexOf(d, "PhysicsSystem"), IndexOf(d, "DebugSystem") + 1);
    EXPECT_LT(IndexOf(d, "SceneSystem"), IndexOf(d, "PhysicsSystem"));
    EXPECT_EQ(xgs::havok::System::GetInstance(), nullptr);
    EXPECT_EQ(CollisionFilter::GetInstance(), nullptr);
}

TEST_F(PhysicsStartupTest, HavokDbSwitchesTheDebugBits) {
    xgs::Application app(Headless());
    ASSERT_TRUE(app.IsStarted());
    xgs::debug::System* console = xgs::debug::System::GetInstance();
    uint32_t& bits = xgs::havok::System::GetInstance()->DebugBits();
    testsupport::TraceCapture trace;
    struct Case {
        const char16_t* line;
        bool result;
        uint32_t bits;
        const char* traced;
    };
    const Case kCases[] = {
        {u"havok_db 0", true, 0x1, "    VisibleAabb:ON"},
        {u"havok_db 1", true, 0x3, "    VisibleIsland:ON"},
        {u"havok_db 0", true, 0x2, "    VisibleAabb:OFF"},
        {u"havok_db 1 1", true, 0x2, "    VisibleIsland:ON"},
        {u"havok_db 1 0", true, 0x0, "    VisibleIsland:OFF"},
        {u"havok_db 2", false, 0x0, "havok_db( index out of range : 2)"},
        {u"havok_db -1 1", false, 0x0, "havok_db( index out of range : -1)"},
        {u"havok_dump_memory", true, 0x0, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line)));
        trace.Clear();
        EXPECT_EQ(console->ExecuteLine(c.line), c.result);
        EXPECT_EQ(bits, c.bits);
        if (c.traced) {
            EXPECT_TRUE(trace.Contains(c.traced));
        }
    }
}

}  // namespace
