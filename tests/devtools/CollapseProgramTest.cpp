// A house breaking in the running program, headless on the null GPU backend
// with "bat/map.bat": the Vuduvi's rifle, turned to the house beside his
// way by the pad, wears it down until it breaks; at the map manager's next
// update the standing house is gone, its ten wall and roof pieces fall as
// bodies away from the side the shots came from, and its low walls and
// rubble stay where it stood; its earth bursts from the pieces, dust rises
// where they strike the ground, the camera shakes and the pieces come to
// rest.
#include <gtest/gtest.h>

#include <cmath>

#include "AimRig.h"
#include "ProgramGlRig.h"
#include "game/soldiers/AssultSoldier.h"
#include "map/loading/MapMgr.h"
#include "animation_physics/physics/DamageInfo.h"
#include "game/objects/cameras/GameCameraBase.h"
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
    // Turns the Vuduvi to the second house and fires until it breaks; the
    // standing model, null when it is not there.
    map::MapObject_Model* ShootSecondHouse(testsupport::ProbedApplication& app, Vector& shooter) {
        Pad(0.0f, false);
        Frames(app, 10, 3);
        map::MapMgr* manager = map::MapMgr::GetInstance();
        if (!manager || !manager->placement) return nullptr;
        const uint32_t* key = sampledata::kSampleSecondHouseKey;
        m_house = manager->FindObjectByKey(key[0], key[1], key[2], key[3]).Lock();
        auto* model = dynamic_cast<map::MapObject_Model*>(m_house.Get());
        xgs::game::System* scene = xgs::game::System::GetInstance();
        const auto soldiers = LiveOf<AssultSoldier>(*scene);
        if (!model || soldiers.size() != 1 || soldiers[0]->GetWeapons().empty()) return nullptr;
        WeaponBase* rifle = soldiers[0]->GetWeapons()[0];
        const float* at = sampledata::kSampleSecondHouseAt;
        const Vector target{at[0], at[1], at[2], 1.0f};
        shooter = soldiers[0]->GetPosition();
        for (int frame = 0; frame < 900 && !model->IsDead(); ++frame) {
            const float yaw = aimrig::WeaponYawTo(*rifle, target);
            Pad(aimrig::StickFor(yaw), std::fabs(yaw) < 0.03f);
            Frames(app, 1, 3);
        }
        Pad(0.0f, false);
        return model;
    }
    // Whether the one live collapse answers true.
    static bool CollapseHas(bool (map::MapObject_CrashModel::*state)() const) {
        const auto live = LiveOf<map::MapObject_CrashModel>(*xgs::game::System::GetInstance());
        return live.size() == 1 && (live[0]->*state)();
    }
    tpk::ut::SmartPtr<xgs::game::SceneObject> m_house;
};

// One program, one house shot down, for what its fall shows.
TEST_F(CollapseProgramTest, AShotHouseFallsApartRaisesDustShakesTheCameraAndLeavesItsRemainder) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    Vector shooter;
    map::MapObject_Model* model = ShootSecondHouse(run.app, shooter);
    ASSERT_NE(model, nullptr);
    EXPECT_FLOAT_EQ(model->maxDurability, sampledata::kSampleHouseDurability);
    ASSERT_TRUE(model->IsDead()) << "durability " << model->durability;
    Frames(run.app, 1, 3);
    EXPECT_TRUE(m_house->IsRemoving()) << "the standing house is gone";
    model = nullptr;
    xgs::game::System* scene = xgs::game::System::GetInstance();
    const auto fallStart = scene->GetStepCounter();
    const float* at = sampledata::kSampleSecondHouseAt;
    const Vector target{at[0], at[1], at[2], 1.0f};

    const auto crashes = LiveOf<map::MapObject_CrashModel>(*scene);
    ASSERT_EQ(crashes.size(), 1u);
    map::MapObject_CrashModel* crash = crashes[0];
    ASSERT_EQ(crash->Pieces().size(), sampledata::kSampleHousePieces) << "detail " << crash->Detail();
    // The pieces leave the side the shots came from.
    Vector away = tpk::mt::Vec3Sub(target, shooter);
    away.y = 0.0f;
    float along = 0.0f, highest = -1e9f;
    for (const auto& piece : crash->Pieces()) {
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

    auto* effect = dynamic_cast<map::MapDestoryEffect_Test*>(crash->Effect().get());
    ASSERT_NE(effect, nullptr) << "the house's class names \"house_dust\"";
    EXPECT_EQ(effect->Burst().GetCore().RingCapacity(), sampledata::kSampleHousePieces) << "one burst slot a piece";
    EXPECT_GT(effect->Burst().GetCore().RingCount(), 0u);

    // A second and a half (90 frames of three steps) after the break the
    // roof has come down and the pieces follow their bodies; the remainder
    // still stands. Checked in that frame, whichever wait below it falls in.
    bool fallenChecked = false;
    const auto fallen = [&] {
        if (fallenChecked || scene->GetStepCounter() - fallStart < 90 * 3) return;
        fallenChecked = true;
        ASSERT_EQ(LiveOf<map::MapObject_CrashModel>(*scene).size(), 1u);
        float top = -1e9f;
        for (const auto& piece : crash->Pieces()) {
            const pal::physics::Vector4 p = piece->body.Main()->GetPosition();
            top = std::max(top, p.y);
            EXPECT_NEAR(piece->render->World().m[3][1], p.y, 0.5f) << "the drawn piece follows its body";
        }
        EXPECT_LT(top, highest - 1.0f);
        EXPECT_EQ(LiveOf<map::MapObject_FixedCrashModel>(*scene).size(), 1u);
    };

    // A piece strikes the ground: dust rises near the ground where it lies
    // and the player's camera shakes.
    // The strongest shake of the scene's game cameras this frame.
    const auto shaking = [scene] {
        float strength = 0.0f;
        for (uint32_t k = 0; k < xgs::game::SceneCamera::kViewCount; ++k) {
            const auto camera = scene->GetView(k).LockActive();
            if (const auto* game = dynamic_cast<const GameCameraBase*>(camera.Get()))
                strength = std::max(strength, game->GetShakeStrength());
        }
        return strength;
    };
    float strongest = 0.0f;
    const bool dust = FramesUntil(
        run.app,
        [&] {
            fallen();
            strongest = std::max(strongest, shaking());
            return effect->Impact().GetCore().RingCount() > 0;
        },
        240, 3);
    ASSERT_TRUE(dust) << "no piece raised dust";
    const ParticleRecord& puff = effect->Impact().GetCore().Ring().At(0);
    EXPECT_LT(std::fabs(puff.draw.position[1] - at[1]), 6.0f) << "on the ground by the house";
    EXPECT_LT(std::hypot(puff.draw.position[0] - at[0], puff.draw.position[2] - at[2]), 25.0f);
    FramesUntil(
        run.app,
        [&] {
            fallen();
            strongest = std::max(strongest, shaking());
            return strongest > 0.0f;
        },
        60, 3);
    EXPECT_GT(strongest, 0.0f) << "the strikes shake the camera";
    while (!fallenChecked && !HasFatalFailure()) {
        Frames(run.app, 1, 3);
        fallen();
    }
    ASSERT_FALSE(HasFatalFailure());

    // The pieces come to rest and settle while the collapse lasts.
    const bool settled =
        FramesUntil(run.app, [&] { return CollapseHas(&map::MapObject_CrashModel::Settling); }, 900, 3);
    EXPECT_TRUE(settled);
    const auto live = LiveOf<map::MapObject_CrashModel>(*scene);
    ASSERT_EQ(live.size(), 1u);
    for (const auto& piece : live[0]->Pieces()) {
        const pal::physics::Vector4 v = piece->body.Main()->GetLinearVelocity();
        EXPECT_LT(v.x * v.x + v.y * v.y + v.z * v.z, 4.0f) << "the pieces lie still";
    }
}

