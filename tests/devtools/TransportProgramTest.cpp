// The transport ship in the running program on "transport.bat": the
// Vuduvi throws the transport-call candle (fire on pad 0), it smokes, a
// rotor ship flies in with its container, hovers over the candle and lets
// the container drop; the container lands, opens and leaves a tank near
// the candle. Nothing names a texture, a sound preset, a class or a custom
// parameter child the sample data lacks.
#include <gtest/gtest.h>

#include <cmath>

#include "AimRig.h"
#include "ProgramGlRig.h"
#include "game/airsupport/Transporter.h"
#include "game/airsupport/Transporter_Container.h"
#include "game/bullets/SmokeCandleBullet01.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/vehicles/VehicleTank.h"
#include "platform/pad/Pad.h"

namespace transport_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;

class TransportProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "transport.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad | kCapturedSound | kSoundPresets; }
};

TEST_F(TransportProgramTest, AThrownCandleCallsAShipThatDropsAContainerThatLeavesATank) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    HoldTrigger(false);
    Frames(run.app, 10, 3);
    ASSERT_EQ(LiveOf<AssultSoldier>(*run.scene).size(), 1u);

    Vector spot{};
    ASSERT_TRUE(FireUntil(run.app, [&] { return !LiveOf<SmokeCandleBullet01>(*run.scene).empty(); }))
        << "the candle was thrown";

    // The ship comes once the candle has smoked for three seconds.
    tpk::ut::WeakPtr<xgs::game::SceneObject> ship;
    for (int frame = 0; frame < 600 && ship.Expired(); ++frame) {
        Frames(run.app, 1, 3);
        for (SmokeCandleBullet01* candle : LiveOf<SmokeCandleBullet01>(*run.scene)) spot = candle->Control().m_position;
        const auto ships = LiveOf<Transporter>(*run.scene);
        if (!ships.empty()) ship = tpk::ut::WeakPtr<xgs::game::SceneObject>(ships[0]->LockSelf());
    }
    ASSERT_FALSE(ship.Expired()) << "a transport ship was called";
    {
        const auto held = ship.Lock();
        auto* transporter = dynamic_cast<Transporter*>(held.Get());
        ASSERT_NE(transporter, nullptr);
        ASSERT_NE(transporter->Container(), nullptr) << "it carries a container";
        EXPECT_TRUE(transporter->Model().IsCreated());
    }

    // It hovers over the candle and lets go; the container lands and opens.
    bool hovered = false, dropped = false;
    float hoverDistance = 1.0e9f;
    for (int frame = 0; frame < 1500 && !dropped; ++frame) {
        Frames(run.app, 1, 3);
        const auto held = ship.Lock();
        const auto* transporter = dynamic_cast<const Transporter*>(held.Get());
        if (!transporter) break;
        if (transporter->FlightState() == TransporterBase::kHover) {
            hovered = true;
            const Vector at = transporter->GetPosition();
            hoverDistance = std::hypot(at.x - spot.x, at.z - spot.z);
        }
        dropped = transporter->FlightState() == TransporterBase::kRelease;
    }
    EXPECT_TRUE(hovered) << "it hovered";
    ASSERT_TRUE(dropped) << "it let go of the container";
    EXPECT_LT(hoverDistance, 30.0f) << "over the candle";
    ASSERT_EQ(LiveOf<Transporter_Container>(*run.scene).size(), 1u);
    bool opened = false;
    for (int frame = 0; frame < 2000 && !opened; ++frame) {
        Frames(run.app, 1, 3);
        opened = LiveOf<Transporter_Container>(*run.scene).empty();
    }
    ASSERT_TRUE(opened) << "the container opened";
    const auto tanks = LiveOf<VehicleTank301>(*run.scene);
    ASSERT_EQ(tanks.size(), 1u) << "and left a tank";
    const Vector at = tanks[0]->GetPosition();
    EXPECT_LT(std::hypot(at.x - spot.x, at.z - spot.z), 40.0f) << "near the candle";
    EXPECT_EQ(tanks[0]->GetTeam(), Transporter_Container::kTeam);
    aimrig::ExpectNothingMissing(run.trace);
}

}  // namespace transport_program_test
