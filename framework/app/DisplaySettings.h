#pragma once
// The display values the running program can change from its menus, kept
// process-wide and read by the graphics layer while it runs:
// - anti-aliasing: the window bridge's requested flag, which the device
//   follows on its next per-frame screen check;
// - shadows: the deferred renderer's switch (off: no shadow pass and the
//   lighting without shadows);
// - the texture level 0 to 4 and its maximum anisotropy 1, 2, 4, 8, 16;
//   WriteDefaultSampler puts it into the default material's sampler;
// - the screen mode: full screen and letterbox from the window thread, the
//   device's list of display sizes and the index of the running size, and
//   the window change request (a borderless full-screen window here).
// The screen-mode side goes through a host so tests can stand in for the
// device and the window thread. Main thread; sizes in pixels.
#include <cstdint>
#include <vector>

namespace xgs {

struct DisplayModeEntry {
    uint32_t width = 0;
    uint32_t height = 0;
};

class DisplayModeHost {
public:
    virtual ~DisplayModeHost() = default;
    virtual bool FullScreen() = 0;
    virtual bool LetterBox() = 0;
    // Rebuilds the list of display sizes (largest first).
    virtual void EnumerateModes() = 0;
    virtual std::vector<DisplayModeEntry> Modes() = 0;
    // The running size's index in the list, -1 when it is not listed.
    virtual int32_t ModeIndex() = 0;
    // The running window size (what the window thread was last asked for).
    virtual uint32_t Width() = 0;
    virtual uint32_t Height() = 0;
    // Returns once the window thread has taken the request.
    virtual void RequestWindowChange(uint32_t width, uint32_t height, bool fullScreen, bool letterBox) = 0;
};

// Null restores the device and window-thread host.
void SetDisplayModeHost(DisplayModeHost* host);
DisplayModeHost& GetDisplayModeHost();

bool AntiAliasSetting();
void SetAntiAliasSetting(bool on);
bool ShadowSetting();
void SetShadowSetting(bool on);

inline constexpr int32_t kMaxTextureLevel = 4;
// 1 << level, the level held within 0 and 4.
uint32_t MaxAnisotropyOfLevel(int32_t level);
int32_t TextureLevelSetting();
uint32_t MaxAnisotropySetting();
// Stores the level (held within 0 and 4) and its maximum anisotropy.
void SetTextureLevelSetting(int32_t level);
// The default material's sampler: anisotropic filtering (85), wrap on all
// three axes, bias 0, the whole LOD range, the given maximum anisotropy;
// the material setting is created first when there is none yet.
void WriteDefaultSampler(uint32_t maxAnisotropy);

}  // namespace xgs
