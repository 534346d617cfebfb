/*
 * Plays one movie over the whole screen and closes itself when playback ends or is skipped. The
 * constructor opens the file through the shared MoviePlayer and notes in m_ownsMovie whether the
 * open movie belongs to this screen. Update then drives the player and, whenever the decoded-frame
 * count changes, has the new picture copied into the view's textures, normally through the
 * device's command ring. Draw shows nothing until that copy has marked the view as ready.
 * Ownership ends in OnClose or when the player's Update returns a negative value.
 */
#include "ui/screens/UiLogoMovie.h"

#include <new>

#include "audio_media/movie/MoviePlayer.h"
#include "base/text/DebugPrint.h"
#include "framework/input/UiInput.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/device/Device.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiFrame_HeaderModel.h"

namespace {

namespace gpu = pal::gpu;

constexpr uint32_t kLogoTextureStep = 8;
constexpr int32_t kLogoOpenedOrPlaying = MoviePlayer::kOpened | MoviePlayer::kPlaying;

// What the render thread does with a new frame: the movie player's frame
// into the upload texture, that into the display texture.
void LogoCopyFrameNow(LogoMovieView& view) {
    // The player is looked up when the copy runs, not when it was queued. A missing player or a
    // failed CopyFrame drops this frame and leaves the display texture as it was.
    MoviePlayer* player = MoviePlayer::GetInstance();
    MFMoviePlayer* movie = player ? player->GetPlayer() : nullptr;
    if (!movie || !movie->CopyFrame(&view.upload)) return;
    xgl::gs::Device& device = xgl::gs::Device::Get();
    gpu::Context* context = device.GetImmediateContext();
    const auto& display = view.display.Resource();
    const auto& upload = view.upload.Resource();
    if (!context || !display || !upload || !display->resource || !upload->resource) return;
    context->CopyResource(display->resource.Get(), upload->resource.Get());
    view.frameReady = 1;
}

void LogoCopyFrameCommand(void*, xgl::gs::CommandRing::Reader& reader) {
    const tpk::ut::SmartPtr<LogoMovieView> view = reader.TakeHandle<LogoMovieView>();
    if (view) LogoCopyFrameNow(*view);
}

}  // namespace

// ---- LogoMovieView ----

uint32_t LogoMovieView::TextureSide(int32_t pixels) {
    // Without this test a negative size would wrap to a huge unsigned one; EnsureTextures takes 0
    // as failure.
    if (pixels <= 0) return 0;
    // Adding 7 before the integer division rounds up: 1080 stays 1080, while 1081 gives 1088 / 8 =
    // 136 and so 1088.
    return (static_cast<uint32_t>(pixels) + kLogoTextureStep - 1) / kLogoTextureStep * kLogoTextureStep;
}

bool LogoMovieView::EnsureTextures(int32_t frameWidth, int32_t frameHeight) {
    const uint32_t width = TextureSide(frameWidth);
    const uint32_t height = TextureSide(frameHeight);
    if (width == 0 || height == 0) return false;
    // The rounded sizes are compared, so frames 1918 and 1920 wide share the same textures.
    if (width == textureWidth && height == textureHeight && display.Resource() && upload.Resource()) return true;
    // Cleared first, so that after a failed creation the next call can't mistake the old size for
    // a match.
    textureWidth = textureHeight = 0;
    gpu::Texture2DDesc desc;
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = gpu::Format::R8G8B8A8_Unorm;
    desc.SampleDesc.Count = 1;
    desc.Usage = gpu::Usage::Default;
    desc.BindFlags = gpu::kBindShaderResource;
    if (!display.Create(desc)) return false;
    // A staging texture can't be bound to the pipeline, hence no bind flags. Everything else stays
    // equal, as CopyResource needs the same size and format on both sides.
    desc.Usage = gpu::Usage::Staging;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = gpu::kCpuAccessWrite;
    if (!upload.Create(desc)) {
        display.Release();
        return false;
    }
    textureWidth = width;
    textureHeight = height;
    ++creations;
    return true;
}

// ---- UiLogoMovie ----

UiLogoMovie::UiLogoMovie(InitParamBase& param) : UiFrame_Transparent(param) {
    // A record of another type is accepted: the path stays empty, no callback is set and the
    // result is kept only in m_openResult.
    auto* record = dynamic_cast<InitParam*>(&param);
    if (record) {
        m_path = record->path;
        m_closed = record->closed;
    }
    SetKind(kKindScreen, kSpaceScreen);
    m_view = tpk::ut::MakeShared<LogoMovieView>();
    MoviePlayer* player = MoviePlayer::GetInstance();
    if (!player) {
        tpk::DebugPrint(u"UiLogoMovie( no movie player : %ls )\n", m_path.c_str());
        m_openResult = -2;
    } else if (player->flags & kLogoOpenedOrPlaying) {
        tpk::DebugPrint(u"UiLogoMovie( the movie player is busy : %ls )\n", m_path.c_str());
        m_openResult = -1;
    } else {
        m_openResult = player->Open(m_path.c_str());
    }
    // Written before CloseRequest can run the closed callback, so the record already holds the
    // result by then.
    if (record) record->result = m_openResult;
    // Only a result of 0 gives ownership. After -1 the flag stays false, and OnClose leaves the
    // other user's movie alone.
    if (m_openResult == 0) {
        m_ownsMovie = true;
        if (m_view) m_view->samplerReady = ui::CreateIconSampler(m_view->sampler);
    }
    if (m_openResult < 0 || !m_view) {
        CloseRequest();
        return;
    }
    const ui::ScreenSize size = ui::GetScreenSize();
    SetRect(0, 0, size.width, size.height);
    EnableInput(-1);
}

