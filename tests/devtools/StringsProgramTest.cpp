// The string gun in the running program: the sample data's strings batch
// gives the Vuduvi the string gun; under a scripted pad he shoots threads
// that hang from where they were fired, sag while their heads fly, stick to
// the giant ants they reach and follow them. Nothing names a texture, a
// sound preset or a custom parameter child the sample data lacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AimRig.h"
#include "ProgramGlRig.h"
#include "game/bullets/SpiderStringBullet02.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/soldiers/AssultSoldier.h"
#include "platform/pad/Pad.h"

namespace strings_program_test {

using programgl::LiveOf;

class StringsProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "strings.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad | kCapturedSound | kSoundPresets; }
};

float Distance(const tpk::mt::Vector& a, const tpk::mt::Vector& b) {
    return tpk::mt::Vec3Length(tpk::mt::Vec3Sub(a, b));
}

TEST_F(StringsProgramTest, TheThreadsHangFromTheMuzzleAndStickToTheAntsTheyReach) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    HoldTrigger(false);
    Frames(run.app, 10, 3);
    ASSERT_EQ(LiveOf<AssultSoldier>(*run.scene).size(), 1u);
    ASSERT_FALSE(LiveOf<GiantAnt>(*run.scene).empty());

    bool sagged = false, stuck = false, followed = false;
    for (int frame = 0; frame < 600 && !followed; ++frame) {
        HoldTrigger(frame % 40 < 20);
        Frames(run.app, 1, 3);
        for (SpiderStringBullet02* thread : LiveOf<SpiderStringBullet02>(*run.scene)) {
            const tpk::mt::Vector from = thread->GetPoint(0).m_position;
            const tpk::mt::Vector head = thread->GetPoint(SpiderStringBase::kLastPoint).m_position;
            const tpk::mt::Vector middle = thread->GetPoint(5).m_position;
            // Below the straight line from its origin to its head.
            if (!thread->m_control.m_finished && middle.y < (from.y + head.y) * 0.5f - 0.01f) sagged = true;
            for (int32_t p = 0; p < SpiderStringBase::kPointCount; ++p) {
                const SpiderStringBase::Point& point = thread->GetPoint(p);
                auto* ant = dynamic_cast<GiantAnt*>(SpiderStringBase::ToGameObject(point.m_object));
                if (!ant) continue;
                stuck = true;
                const tpk::mt::Vector before = point.m_position;
                const tpk::mt::Vector antBefore = ant->GetPosition();
                const tpk::ut::WeakPtr<xgs::game::SceneObject> keep(thread->LockSelf());
                Frames(run.app, 1, 3);
                if (keep.Expired()) break;
                const float antMoved = Distance(ant->GetPosition(), antBefore);
                if (antMoved > 0.05f && Distance(point.m_position, before) > 0.5f * antMoved) followed = true;
                break;
            }
            if (followed) break;
        }
    }
    HoldTrigger(false);
    EXPECT_TRUE(sagged) << "a flying thread sags below its line";
    EXPECT_TRUE(stuck) << "a thread stuck to an ant";
    EXPECT_TRUE(followed) << "the fastened point went with the ant";

    aimrig::ExpectNothingMissing(run.trace);
}

}  // namespace strings_program_test
