#pragma once
// The keyboard player's class keys, opened from the base-key screen's
// "OptionPlayer_KeyConfigNormal" and "OptionPlayer_KeyConfigDorozo":
// - UiHQ_OptionNormalKeyConfigForKeyboard: the five actions of the standard
//   soldier classes (key group 4, actions 40 to 44; defaults left mouse,
//   right mouse, Space, mouse wheel, R);
// - UiHQ_OptionDorozoKeyConfigForKeyboard: the Dorozo's seven actions
//   (group 5, actions 45 to 51).
// A row opens the key capture dialog; Default (-2) restores the screen's
// actions, then leaves unassigned, silently, each whose key a base action
// holds; Return (-3). Made from an OptionScreenParam {player, header flag}.
// Main thread; drawn on the render thread.
#include "ui/options/keyconfig/UiHQ_KeyConfigScreen.h"

class UiHQ_OptionNormalKeyConfigForKeyboard : public UiHQ_KeyConfigScreen {
public:
    static constexpr int32_t kRows = 5;
    static const Row kRowTable[kRows];
    static const Layout kLayout;

    explicit UiHQ_OptionNormalKeyConfigForKeyboard(InitParamBase& param);
};

class UiHQ_OptionDorozoKeyConfigForKeyboard : public UiHQ_KeyConfigScreen {
public:
    static constexpr int32_t kRows = 7;
    static const Row kRowTable[kRows];
    static const Layout kLayout;

    explicit UiHQ_OptionDorozoKeyConfigForKeyboard(InitParamBase& param);
};

// What the class and vehicle keyboard screens share: Default and Return
// under the rows, the frame 600 high, labels at the keys' scale.
UiHQ_KeyConfigScreen::Layout ClassKeyLayout(const UiHQ_KeyConfigScreen::Row* rows, int32_t rowCount, int32_t group,
                                            uint32_t resetBits);
