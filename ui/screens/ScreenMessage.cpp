/*
 * Opens a message dialog for a screen and reduces its typed result to a plain number for the
 * handler, and fills a placeholder in a text. The handler moves into the dialog's callback, so
 * whatever it captures must stay valid until the box is answered.
 */
#include "ui/screens/ScreenMessage.h"

#include <memory>

#include "base/text/DebugPrint.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"

namespace ui {

namespace {
constexpr uint32_t kScreenMessageWidth = 1200;
}

xgs::ui::ObjectWeak OpenScreenMessage(const std::u16string& text, uint8_t flags,
                                      std::function<void(int32_t answer)> answered) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) {
        tpk::DebugPrint("OpenScreenMessage( no UI system : no message )\n");
        return {};
    }
    UiCommonDialog_Message::InitParam param;
    param.kind = Base::kKindScreen;
    param.message = text;
    param.maxWidth = kScreenMessageWidth;
    param.flags = flags;
    param.inputGroup = -1;
    param.result = std::make_shared<UiCommonDialog_Message::Result>();
    // An empty handler sets no callback, since calling an empty std::function would throw.
    if (answered) {
        param.callback = [answered = std::move(answered)](const Base::CommonCallbackResult& result, void*) {
            const auto* answer = result.GetResultAs<UiCommonDialog_Message::Result>();
            // 0 stands for a result of another type.
            answered(answer ? answer->answer : 0);
        };
    }
    return system->Create<UiCommonDialog_Message>(param);
}

// Searches once, so a "%ls" inside the argument stays as it is.
std::u16string ReplaceFirstLs(const std::u16string& text, const std::u16string& argument) {
    const size_t at = text.find(u"%ls");
    if (at == std::u16string::npos) return text;
    std::u16string out = text;
    out.replace(at, 3, argument);
    return out;
}

}  // namespace ui