TEST_F(CollapseProgramTest, ABlastBringsTheSturdyHouseDownInTwoWaves) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    Pad(0.0f, false);
    Frames(run.app, 10, 3);
    tpk::ut::SmartPtr<xgs::game::SceneObject> house = MapObjectByKey(sampledata::kSampleHouseKey);
    auto* model = dynamic_cast<map::MapObject_Model*>(house.Get());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->Kind(), sampledata::kSampleSturdyHouseKind);
    EXPECT_TRUE(model->crashHolder);
    // A blast 7 units west of the house, as a rocket's would be.
    const float* at = sampledata::kSampleHouseAt;
    DamageInfo blast;
    blast.flags = map::kDamageReduceAnyKind | map::kDamageBreakSoftKinds;
    blast.amount = 2.0f * sampledata::kSampleHouseDurability;
    blast.radius = 3.0f;
    blast.position = {at[0] - 7.0f, at[1], at[2], 1.0f};
    blast.direction = {1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(house->DeliverMessage(map::MapObject_Base::kDamageMessage, &blast));
    Frames(run.app, 1, 3);
    EXPECT_TRUE(house->IsRemoving());
    xgs::game::System* scene = xgs::game::System::GetInstance();
    const auto crashes = LiveOf<map::MapObject_CrashModel>(*scene);
    ASSERT_EQ(crashes.size(), 1u);
    map::MapObject_CrashModel* crash = crashes[0];
    ASSERT_TRUE(crash->SecondWave()) << "detail " << crash->Detail();
    size_t held = 0;
    for (const auto& piece : crash->Pieces())
        if (piece->held) {
            ++held;
            EXPECT_EQ(piece->body.Main()->GetMotionType(), pal::physics::MotionType::Fixed) << "held in place";
        }
    EXPECT_GT(held, 0u);
    EXPECT_LT(held, crash->Pieces().size()) << "the near pieces fall at once";
    EXPECT_FALSE(crash->WaveSoundPlayed());

    // Seconds later the held pieces come down with the second wave's sound.
    const bool wave =
        FramesUntil(run.app, [&] { return CollapseHas(&map::MapObject_CrashModel::WaveSoundPlayed); }, 400, 3);
    ASSERT_TRUE(wave);
    const bool released = FramesUntil(
        run.app,
        [&] {
            const auto live = LiveOf<map::MapObject_CrashModel>(*scene);
            if (live.size() != 1) return false;
            for (const auto& piece : live[0]->Pieces())
                if (piece->held && piece->delay < 0 && piece->body.Main() &&
                    piece->body.Main()->GetMotionType() != pal::physics::MotionType::Fixed)
                    return true;
            return false;
        },
        30, 3);
    EXPECT_TRUE(released) << "a held piece falls after its delay";
}

}  // namespace collapse_program_test
