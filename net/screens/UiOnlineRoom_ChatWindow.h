#pragma once
// The room's chat log strip along the bottom of the online room: the last 64
// lines of the room chat, oldest first, each one text block ("sender：text",
// "＞recipient" after a private line). It keeps its own strong handles of the
// lines it took, so it survives a trimmed or replaced room log (it then starts
// over from that log's first line). A new line moves the log to its end;
// otherwise the room screen's forwarded scroll position is clamped at each
// draw (to 0 while everything fits). It takes no input of its own.
//
// Main thread (construction, Update, the scroll position); the layout is
// rebuilt on the render thread at each Draw from the kept lines. Units:
// frame pixels.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "net/sync/ChatRoom.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiScrollIndicator.h"
#include "ui/framework/UiTransition.h"

namespace netscreens {

class UiOnlineRoom_ChatWindow : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window04.tpo";
    static constexpr size_t kMaxMessages = 64;
    static constexpr float kTextScale = 0.65f;
    static constexpr float kLineGap = 4.0f;
    static constexpr float kMargin = 16.0f;
    // The frame's height, frame pixels.
    static constexpr int32_t kHeight = 140;

    struct ChatLine {
        float top = 0.0f;
        float height = 0.0f;
        std::u16string text;
    };
    // A line's height in the window at the text scale.
    using Measure = std::function<float(const std::u16string& text)>;

    explicit UiOnlineRoom_ChatWindow(InitParamBase& param);
    ~UiOnlineRoom_ChatWindow() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    // Takes the new lines of the facade's room chat (nothing without one).
    void SyncMessages();
    // Takes the new lines of a log (oldest first): those after the last seen
    // one, or all of them when the log no longer holds it.
    void SyncFrom(const std::vector<net::ChatLogEntryPtr>& log);
    // The lines of the kept messages and the scroll position clamped to them.
    void LayOut(const Measure& measure);

    static std::u16string FormatMessage(const net::ChatLogEntry& message);

    float GetScroll() const { return m_scroll; }
    void SetScroll(float scroll) { m_scroll = scroll; }
    const std::deque<net::ChatLogEntryPtr>& GetMessages() const { return m_messages; }
    const std::vector<ChatLine>& GetLines() const { return m_lines; }
    bool HasNewMessages() const { return m_newMessages; }

private:
    UiTransition_Transform m_transition;
    UiScrollIndicator m_indicator;
    std::deque<net::ChatLogEntryPtr> m_messages;
    net::ChatLogEntryPtr m_lastSeen;
    std::vector<ChatLine> m_lines;
    bool m_newMessages = false;
    float m_scroll = 0.0f;
};

}  // namespace netscreens
