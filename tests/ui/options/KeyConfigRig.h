#pragma once
// What the key-configuration screen tests share on top of the option
// screens' rig: both players on their own input sets, the live screens of a
// type, a screen opened for a player, menu words for a frame, an input of
// the first player's set (a key, mouse or pad button) going down for one
// frame, the way down to an item and the players' bindings.
#include <gtest/gtest.h>

#include "OptionScreenRig.h"
#include "ui/options/keyconfig/UiHQ_KeyConfigScreen.h"

namespace keyconfigrig {

class KeyConfigTest : public optionrig::OptionScreenTest {
protected:
    // From the derived test's SetUp.
    void SetUpKeys(const optionrig::Texts& texts, const char16_t* tablePath, uint8_t padScheme) {
        dialogrig::DialogTest::SetUp();
        SetUpOptions(texts, tablePath, padScheme);
        input.playerSets[0] = 0;
        input.playerSets[1] = 1;
    }
    void TearDown() override {
        TearDownOptions();
        dialogrig::DialogTest::TearDown();
    }
    template <typename T>
    T* Live() const {
        for (const xgs::ui::ObjectHandle& object : system->LiveObjects())
            if (auto* typed = dynamic_cast<T*>(object.Get()); typed && !typed->IsClosed()) return typed;
        return nullptr;
    }
    // The screen made for the first player, three frames on.
    template <typename Screen>
    Screen* Open(bool header = true) {
        OptionScreenParam param;
        param.player = 0;
        param.header = header;
        m_screen = system->Create<Screen>(param);
        Frames(3);
        return Live<Screen>();
    }
    void Press(uint32_t bits, int after = 2) {
        Frame(bits);
        Frames(after);
    }
    // One frame with a key, mouse or pad input going down in the first
    // player's set (and the menu words `bits`, as the same button gives
    // them), then frames without.
    void KeyPress(const char16_t* name, int after = 2, uint32_t bits = 0) {
        xgs::controller::InputBinding& binding = input.sets[0].bindings[xgs::UiInput::BindingIndex(name)];
        binding.pressed = 1;
        Frame(bits);
        binding.pressed = 0;
        Frames(after);
    }
    // Down until the item, or, past the last one, up until it.
    void ToItem(UiHQ_KeyConfigScreen& screen, int64_t id) {
        for (int i = 0; i < 20 && screen.GetSelectedId() != id; ++i) Press(xgs::kUiDown, 0);
        for (int i = 0; i < 20 && screen.GetSelectedId() != id; ++i) Press(xgs::kUiUp, 0);
        ASSERT_EQ(screen.GetSelectedId(), id);
    }
    static int32_t& Bound(int32_t action, int32_t player = 0) {
        return Data().Options().players[player].bindings[action];
    }

    xgs::ui::ObjectWeak m_screen;
};

}  // namespace keyconfigrig
