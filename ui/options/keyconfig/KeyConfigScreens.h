#pragma once
// The key-configuration screens' rows of the UI layer's screen factories:
// the pad screens ("ui_option_keyconfig", "ui_option_dorozo_keyconfig"),
// the keyboard base-key screen and the class, vehicle-menu and vehicle
// screens it leads to. Each is made from an OptionScreenParam {player,
// header flag}. Main thread (the UI install).
void ProvideKeyConfigScreens();
