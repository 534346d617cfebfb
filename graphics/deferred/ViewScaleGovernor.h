#pragma once
// Keeps the frame rate of a renderer that runs on the processor near a
// target by the share of a side of a view its targets take: over each
// window of frames it raises the share by a step while the frame rate stays
// well above the target and lowers it by a step when it falls below, within
// a floor and a ceiling. A share that proved too slow is not tried again
// for a while, so the scale does not swing between two steps; the window
// after a change is not judged (the views' targets are made again in it).
//
// Main thread: fed once per presented frame with the loop's clock, so it
// depends on nothing but the times it is given (tests drive it with a fake
// clock). Owned by its caller. Units: seconds, frames per second, shares of
// a side (0 to 1).
#include <cstdint>

namespace xgl::ren {

class ViewScaleGovernor {
public:
    struct Settings {
        // Below the target the scale goes down, at or above the raising rate
        // it goes up: a step up costs about a tenth of the frame rate there,
        // so the scale the governor keeps is the largest that holds 10.
        float targetFps = 10.0f;
        float raiseFps = 11.5f;
        float floor = 0.35f;         // never below
        float ceiling = 1.0f;        // never above
        float step = 0.05f;          // a change, up or down
        double windowSeconds = 2.0;  // judged once a window
        int32_t holdWindows = 15;    // a scale that was too slow waits this long to be tried again
    };

    // Starts from `scale` (clamped to the settings' range); the first frame
    // opens the first window.
    void Start(float scale, const Settings& settings);
    void Start(float scale) { Start(scale, Settings{}); }
    // One presented frame at `seconds`: true when the scale changed with it
    // (the new one in Scale(), the frame rate that moved it in LastFps()).
    // `viewDrawn` false (a title, a menu or a loading screen: nothing the
    // scale shrinks was drawn) closes the open window unjudged, so screens
    // that run fast do not raise the scale the next scene has to bear.
    bool Frame(double seconds, bool viewDrawn = true);
    float Scale() const { return m_scale; }
    float LastFps() const { return m_lastFps; }
    const Settings& GetSettings() const { return m_settings; }

private:
    bool Change(float scale);

    Settings m_settings;
    float m_scale = 1.0f;
    float m_lastFps = 0.0f;
    // The lowest scale found too slow, and the windows until it may be
    // tried again.
    float m_tooSlow = 2.0f;
    int32_t m_holdLeft = 0;
    bool m_started = false;     // a window is open
    bool m_settling = false;    // the open window follows a change
    double m_windowStart = 0.0;
    int64_t m_windowFrames = 0;
};

}  // namespace xgl::ren
