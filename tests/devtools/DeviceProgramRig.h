#pragma once
// The program tests of thrown devices: the program on a devices batch with
// a scripted pad whose right trigger fires, and the started soldier with
// the weapon of a slot in hand.
#include "ProgramGlRig.h"
#include "game/soldiers/AssultSoldier.h"
#include "platform/pad/Pad.h"

namespace programgl {

class DeviceProgramTest : public ProgramGlTest {
protected:
    unsigned Layers() const override { return kPlayerGame | kPad | kCapturedSound | kSoundPresets; }
    void Buttons(bool fire) {
        pal::pad::State state{};
        state.rightTrigger = fire ? 255 : 0;
        m_pads.Set(0, state);
    }
    // The soldiers the batch starts, one a local player.
    virtual size_t Players() const { return 1; }
    // The started program's soldier of player 0 after ten frames, with the
    // weapon of that slot in hand; null (a failure recorded) otherwise.
    AssultSoldier* Settle(testsupport::ProbedApplication& app, int slot) {
        EXPECT_TRUE(app.IsStarted());
        xgs::game::System* scene = xgs::game::System::GetInstance();
        if (!app.IsStarted() || !scene) return nullptr;
        Buttons(false);
        Frames(app, 10, 3);
        const auto soldiers = LiveOf<AssultSoldier>(*scene);
        EXPECT_EQ(soldiers.size(), Players());
        AssultSoldier* first = nullptr;
        for (AssultSoldier* soldier : soldiers)
            if (soldier->playerIndex == 0) first = soldier;
        if (soldiers.size() != Players() || !first) return nullptr;
        for (int i = 0; i < slot; ++i) {
            first->NextWeapon();
            Frames(app, 20, 3);
        }
        return first;
    }
};

}  // namespace programgl
