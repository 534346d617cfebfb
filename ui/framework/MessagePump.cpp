/*
 * Hands out a screen's queued messages in posting order and unpacks the two integers of the
 * ordinary kind.
 */
#include "ui/framework/MessagePump.h"

namespace ui {

MessagePump::Handle MessagePump::Take() {
    if (m_queue.empty()) return Handle();
    Handle front = m_queue.front();
    m_queue.pop_front();
    return front;
}

void MessagePump::Clear() {
    while (!m_queue.empty()) m_queue.pop_back();
    m_queue.shrink_to_fit();
}

xgs::ui::ScreenObject::Pop MessagePump::PopInto(int32_t& code, int32_t& value) {
    code = -1;
    value = -1;
    // Take removes the message before its kind is known, so one reported as kOtherKind is consumed
    // too.
    const Handle taken = Take();
    if (!taken) return xgs::ui::ScreenObject::Pop::kEmpty;
    const auto* message = dynamic_cast<const Message*>(taken.Get());
    if (!message) return xgs::ui::ScreenObject::Pop::kOtherKind;
    code = message->code;
    value = message->value;
    return xgs::ui::ScreenObject::Pop::kTaken;
}

}  // namespace ui
