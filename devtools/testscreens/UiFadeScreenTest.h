#pragma once
// The developer's full-screen fader ("ui_fade_screen_test"): a black square
// of 2000 x 2000 units 100 units in front of the menu camera, covering the
// view, whose alpha follows the fade type: 0 black, 1 clear, 2 fading in
// (black to clear over the time), 3 fading out (clear to black). It opens
// clear with no fade running and stays until something closes it (kind 3,
// space mode 2, layer 4).
//
// StartFade(type, seconds, input): types 0 and 1 are immediate, 2 and 3
// run for the seconds. Type 1 releases the screen's input whatever the flag;
// for types 0, 2 and 3 the flag binds the input of every player (true) or
// releases it (false), and a fade in that ends releases it. Another type
// changes only the type and the time (and draws nothing). The scripts'
// two-argument StartFade holds the input. IsFadeDone is true when no timed
// fade runs.
//
// Threads as ui::Base: StartFade and Update on the main thread, Draw on the
// render thread. Units: seconds, menu-space units.
#include <cstdint>

#include "ui/framework/Base.h"

class UiFadeScreenTest final : public ui::Base {
public:
    enum FadeType : int32_t { kBlack = 0, kClear = 1, kFadeIn = 2, kFadeOut = 3 };
    static constexpr float kHalfSize = 1000.0f;
    static constexpr float kDepth = -100.0f;

    explicit UiFadeScreenTest(InitParamBase& param);

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    void StartFade(int32_t type, float seconds, bool input);
    void StartFade(int32_t mode, float seconds) override { StartFade(mode, seconds, true); }
    bool IsFadeDone() const override { return m_done; }

    int32_t GetFadeType() const { return m_type; }
    float GetDuration() const { return m_duration; }
    float GetRemaining() const { return m_remaining; }
    // The square's alpha now.
    float Alpha() const;
    bool HoldsInput() const { return (GetFlags() & kInput) != 0; }

private:
    int32_t m_type = kClear;
    float m_duration = 1.0f;
    float m_remaining = 0.0f;
    bool m_done = true;
};
