#pragma once
// The dragons' program tests: the program on its sample data with a batch,
// headless, with a scripted pad 0 whose sticks fly a dragon under it.
#include "ProgramGlRig.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "framework/debug/DebugSystem.h"

namespace dragonprogram {

class DragonProgramRig : public programgl::ProgramGlTest {
protected:
    unsigned Layers() const override { return kPlayerGame | kPad; }
    // The left stick (pushed forward: forward flight; pulled back past half
    // way: attack) and the right stick's pitch (pushed forward: nose down).
    void Pad(int16_t leftY, int16_t rightY = 0) {
        pal::pad::State state{};
        state.thumbLY = leftY;
        state.thumbRY = rightY;
        m_pads.Set(0, state);
    }
    // Frames of one step each, until `done` or `most` frames.
    template <typename F>
    bool StepUntil(F done, int most) {
        for (int i = 0; i < most; ++i) {
            if (done()) return true;
            Frames(*m_app, 1, 1);
        }
        return done();
    }
    // Frames of three steps each, until `done` or `most` frames.
    template <typename F>
    bool RunUntil(F done, int most) {
        for (int i = 0; i < most; ++i) {
            if (done()) return true;
            Frames(*m_app, 1, 3);
        }
        return done();
    }
    // The batch's current object (`dragon`) taken from its AI by pad 0, as
    // a person types it at the console; a fatal failure recorded when the
    // console is missing, another object is current, the line fails or the
    // dragon is not the player's after it.
    template <typename T>
    void TakeWithThePad(T& dragon) {
        auto* debug = xgs::debug::System::GetInstance();
        ASSERT_NE(debug, nullptr);
        ASSERT_EQ(CurrentObject().Lock().Get(), &dragon);
        ASSERT_TRUE(debug->ExecuteLine(u"set_player_control 0"));
        ASSERT_TRUE(dragon.IsPlayer());
    }
    // The one live object of type T of the started program (null unless exactly one).
    template <typename T>
    T* TheOne(xgs::game::System& scene) {
        const auto all = programgl::LiveOf<T>(scene);
        return all.size() == 1 ? all[0] : nullptr;
    }
};

}  // namespace dragonprogram
