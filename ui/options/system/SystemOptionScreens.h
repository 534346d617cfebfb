#pragma once
// How the rest of the program opens the system options: the headquarters
// menu's system-option entry and the console's ui_system_options open the
// system options menu, which opens the display settings and the language
// settings. Each opener answers the new screen's handle (empty without a UI
// system); the callers drop it and get no result back.
//
// Main thread.
#include "ui/framework/Object.h"

xgs::ui::ObjectWeak OpenSystemOptions();
xgs::ui::ObjectWeak OpenDisplaySettings();
xgs::ui::ObjectWeak OpenLanguageSettings();

// The headquarters menu's system-option entry (UiStartup's install).
void ProvideSystemOptionScreens();
