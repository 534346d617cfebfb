#pragma once
// A queue of small messages that a screen posts for the game-flow script,
// which takes them one at a time ("bool GetUIMessage(int,int &out,int &out)"
// through ScreenObject::PopMessage). A mix-in base of the screens that have
// one, next to their ui::Base side: the screen's PopMessage answers with
// PopInto. The online lobby posts {0, a finished sub-screen's result code}.
//
// Main thread only (UI update and script), so the queue has no lock;
// messages are shared handles that live while the queue, the poster or the
// reader holds them.
#include <cstdint>
#include <deque>

#include "base/handles/SmartPtr.h"
#include "framework/ui/ScreenObject.h"

namespace ui {

class MessagePump {
public:
    class MessageBase {
    public:
        virtual ~MessageBase() = default;
    };
    class Message final : public MessageBase {
    public:
        Message(int32_t code, int32_t value) : code(code), value(value) {}
        int32_t code = 0;
        int32_t value = 0;
    };
    using Handle = tpk::ut::SmartPtr<MessageBase>;

    MessagePump() = default;
    ~MessagePump() { Clear(); }
    MessagePump(const MessagePump&) = delete;
    MessagePump& operator=(const MessagePump&) = delete;

    void Post(const Handle& message) { m_queue.push_back(message); }
    void Post(int32_t code, int32_t value) { Post(tpk::ut::MakeShared<Message>(code, value)); }
    // The message at the front, removed; empty when there is none.
    Handle Take();
    // Releases every queued message, from the back.
    void Clear();
    size_t Count() const { return m_queue.size(); }

    // What the screen's PopMessage answers: kEmpty with both outs -1 when
    // nothing is queued; kTaken with a Message's two ints; kOtherKind (outs
    // -1) for a message of another kind.
    xgs::ui::ScreenObject::Pop PopInto(int32_t& code, int32_t& value);

private:
    std::deque<Handle> m_queue;
};

}  // namespace ui
