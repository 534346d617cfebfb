#pragma once
// The display settings start-up works out before the window exists: built-in
// defaults, then the stored system settings, then the command line. Handed to
// the window thread, the device and the framework set-up. Filled and read on
// the main thread during start-up; sizes in pixels.
#include <cstdint>
#include <string>
#include <string_view>

namespace xgs {

struct MultisampleRequest {
    uint32_t count = 8;
    uint32_t quality = 0xFFFFFFFFu;  // the standard multisample pattern
};

struct StartupSettings {
    std::u16string caption = u"Vexara";
    void* instance = nullptr;
    MultisampleRequest multisample;
    uint8_t deferredRendering = 1;
    uint8_t antiAliasing = 1;
    uint8_t fullscreen = 1;
    uint8_t keep16x9 = 1;
    uint32_t width = 0;  // the desktop size unless settings or the command line say otherwise
    uint32_t height = 0;
    uint32_t maxAnisotropy = 1;  // of the default material's sampler, 1 to 16 (above 1: anisotropic)
    uint8_t shadow = 1;          // the deferred renderer's shadow pass
    int32_t textureLevel = 4;    // 0 to 4 (maximum anisotropy 1 << level)
    float mouseSensitivity = 0.5f;
};

// The command line as one text: the arguments after the program name joined
// by single blanks (options are found by substring search, as on the line the
// game has always been started with).
std::u16string JoinCommandLine(int argc, const char* const* argv);

// "-screen_mode <mode>" sets the size (not clamped to the desktop; the value
// must follow after exactly one separator character); "-fullscreen" sets
// fullscreen; "-windowed" clears it and wins. Case-sensitive, anywhere on the
// line. False when "-screen_mode" names no mode (the size is then left as it
// was and the refused value, up to the next blank, goes to refusedScreenMode).
bool ApplyCommandLine(std::u16string_view line, StartupSettings& settings,
                      std::u16string* refusedScreenMode = nullptr);
// The modes "-screen_mode" takes, for messages: "4k, 1800p, ...".
std::string ScreenModeNames();

}  // namespace xgs
