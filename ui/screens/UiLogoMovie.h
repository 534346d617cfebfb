#pragma once
// The logo movie screen: one movie file played full screen through the
// process's movie player, closing when the movie ends or a player skips it
// (any pad's or key's back, menu, decide or cancel press; Return, Space,
// Escape and the mouse buttons among them). Kind 2 (the group close ends it
// too), space mode 1 over the back buffer, layer 3.
//
// Opening: -1 while the movie player still has a movie open or playing (the
// screen then closes in the frame it was made and leaves that movie alone),
// -2 when the file cannot be played (no movie player, no file, no FFmpeg),
// else 0; the result lands in the creation record. A screen that opened its
// movie closes it with itself, whatever closed the screen.
//
// Each update while a new video frame has come: the device is brought to a
// full stop (render thread and GPU idle), the two textures are sized to the
// frame rounded up to a multiple of 8 (re-created only when that size
// changes), the frame goes into the CPU-writable upload texture and from
// there into the display texture, on the render thread (the GPU context is
// that thread's). Draw shows the display texture over the screen.
//
// Threads: construction, Update and OnClose on the main thread; Draw and the
// frame copy on the render thread (the frame loop keeps them apart). The
// screen owns its view (textures and sampler) through a shared handle that a
// queued copy holds too. Units: pixels.
#include <cstdint>
#include <functional>
#include <string>

#include "base/handles/SmartPtr.h"
#include "graphics/device/SamplerState.h"
#include "graphics/device/Texture.h"
#include "ui/framework/UiFrame.h"

class MoviePlayer;

// The screen's textures and sampler.
class LogoMovieView {
public:
    // Width and height each rounded up to a multiple of 8.
    static uint32_t TextureSide(int32_t pixels);

    // Makes both textures the rounded size of a frame of that size (RGBA8,
    // one level; the display texture shader-readable, the upload texture
    // CPU-writable staging); true when they exist afterwards. Main thread.
    bool EnsureTextures(int32_t frameWidth, int32_t frameHeight);

    xgl::gs::SamplerState sampler;
    xgl::gs::Texture display;
    xgl::gs::Texture upload;
    uint32_t textureWidth = 0;
    uint32_t textureHeight = 0;
    // How many times the textures were made (tests).
    int32_t creations = 0;
    bool samplerReady = false;
    // Render thread: set once a frame has reached the display texture.
    uint8_t frameReady = 0;
    uint8_t skipped = 0;
    // The decoded-frame count of the last frame sent up (main thread).
    int64_t uploadedFrames = 0;
};

class UiLogoMovie final : public UiFrame_Transparent {
public:
    static constexpr const char16_t* kDefaultMovie = u"app:/Menu/K9LOGO.mp4";
    // The pressed menu bits that skip: back, menu, decide, cancel.
    static constexpr uint32_t kSkipBits = 0xF0;

    struct InitParam : InitParamBase {
        std::u16string path;
        // Written with the open result (0, -1 or -2) during construction.
        int32_t result = 0;
        // Called once when the screen ends itself (the movie ended, failed
        // or was skipped), with an empty result.
        std::function<void(const ui::Base::CommonCallbackResult& result)> closed;
    };

    explicit UiLogoMovie(InitParamBase& param);
    ~UiLogoMovie() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    void OnClose() override;

    // The screen ending itself: the close callback, then OnCloseRequest and
    // RequestClose; once.
    void CloseRequest();

    int32_t GetOpenResult() const { return m_openResult; }
    bool IsSkipped() const { return m_view && m_view->skipped != 0; }
    const tpk::ut::SmartPtr<LogoMovieView>& View() const { return m_view; }
    // How many frames were sent up to the display texture.
    int32_t GetUploads() const { return m_uploads; }

private:
    void UploadFrame(MoviePlayer& player);

    std::u16string m_path;
    std::function<void(const ui::Base::CommonCallbackResult&)> m_closed;
    tpk::ut::SmartPtr<LogoMovieView> m_view;
    int32_t m_openResult = 0;
    int32_t m_uploads = 0;
    bool m_ownsMovie = false;
    bool m_closeRequested = false;
};

namespace ui {
// The logo movie of the path as the scripts' service makes it
// ("PlayLogoMovie"); empty without a UI system.
xgs::ui::ObjectWeak CreateLogoMovie(const std::u16string& path);
}  // namespace ui
