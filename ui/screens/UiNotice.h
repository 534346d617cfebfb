#pragma once
// The notice lines: short announcements stacked at the left of the screen,
// each on a dark translucent box. A line stays fully opaque for 10 seconds,
// then loses 0.1 of its opacity every frame and goes when it reaches 0. Any
// part of the program posts a line by broadcasting the notice message (UI
// message 8, payload the line's text as a null-terminated UTF-16 string)
// through PostNotice; objects that do not know type 8 ignore it. The room
// chat receiver makes the overlay and feeds it chat lines; the console's
// "notice" command makes one too.
//
// Only the newest kMaxLines lines are kept: peers' chat could otherwise grow
// the list without bound (the oldest goes first).
//
// Threads: made, messaged and updated on the main thread, drawn on the
// render thread after the frame's updates. Owned by the UI system core.
// Kind 6 (layer 7), space mode 1: back-buffer pixels, y down; times in
// seconds.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/framework/UiFrame.h"

class UiNotice final : public UiFrame_Transparent {
public:
    static constexpr uint32_t kNoticeMessage = 8;
    static constexpr float kDisplaySeconds = 10.0f;
    static constexpr float kFadeStep = 0.1f;
    static constexpr size_t kMaxLines = 8;
    static constexpr float kTop = 300.0f;
    static constexpr float kLeft = 100.0f;
    static constexpr float kReferenceWidth = 1920.0f;
    static constexpr float kBoxAlpha = 0.4f;
    static constexpr float kLineGap = 12.0f;

    using InitParam = InitParamBase;

    struct NoticeLine {
        std::u16string text;
        float elapsed = 0.0f;
        bool finished = false;
        float displayTime = kDisplaySeconds;
        float opacity = 1.0f;
    };

    // Where one line goes for a back buffer `width` pixels wide, with the
    // pen at penY and the text measured w x h at the line's scale.
    struct Placement {
        float scale = 1.0f;
        float textX = 0.0f, textY = 0.0f;
        float box[4][3] = {};  // strip order
        float boxAlpha = 0.0f;
        float nextPenY = 0.0f;
    };
    static Placement Place(float width, float penY, float w, float h, float opacity);

    explicit UiNotice(InitParamBase& param);

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    bool OnMessage(uint32_t type, void* message) override;

    const std::vector<NoticeLine>& GetLines() const { return m_lines; }

private:
    std::vector<NoticeLine> m_lines;
};

// Traces "message = <text>" and broadcasts the notice message with the text
// to every UI object; nothing without a UI system. Main thread.
void PostNotice(const char16_t* text);

// "<index + 1>.<mission name>" with the name of the current language from
// the game data's mission texts; the number alone, traced, when the mission
// has no text there.
std::u16string FormatMissionTitle(int32_t index);
