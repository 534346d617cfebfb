#pragma once
// The message boxes of the save, load, slot and result screens: a
// UiCommonDialog_Message of kind 2 for any player, without a title, at most
// 1200 pixels of text, whose answer (1 OK or Yes, 2 No, 3 cancelled) goes to
// a handler; a box closed from outside answers nothing. Main thread.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/framework/Object.h"

namespace ui {

// flags: UiCommonDialog_Message's (kYesNo, kDefaultNo, kCancelable). Empty
// (traced) without a UI system; the handler is then not called.
xgs::ui::ObjectWeak OpenScreenMessage(const std::u16string& text, uint8_t flags,
                                      std::function<void(int32_t answer)> answered);

// The text with its first "%ls" replaced by the argument, literally: no
// other sequence of the text is read as a format.
std::u16string ReplaceFirstLs(const std::u16string& text, const std::u16string& argument);

}  // namespace ui
