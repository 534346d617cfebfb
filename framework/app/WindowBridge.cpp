#include "framework/app/WindowBridge.h"

#include <mutex>

#include "framework/window/WindowThread.h"

namespace xgs {

namespace {

template <typename F>
auto Read(F f) {
    platform::WindowState& s = platform::GetWindowState();
    std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
    return f(s);
}

}  // namespace

uint32_t WindowBridge::RequestedWidth() const {
    return Read([](platform::WindowState& s) { return s.width; });
}
uint32_t WindowBridge::RequestedHeight() const {
    return Read([](platform::WindowState& s) { return s.height; });
}
bool WindowBridge::RequestedFullscreen() const {
    return Read([](platform::WindowState& s) { return s.fullscreen; });
}
bool WindowBridge::Keep16By9() const {
    return Read([](platform::WindowState& s) { return s.keep16x9; });
}
int32_t WindowBridge::LetterboxTop() const {
    return Read([](platform::WindowState& s) { return static_cast<int32_t>(s.displayRect.top); });
}
int32_t WindowBridge::LetterboxLeft() const {
    return Read([](platform::WindowState& s) { return static_cast<int32_t>(s.displayRect.left); });
}
pal::gpu::WindowHandle WindowBridge::Handle() const {
    return Read([](platform::WindowState& s) { return static_cast<pal::gpu::WindowHandle>(s.window); });
}
bool WindowBridge::IsForeground() const {
    platform::WindowThread* thread = platform::WindowThread::GetInstance();
    return thread && thread->IsForeground();
}
void WindowBridge::RequestWindowChange(uint32_t width, uint32_t height, bool fullscreen, bool keep16by9) {
    // A screen-mode change of the device is the one request that may restyle
    // the window while it is fullscreen; without the flag the window thread
    // leaves a fullscreen window's style and size as they are.
    Read([](platform::WindowState& s) { return s.restyleRequest = true; });
    platform::WindowThread::RequestWindowChange(width, height, fullscreen, keep16by9);
}

}  // namespace xgs
