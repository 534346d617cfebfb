#pragma once
// Aiming a player's weapon at an ant in the program tests: the ant's drawn
// body centre, the turn from where the weapon points to a point, the pad's
// right-stick push that turns the aim towards it and the pad state that
// pushes it, and the check that the shooting found all its sample data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "ProgramGlRig.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/pad/Pad.h"
#include "tests/support/TestSupport.h"

namespace aimrig {

// The centre of an ant's drawn body: its thorax, whose box the model draws
// centred on the node.
inline tpk::mt::Vector BodyCentre(GiantAnt& ant) {
    const tpm::InstanceNode* thorax = ant.Model().Nodes().FindNode(u"hara");
    return thorax ? thorax->world.GetRow(3) : ant.GetPosition();
}

// The turn from where the weapon points to the point, about the vertical
// axis (positive: the point lies to the left).
inline float WeaponYawTo(const WeaponBase& weapon, const tpk::mt::Vector& point) {
    const tpk::mt::Vector forward = weapon.aimMatrix.GetRow(2);
    const tpk::mt::Vector at = weapon.aimMatrix.GetRow(3);
    float d = std::atan2(point.x - at.x, point.z - at.z) - std::atan2(forward.x, forward.z);
    while (d > 3.14159265f) d -= 6.2831853f;
    while (d < -3.14159265f) d += 6.2831853f;
    return d;
}

// The stick across (-1..1) that turns the aim by `yaw`: positive stick turns
// it to the right; a push below the pad's dead zone would not turn it at all.
inline float StickFor(float yaw) {
    const float push = std::fabs(yaw) < 0.01f ? 0.0f : std::clamp(std::fabs(yaw) * 4.0f, 0.3f, 1.0f);
    return yaw > 0.0f ? -push : push;
}

// The pad's right stick across (-1..1) and the trigger.
inline pal::pad::State AimPad(float turn, bool fire) {
    pal::pad::State state{};
    state.thumbRX = static_cast<int16_t>(std::lround(std::clamp(turn, -1.0f, 1.0f) * 32767.0f));
    state.rightTrigger = fire ? 255 : 0;
    return state;
}

// No trace line tells of a sound preset, custom parameter child, texture,
// bullet class or weapon the sample data lacks, nor holds any of `more`.
inline void ExpectNothingMissing(const testsupport::TraceCapture& trace,
                                 std::initializer_list<const char*> more = {}) {
    for (const std::string& line : trace.Lines()) {
        EXPECT_EQ(line.find("GetSePreset( error"), std::string::npos) << line;
        EXPECT_EQ(line.find("custom parameter"), std::string::npos) << line;
        EXPECT_EQ(line.find("GetTexture( not found"), std::string::npos) << line;
        EXPECT_EQ(line.find("no factory"), std::string::npos) << line;
        EXPECT_EQ(line.find("武器が見つからない"), std::string::npos) << line;
        for (const char* fragment : more) EXPECT_EQ(line.find(fragment), std::string::npos) << line;
    }
}

// The shooting program tests: the pad that turns and fires, and the
// program's one soldier once it has settled.
class AimProgramTest : public programgl::ProgramGlTest {
protected:
    unsigned Layers() const override { return kPlayerGame | kPad | kCapturedSound | kSoundPresets; }
    void Pad(float turn, bool fire) { m_pads.Set(0, AimPad(turn, fire)); }
    static float Distance(const tpk::mt::Vector& a, const tpk::mt::Vector& b) {
        return tpk::mt::Vec3Length(tpk::mt::Vec3Sub(a, b));
    }
    // The started program's only soldier ten frames in, holding at least
    // `weapons` weapons; null (a failure recorded) otherwise.
    AssultSoldier* SettledSoldier(testsupport::ProbedApplication& app, size_t weapons) {
        xgs::game::System* scene = xgs::game::System::GetInstance();
        EXPECT_TRUE(app.IsStarted());
        EXPECT_NE(scene, nullptr);
        if (!app.IsStarted() || !scene) return nullptr;
        Pad(0.0f, false);
        Frames(app, 10, 3);
        const auto soldiers = programgl::LiveOf<AssultSoldier>(*scene);
        EXPECT_EQ(soldiers.size(), 1u);
        if (soldiers.size() != 1) return nullptr;
        EXPECT_GE(soldiers[0]->GetWeapons().size(), weapons);
        return soldiers[0]->GetWeapons().size() >= weapons ? soldiers[0] : nullptr;
    }
};

}  // namespace aimrig
