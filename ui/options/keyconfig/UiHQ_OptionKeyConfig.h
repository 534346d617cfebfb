#pragma once
// The pad players' key configuration: the gamepad options panel's key rows
// open them by factory name ("ui_option_keyconfig",
// "ui_option_dorozo_keyconfig").
// - UiHQ_OptionKeyConfig: the eight actions of the standard soldier classes
//   (key group 0: attack 1 and 2, jump, weapon select, reload, ride or
//   rescue, spot, chat shortcuts); Default (-2) restores actions 0 to 18,
//   the eleven no row shows too; Return (-3).
// - UiHQ_OptionDorozoKeyConfig: the Dorozo's ten actions 19 to 28 (group
//   2); Default (-1) restores those only; Return (-2).
// On a row the pad button that went down is bound to the row's action at
// once (decide and cancel are buttons like any other there); cancel closes
// the screen only from Default or Return. Made from an OptionScreenParam
// {player, header flag}. Main thread; drawn on the render thread.
#include "ui/options/keyconfig/UiHQ_KeyConfigScreen.h"

class UiHQ_OptionKeyConfig : public UiHQ_KeyConfigScreen {
public:
    static constexpr int32_t kRows = 8;
    static constexpr int32_t kCommands = 2;
    static const Row kRowTable[kRows];
    static const Command kCommandTable[kCommands];
    static const Layout kLayout;

    explicit UiHQ_OptionKeyConfig(InitParamBase& param);
};

class UiHQ_OptionDorozoKeyConfig : public UiHQ_KeyConfigScreen {
public:
    static constexpr int32_t kRows = 10;
    static constexpr int32_t kCommands = 2;
    static const Row kRowTable[kRows];
    static const Command kCommandTable[kCommands];
    static const Layout kLayout;

    explicit UiHQ_OptionDorozoKeyConfig(InitParamBase& param);
};