UiLogoMovie::~UiLogoMovie() {
    // Dropped without closing (the UI system cleared): the movie goes too.
    OnClose();
}

void UiLogoMovie::CloseRequest() {
    if (m_closeRequested) return;
    // Set before the callback runs, so a callback that calls CloseRequest again returns at once.
    m_closeRequested = true;
    if (m_closed) {
        const int32_t empty = 0;
        const ui::Base::CommonCallbackResultImpl<int32_t> result(&empty);
        m_closed(result);
    }
    OnCloseRequest();
    RequestClose();
}

void UiLogoMovie::OnClose() {
    // A movie left open (closed from outside, or skipped before it began)
    // would keep the player busy with nobody driving it.
    if (!m_ownsMovie) return;
    // Cleared before closing, which makes the later call from the destructor do nothing.
    m_ownsMovie = false;
    MoviePlayer* player = MoviePlayer::GetInstance();
    if (player && (player->flags & kLogoOpenedOrPlaying)) player->Close();
}

void UiLogoMovie::Update(const UpdateParam& param) {
    UpdateTransition(param);
    MoviePlayer* player = MoviePlayer::GetInstance();
    if (!player || !m_ownsMovie) {
        CloseRequest();
        return;
    }
    if (!m_view->skipped && param.activeInput) {
        const uint32_t pressed = param.activeInput->GetPadBindings(GetInputGroup()).words[xgs::UiInput::kPressed];
        if (pressed & kSkipBits) {
            // This only sets a request flag. Control goes on to player->Update below, so the
            // player is driven once more with the flag set.
            if (player->flags & kLogoOpenedOrPlaying) player->flags |= MoviePlayer::kStopRequested;
            m_view->skipped = 1;
            CloseRequest();
        }
    }
    // Ownership is given up here so that OnClose can't close a movie somebody else opens on the
    // player afterwards.
    if (player->Update() < 0) {
        // Ended, stopped or failed: nothing of ours is open any more.
        m_ownsMovie = false;
        CloseRequest();
        return;
    }
    UploadFrame(*player);
}

void UiLogoMovie::UploadFrame(MoviePlayer& player) {
    MFMoviePlayer* movie = player.GetPlayer();
    const pal::movie::Session* session = movie ? movie->GetSession() : nullptr;
    if (!session || movie->imageWidth <= 0 || movie->imageHeight <= 0) return;
    const int64_t decoded = session->VideoFramesDecoded();
    // An unchanged count means no new picture, which spares the full GPU stall below.
    if (decoded == m_view->uploadedFrames) return;
    xgl::gs::Device& device = xgl::gs::Device::Get();
    if (!device.IsCreated()) return;
    // Must come before EnsureTextures, which may replace textures that earlier draws still use.
    device.WaitGpuIdle();
    if (!m_view->EnsureTextures(movie->imageWidth, movie->imageHeight)) return;
    // Noted before the copy has run: a copy that fails isn't repeated, and the next decoded frame
    // takes its place.
    m_view->uploadedFrames = decoded;
    ++m_uploads;
    if (device.IsMainThread() && device.Ring().IsInitialised()) {
        // The handle must follow its callback directly, because LogoCopyFrameCommand takes it from
        // the reader as its first argument.
        device.Ring().PushCallback(&LogoCopyFrameCommand);
        device.Ring().PushHandle(m_view);
        device.Ring().Publish();
        return;
    }
    LogoCopyFrameNow(*m_view);
}

void UiLogoMovie::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    MoviePlayer* player = MoviePlayer::GetInstance();
    MFMoviePlayer* movie = player ? player->GetPlayer() : nullptr;
    if (!m_view || !m_view->frameReady || !m_view->samplerReady || !movie || !(player->flags & kLogoOpenedOrPlaying)) {
        EndFrameDraw(context);
        return;
    }
    const Rect& rect = *GetRect();
    const auto w = static_cast<float>(rect.width);
    const auto h = static_cast<float>(rect.height);
    // The frame fills the screen; the texture's rounding margin stays out.
    const float u = m_view->textureWidth ? static_cast<float>(movie->imageWidth) / m_view->textureWidth : 1.0f;
    // For a height of 1084 the texture is 1088 high and v is about 0.996. The fallback of 1 avoids
    // dividing by zero while no texture size is set.
    const float v = m_view->textureHeight ? static_cast<float>(movie->imageHeight) / m_view->textureHeight : 1.0f;
    // Each vertex is x, y, z, u, v, in the zigzag order a triangle strip needs.
    const float quad[4][5] = {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                              {w, 0.0f, 0.0f, u, 0.0f},
                              {0.0f, h, 0.0f, 0.0f, v},
                              {w, h, 0.0f, u, v}};
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    xgl::ren::DrawUtility::SetColorTexture(context, m_view->sampler, m_view->display);
    xgl::ren::DrawUtility::DrawTexturedVertices(context, tpk::mt::kIdentityMatrix, kWhite,
                                                static_cast<int32_t>(gpu::PrimitiveTopology::TriangleStrip), quad, 4);
    EndFrameDraw(context);
}

namespace ui {

xgs::ui::ObjectWeak CreateLogoMovie(const std::u16string& path) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return {};
    UiLogoMovie::InitParam param;
    param.path = path;
    // The record is local, so its result is lost on return; GetOpenResult on the screen still has
    // it.
    return system->Create<UiLogoMovie>(param);
}

}  // namespace ui
