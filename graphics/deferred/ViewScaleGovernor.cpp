#include "graphics/deferred/ViewScaleGovernor.h"

#include <algorithm>
#include <cmath>

namespace xgl::ren {

namespace {

// Scales are kept on whole steps, so that a raise and a lowering meet the
// same values and comparisons with the remembered one are exact enough.
float OnStep(float scale, float step) { return step > 0.0f ? std::round(scale / step) * step : scale; }

}  // namespace

void ViewScaleGovernor::Start(float scale, const Settings& settings) {
    m_settings = settings;
    if (!(m_settings.step > 0.0f)) m_settings.step = 0.05f;
    if (!(m_settings.floor > 0.0f) || m_settings.floor > 1.0f) m_settings.floor = 0.35f;
    m_settings.ceiling = std::clamp(m_settings.ceiling, m_settings.floor, 1.0f);
    if (!(m_settings.windowSeconds > 0.0)) m_settings.windowSeconds = 2.0;
    m_scale = std::clamp(std::isfinite(scale) ? scale : m_settings.floor, m_settings.floor, m_settings.ceiling);
    m_lastFps = 0.0f;
    m_tooSlow = 2.0f;
    m_holdLeft = 0;
    m_started = false;
    m_settling = false;
    m_windowFrames = 0;
}

bool ViewScaleGovernor::Frame(double seconds, bool viewDrawn) {
    if (!viewDrawn) {
        m_started = false;
        return false;
    }
    if (!m_started || !(seconds >= m_windowStart)) {
        // The first frame (or a clock that went back) opens a window.
        m_started = true;
        m_windowStart = seconds;
        m_windowFrames = 0;
        return false;
    }
    ++m_windowFrames;
    const double elapsed = seconds - m_windowStart;
    if (elapsed < m_settings.windowSeconds) return false;
    const float fps = static_cast<float>(static_cast<double>(m_windowFrames) / elapsed);
    const bool settling = m_settling;
    m_windowStart = seconds;
    m_windowFrames = 0;
    m_settling = false;
    if (m_holdLeft > 0 && --m_holdLeft == 0) m_tooSlow = 2.0f;
    if (settling) return false;
    m_lastFps = fps;
    const float step = m_settings.step;
    if (fps < m_settings.targetFps) {
        if (m_scale <= m_settings.floor) return false;
        m_tooSlow = std::min(m_tooSlow, m_scale);
        m_holdLeft = m_settings.holdWindows;
        return Change(std::max(m_settings.floor, OnStep(m_scale - step, step)));
    }
    if (fps >= m_settings.raiseFps && m_scale < m_settings.ceiling) {
        const float next = std::min(m_settings.ceiling, OnStep(m_scale + step, step));
        // A scale that was too slow (or anything above it) waits out its hold.
        if (next >= m_tooSlow - step * 0.5f) return false;
        return Change(next);
    }
    return false;
}

bool ViewScaleGovernor::Change(float scale) {
    if (std::fabs(scale - m_scale) < 1e-6f) return false;
    m_scale = scale;
    m_settling = true;
    return true;
}

}  // namespace xgl::ren
