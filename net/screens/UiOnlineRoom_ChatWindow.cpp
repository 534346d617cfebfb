/*
 * Shows the newest room chat lines in a clipped, scrolling frame. Update pulls new entries into
 * m_messages, and Draw turns them into measured lines through LayOut, then draws the scroll
 * indicator and the text. m_newMessages links the two halves: SyncFrom raises it, and LayOut uses
 * it to jump to the end and then clears it. The scroll position may be set from outside without
 * range checks, because LayOut clamps it before it is used.
 */
#include "net/screens/UiOnlineRoom_ChatWindow.h"

#include <algorithm>
#include <cmath>

#include "framework/input/InputSettings.h"
#include "graphics/font/Font.h"
#include "net/sync/Network.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiClip.h"
#include "ui/framework/UiResource.h"
#include "ui/hq/HqCommon.h"

namespace netscreens {

UiOnlineRoom_ChatWindow::UiOnlineRoom_ChatWindow(InitParamBase& param)
    : UiFrame_Model(param, kWindowFile, hq::kWindowBorder) {
    // The log keeps its top and ends above the room's footer bar: at its
    // full 172 the lower 30 lay under the bar, hiding the newest line and
    // the scroll indicator's lower label.
    hq::PlaceFrame(*this, -440, -86, 880, kHeight, 0.0f, -250.0f, 300.0f);
    hq::AttachSlide(*this, m_transition, 0.0f, 200.0f, 0);
    // Fills the window at once, so the first Draw doesn't depend on an Update having run.
    SyncMessages();
}

UiOnlineRoom_ChatWindow::~UiOnlineRoom_ChatWindow() = default;

void UiOnlineRoom_ChatWindow::SyncMessages() {
    net::Network* network = net::Network::GetInstance();
    if (!network) return;
    // The facade's room chat is the room log's owner; its copy is taken
    // under the log's lock.
    const auto* log = dynamic_cast<const net::ChatLogger*>(network->GetChatRoom().Get());
    // Without a room log the lines already taken stay on view.
    if (!log) return;
    SyncFrom(log->GetLog());
}

// With a log of A, B, C and B last seen, only C is added. If B is gone, or nothing was seen yet,
// the kept lines are cleared and the whole log is taken; an empty log therefore empties the
// window.
void UiOnlineRoom_ChatWindow::SyncFrom(const std::vector<net::ChatLogEntryPtr>& log) {
    auto from = log.begin();
    const auto seen = m_lastSeen ? std::find(log.begin(), log.end(), m_lastSeen) : log.end();
    if (seen == log.end()) m_messages.clear();
    else from = seen + 1;
    for (auto it = from; it != log.end(); ++it) {
        // Null entries are skipped and don't move m_lastSeen, since LayOut dereferences each kept
        // message.
        if (!*it) continue;
        m_newMessages = true;
        m_messages.push_back(*it);
        m_lastSeen = *it;
    }
    while (m_messages.size() > kMaxMessages) m_messages.pop_front();
}

// Sender A, text "hi" and recipient B give "A：hi＞B". A message without a sender shows its text
// alone.
std::u16string UiOnlineRoom_ChatWindow::FormatMessage(const net::ChatLogEntry& message) {
    std::u16string text = message.senderName.empty() ? message.text : message.senderName + u"：" + message.text;
    if (!message.recipientName.empty()) text += u"＞" + message.recipientName;
    return text;
}

void UiOnlineRoom_ChatWindow::LayOut(const Measure& measure) {
    m_lines.clear();
    float top = 0.0f;
    for (const net::ChatLogEntryPtr& message : m_messages) {
        ChatLine line;
        line.text = FormatMessage(*message);
        line.height = measure ? measure(line.text) : 0.0f;
        line.top = top;
        // Truncating keeps line tops on whole pixels: a height of 20.5 plus the gap of 4 advances
        // by 24.
        top += std::trunc(line.height + kLineGap);
        m_lines.push_back(std::move(line));
    }
    const float height = static_cast<float>(GetRect()->height);
    if (!m_lines.empty()) {
        // In a frame 140 high, 124 is usable. A last line at top 120 and 20 high ends at 140, so
        // the overflow, which is also the largest scroll, is 16.
        const float overflow = m_lines.back().top + m_lines.back().height - (height - kMargin);
        if (overflow > 0.0f) {
            if (m_newMessages) m_scroll = overflow;
            m_scroll = std::clamp(m_scroll, 0.0f, overflow);
        } else {
            m_scroll = 0.0f;
        }
    } else {
        m_scroll = 0.0f;
    }
    // Cleared only after the jump to the end; left set, it would undo the reader's scrolling at
    // each draw.
    m_newMessages = false;
}

void UiOnlineRoom_ChatWindow::Update(const UpdateParam& param) {
    SyncMessages();
    UpdateTransition(param);
}

void UiOnlineRoom_ChatWindow::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    xgl::Font* font = UiResource::CurrentFont();
    // The scale must be set before LayOut, because the measured heights have to match the text
    // drawn below. It is put back to 1 at the end for other users of the current font.
    if (font) font->SetScale(kTextScale, kTextScale);
    LayOut([font](const std::u16string& text) {
        float w = 0.0f, h = 0.0f;
        if (font) font->MeasureText(text.c_str(), &w, &h, font->MeasureParam(), false);
        return h;
    });
    const float width = static_cast<float>(GetRect()->width), height = static_cast<float>(GetRect()->height);
    ui::SetClipRect(context, {-20.0f, 2.0f, width + 20.0f, height});
    if (!m_lines.empty()) {
        UiScrollIndicator::LayoutParam layout;
        layout.contentLength = m_lines.back().top + m_lines.back().height + kLineGap + kMargin;
        const bool pad = xgs::controller::UsePadScheme;
        layout.topLabel = pad ? 2 : 4;
        layout.bottomLabel = pad ? 3 : 5;
        m_indicator.Layout(this, layout);
        // Follows Layout and LayOut, so the thumb is placed from this frame's ratio and an already
        // clamped scroll.
        m_indicator.SetThumbPos(static_cast<int32_t>(m_scroll * m_indicator.GetRatio() * m_indicator.GetTrackScale()));
        m_indicator.Draw(context);
    }
    if (font) {
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        text.scale = kTextScale;
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        // Lines outside the frame are drawn too and left to the clip. The last line from the
        // example above, top 120 at scroll 16, lands at 112 and ends 8 above the frame's lower
        // edge.
        for (const ChatLine& line : m_lines)
            ui::DrawTextAligned(text, ui::TextRect{32.0f, line.top + 8.0f - m_scroll, width - 64.0f, line.height},
                                line.text.c_str(), 0);
        font->EndDraw(context);
        font->SetScale(1.0f, 1.0f);
    }
    ui::EndFrameClip(context, GetSpaceMode());
    EndFrameDraw(context);
}

}  // namespace netscreens
