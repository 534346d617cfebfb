// A house breaking in the running program, headless on the null GPU backend
// with "bat/map.bat": the Vuduvi's rifle, turned to the house beside his
// way by the pad, wears it down until it breaks; at the map manager's next
// update the standing house is gone, its ten wall and roof pieces fall as
// bodies away from the side the shots came from, and its low walls and
// rubble stay where it stood.
#include <gtest/gtest.h>

#include <cmath>

#include "AimRig.h"
#include "ProgramGlRig.h"
#include "game/soldiers/AssultSoldier.h"
#include "map/loading/MapMgr.h"
#include "map/objects/MapObject_CrashModel.h"
#include "map/objects/MapObject_Model.h"
#include "map/rendering/RenderDebris.h"
#include "platform/physics/Body.h"
#include "tools/sampledata/MapData.h"

namespace collapse_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;

class CollapseProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "map.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad; }
    void Pad(float turn, bool fire) { m_pads.Set(0, aimrig::AimPad(turn, fire)); }
};

TEST_F(CollapseProgramTest, AShotHouseFallsApartAndLeavesItsRemainder) {
    testsupport::ScopedEnv backend("VEXARA_GPU", "null");
    testsupport::ProbedApplication app(Options());
    ASSERT_TRUE(app.IsStarted());
    Pad(0.0f, false);
    Frames(app, 10, 3);
    map::MapMgr* manager = map::MapMgr::GetInstance();
    ASSERT_TRUE(manager && manager->placement);
    const uint32_t* key = sampledata::kSampleSecondHouseKey;
    tpk::ut::SmartPtr<xgs::game::SceneObject> house = manager->FindObjectByKey(key[0], key[1], key[2], key[3]).Lock();
    auto* model = dynamic_cast<map::MapObject_Model*>(house.Get());
    ASSERT_NE(model, nullptr);
    EXPECT_FLOAT_EQ(model->maxDurability, sampledata::kSampleHouseDurability);
    xgs::game::System* scene = xgs::game::System::GetInstance();
    const auto soldiers = LiveOf<AssultSoldier>(*scene);
    ASSERT_EQ(soldiers.size(), 1u);
    ASSERT_FALSE(soldiers[0]->GetWeapons().empty());
    WeaponBase* rifle = soldiers[0]->GetWeapons()[0];
    const float* at = sampledata::kSampleSecondHouseAt;
    const Vector target{at[0], at[1], at[2], 1.0f};
    const Vector shooter = soldiers[0]->GetPosition();
    for (int frame = 0; frame < 900 && !model->IsDead(); ++frame) {
        const float yaw = aimrig::WeaponYawTo(*rifle, target);
        Pad(aimrig::StickFor(yaw), std::fabs(yaw) < 0.03f);
        Frames(app, 1, 3);
    }
    Pad(0.0f, false);
    ASSERT_TRUE(model->IsDead()) << "durability " << model->durability;
    Frames(app, 1, 3);
    EXPECT_TRUE(house->IsRemoving()) << "the standing house is gone";
    model = nullptr;

    const auto crashes = LiveOf<map::MapObject_CrashModel>(*scene);
    ASSERT_EQ(crashes.size(), 1u);
    const map::MapObject_CrashModel& crash = *crashes[0];
    ASSERT_EQ(crash.Pieces().size(), sampledata::kSampleHousePieces) << "detail " << crash.Detail();
    // The pieces leave the side the shots came from.
    Vector away = tpk::mt::Vec3Sub(target, shooter);
    away.y = 0.0f;
    float along = 0.0f, highest = -1e9f;
    for (const auto& piece : crash.Pieces()) {
        ASSERT_NE(piece->body.Main(), nullptr);
        ASSERT_NE(piece->render, nullptr) << "each piece is drawn";
        const pal::physics::Vector4 v = piece->body.Main()->GetLinearVelocity();
        along += v.x * away.x + v.z * away.z;
        highest = std::max(highest, piece->body.Main()->GetPosition().y);
    }
    EXPECT_GT(along, 0.0f);
    EXPECT_GT(highest, 5.0f) << "the roof starts on top";

    const auto remainders = LiveOf<map::MapObject_FixedCrashModel>(*scene);
    ASSERT_EQ(remainders.size(), 1u);
    EXPECT_EQ(remainders[0]->Items().Count(), 2u) << "the low walls and the rubble";
    EXPECT_FALSE(remainders[0]->MainCollision().IsEmpty());
    EXPECT_FALSE(remainders[0]->PieceCollision().IsEmpty());

    // A second and a half later the roof has come down and the pieces follow their
    // bodies; the remainder still stands.
    Frames(app, 90, 3);
    ASSERT_EQ(LiveOf<map::MapObject_CrashModel>(*scene).size(), 1u);
    float top = -1e9f;
    for (const auto& piece : crash.Pieces()) {
        const pal::physics::Vector4 p = piece->body.Main()->GetPosition();
        top = std::max(top, p.y);
        EXPECT_NEAR(piece->render->World().m[3][1], p.y, 0.5f) << "the drawn piece follows its body";
    }
    EXPECT_LT(top, highest - 1.0f);
    EXPECT_EQ(LiveOf<map::MapObject_FixedCrashModel>(*scene).size(), 1u);
}

}  // namespace collapse_program_test
