#pragma once
// The program tests of thrown devices: the program on a devices batch with
// a scripted pad whose right trigger fires, and the started soldier with
// the weapon of a slot in hand.
#include <algorithm>
#include <vector>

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
    using DeviceHandle = tpk::ut::WeakPtr<xgs::game::SceneObject>;
    // Devices of that class in the order they appeared, while the trigger
    // is pulled every other half second until `count` are out (at most
    // `frames` frames).
    template <typename T>
    std::vector<DeviceHandle> Throw(testsupport::ProbedApplication& app, size_t count, int frames) {
        xgs::game::System& scene = *xgs::game::System::GetInstance();
        std::vector<DeviceHandle> thrown;
        for (int frame = 0; frame < frames && thrown.size() < count; ++frame) {
            Buttons(frame % 16 < 8);
            Frames(app, 1, 3);
            for (T* device : LiveOf<T>(scene)) {
                const bool known = std::any_of(thrown.begin(), thrown.end(),
                                               [&](const DeviceHandle& h) { return h.Lock().Get() == device; });
                if (!known) thrown.emplace_back(device->LockSelf());
            }
        }
        Buttons(false);
        return thrown;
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
