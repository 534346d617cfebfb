/*
 * Keeps the swap chain's size, sampling and fullscreen state in step with what the window module
 * asks for. Attach takes the device objects and a description, CreateSwapChain and
 * CreateBackBuffer build from them, and ChangeScreenMode then compares the requests with the
 * recorded state and starts at most one change per call. Whatever is left over shows up as a
 * difference on a later call, which is how the two-step resize and the return to fullscreen get
 * finished. m_swapChainDesc is the template for re-creation, so a resize has to update it together
 * with m_width and m_height.
 */
#include "graphics/device/ScreenMode.h"

#include <algorithm>
#include <vector>

#include "base/text/DebugPrint.h"

namespace xgl::gs {
namespace {

struct FixedSize {
    uint32_t width, height;
};
// Sizes offered besides those the outputs report. EnumerateDisplayModes adds the ones that fit the
// virtual screen and are not listed yet.
const FixedSize kFixedSizes[] = {{3840, 2160}, {3200, 1800}, {2880, 1620}, {1920, 1080},
                                 {1600, 900},  {1280, 720},  {800, 600},   {640, 480}};

// Largest first: by width, then by height.
void SortDescending(std::vector<Device::DisplayMode>& modes) {
    std::stable_sort(modes.begin(), modes.end(), [](const Device::DisplayMode& a, const Device::DisplayMode& b) {
        return a.width != b.width ? a.width > b.width : a.height > b.height;
    });
}

bool Listed(const std::vector<Device::DisplayMode>& modes, uint32_t width, uint32_t height) {
    for (const auto& m : modes)
        if (m.width == width && m.height == height) return true;
    return false;
}

}  // namespace

void ScreenMode::Attach(gpu::Device* device, gpu::Adapter* adapter, gpu::Factory* factory,
                        const gpu::SwapChainDesc& desc, bool fullscreen) {
    m_device = device;
    m_adapter = adapter;
    m_factory = factory;
    m_swapChainDesc = desc;
    m_fullscreen = fullscreen;
    // The description's size stands in until CreateSwapChain reads back the size of the real
    // chain.
    m_width = desc.BufferDesc.Width;
    m_height = desc.BufferDesc.Height;
    m_restorePending = false;
    TakeLetterbox();
    UpdateSafeArea();
}

void ScreenMode::Detach() {
    // The chain goes first, while the factory and device it was made with are still referenced.
    // The mode list and the size stay as they were.
    m_swapChain.Reset();
    m_factory.Reset();
    m_adapter.Reset();
    m_device.Reset();
    m_dummyBackBuffer = false;
}

void ScreenMode::TakeLetterbox() {
    // Without the 16:9 request the offsets count as zero. ChangeScreenMode works out its wanted
    // offsets by the same rule; if the two differed, it would find a resize to do on call after
    // call.
    const bool keep = m_window->Keep16By9();
    m_letterboxTop = keep ? m_window->LetterboxTop() : 0;
    m_letterboxLeft = keep ? m_window->LetterboxLeft() : 0;
}

void ScreenMode::FindModeIndex() {
    // Has to run again after the size or the list changes. A size that is not listed, such as that
    // of a freely sized window, leaves -1.
    m_modeIndex = -1;
    for (uint64_t i = 0; i < m_modes.Count(); ++i)
        if (m_modes[i].width == m_width && m_modes[i].height == m_height) {
            m_modeIndex = static_cast<int32_t>(i);
            return;
        }
}

void ScreenMode::UpdateSafeArea() {
    // Uses the requested size, not m_width and m_height, so it is already right while a resize
    // still waits for its second step.
    m_safeArea = Device::ComputeSafeArea(m_window->RequestedWidth(), m_window->RequestedHeight());
}

void ScreenMode::EnumerateDisplayModes() {
    std::vector<DisplayMode> modes;
    // Without an adapter the loop does not run, and the list is built from the fixed sizes alone.
    for (uint32_t index = 0; m_adapter; ++index) {
        gpu::Output* raw = nullptr;
        if (gpu::Failed(m_adapter->EnumOutputs(index, &raw)) || !raw) break;
        gpu::Ref<gpu::Output> output;
        output.Attach(raw);
        gpu::OutputDesc desc;
        output->GetDesc(&desc);
        const gpu::Format format = m_swapChainDesc.BufferDesc.Format;
        uint32_t count = 0;
        // The first call asks for the count, the second fills the list. An output that fails
        // either call is skipped and the next one is still tried.
        if (gpu::Failed(output->GetDisplayModeList(format, 0, &count, nullptr)) || count == 0) continue;
        std::vector<gpu::ModeDesc> list(count);
        if (gpu::Failed(output->GetDisplayModeList(format, 0, &count, list.data()))) continue;
        // The second call may write fewer entries than the first one announced; the unused tail
        // would otherwise be read as modes.
        list.resize(std::min<size_t>(count, list.size()));
        for (const gpu::ModeDesc& m : list) {
            // The first mode of a given size wins, across outputs too, so its refresh rate is the
            // one listed.
            if (m.Width < kMinimumModeWidth || Listed(modes, m.Width, m.Height)) continue;
            // An output that reports a zero denominator gets no refresh rate
            // rather than a division by zero.
            const uint32_t refresh = m.RefreshRate.Denominator ? m.RefreshRate.Numerator / m.RefreshRate.Denominator : 0;
            // Integer division cuts the rate to whole hertz: 60000/1001 is listed as 59. The last
            // field is 1 for a size an output reported and 0 for one added from the fixed table.
            modes.push_back(DisplayMode{m.Width, m.Height, refresh, 1});
        }
    }
    // This runs before the fixed sizes are added, so the largest display size comes from a real
    // output or from the defaults. Sorting first makes modes[0] the widest.
    if (!modes.empty()) {
        SortDescending(modes);
        m_window->SetLargestDisplaySize(modes[0].width, modes[0].height);
    } else {
        m_window->SetLargestDisplaySize(kDefaultLargestWidth, kDefaultLargestHeight);
    }
    uint32_t screenWidth = 0, screenHeight = 0;
    m_host.VirtualScreenSize(&screenWidth, &screenHeight);
    for (const FixedSize& size : kFixedSizes)
        if (size.width <= screenWidth && size.height <= screenHeight && !Listed(modes, size.width, size.height))
            modes.push_back(DisplayMode{size.width, size.height, 60, 0});
    SortDescending(modes);
    m_modes.Clear();
    for (const DisplayMode& m : modes)
        if (!m_modes.Append(m)) {
            tpk::DebugPrint("ScreenMode::EnumerateDisplayModes: the mode list cannot grow\n");
            break;
        }
    // The old index pointed into the list that was just replaced.
    FindModeIndex();
}

bool ScreenMode::CreateSwapChain(bool antiAliasing) {
    if (!m_device || !m_factory) return false;
    gpu::SwapChainDesc desc = m_swapChainDesc;
    if (antiAliasing) {
        const uint32_t requested = desc.SampleDesc.Count;
        // With no count answering at all, one sample (always possible) is
        // used rather than a description of zero samples.
        uint32_t bestCount = 1, bestQuality = 0;
        // Counts are tried upwards and the last one with quality levels is kept. With 8 requested
        // and only 1, 2 and 4 supported, the result is 4 samples at quality levels - 1. If the
        // requested count itself answers, the description keeps its own count and quality.
        for (uint32_t i = 0; i <= requested; ++i) {
            uint32_t levels = 0;
            if (gpu::Succeeded(m_device->CheckMultisampleQualityLevels(gpu::Format::D24_Unorm_S8_Uint, i, &levels)) &&
                levels) {
                bestCount = i;
                bestQuality = levels - 1;
            }
        }
        if (bestCount < requested) desc.SampleDesc = gpu::SampleDesc{bestCount, bestQuality};
    } else {
        desc.SampleDesc = gpu::SampleDesc{1, 0};
    }
    // The old chain is dropped before the new one is made, so after a failure there is none, and
    // the resize and fullscreen methods return at once.
    m_swapChain.Reset();
    gpu::SwapChain* raw = nullptr;
    if (gpu::Failed(m_factory->CreateSwapChain(m_device.Get(), desc, &raw)) || !raw) {
        tpk::DebugPrint("ScreenMode::CreateSwapChain: failed for %ux%u, %u samples\n", desc.BufferDesc.Width,
                        desc.BufferDesc.Height, desc.SampleDesc.Count);
        return false;
    }
    m_swapChain.Attach(raw);
    gpu::SwapChainDesc made;
    if (gpu::Failed(m_swapChain->GetDesc(&made))) made = desc;
    m_width = made.BufferDesc.Width;
    m_height = made.BufferDesc.Height;
    // Records the request, not the sample count reached. Otherwise a fallback to one sample would
    // look like an unmet request to ChangeScreenMode, which would re-create the chain again and
    // again.
    m_antiAliasing = antiAliasing;
    TakeLetterbox();
    return true;
}

bool ScreenMode::CreateBackBuffer(bool dummy) {
    const bool bound = m_host.BindBackBuffer(m_swapChain.Get(), dummy);
    m_dummyBackBuffer = dummy;
    // The chain's size may have changed since the index was last looked up.
    FindModeIndex();
    return bound;
}

bool ScreenMode::ResizeBackBuffer(uint32_t width, uint32_t height) {
    if (!m_swapChain) return false;
    m_host.WaitGpuIdle();
    bool success = false;
    // The buffers can only be resized once nothing refers to them, so a call
    // made while the real back buffer is in use swaps in a dummy and fails;
    // the next call resizes.
    if (m_dummyBackBuffer)
        success = gpu::Succeeded(m_swapChain->ResizeBuffers(1, width, height, m_swapChainDesc.BufferDesc.Format,
                                                            m_swapChainDesc.Flags));
    // The recorded size changes only on success. After a failure ChangeScreenMode therefore still
    // sees the mismatch and calls again, this time with the dummy in place.
    if (success) {
        m_swapChainDesc.BufferDesc.Width = width;
        m_swapChainDesc.BufferDesc.Height = height;
        m_width = width;
        m_height = height;
        TakeLetterbox();
    }
    // Binds the real buffer after a resize and the dummy otherwise. For example, going from
    // 1280x720 to 1920x1080 takes two calls: the first binds the dummy and returns false, the
    // second resizes and binds the real buffer.
    CreateBackBuffer(!success);
    if (success) m_host.InvalidateWindow();
    return success;
}

gpu::Output* ScreenMode::FindFullscreenOutput() {
    // Device creation asks before the swap chain exists; the description
    // then gives the size.
    if (!m_fullscreen || !m_adapter) return nullptr;
    for (uint32_t index = 0;; ++index) {
        gpu::Output* raw = nullptr;
        if (gpu::Failed(m_adapter->EnumOutputs(index, &raw)) || !raw) return nullptr;
        gpu::Ref<gpu::Output> output;
        output.Attach(raw);
        gpu::OutputDesc desc;
        output->GetDesc(&desc);
        if (!m_host.IsWindowOnOutput(desc)) continue;
        gpu::SwapChainDesc current = m_swapChainDesc;
        if (m_swapChain && gpu::Failed(m_swapChain->GetDesc(&current))) current = m_swapChainDesc;
        gpu::ModeDesc wanted;
        wanted.Width = current.BufferDesc.Width;
        wanted.Height = current.BufferDesc.Height;
        wanted.Format = current.BufferDesc.Format;
        gpu::ModeDesc closest;
        if (gpu::Failed(output->FindClosestMatchingMode(wanted, &closest, m_device.Get()))) {
            // The local handle drops its reference on return, so one is added for the caller;
            // SetFullscreen releases it.
            output->AddRef();
            return output.Get();
        }
        if (closest.Width != m_width || closest.Height != m_height)
            m_window->RequestWindowChange(closest.Width, closest.Height, m_window->RequestedFullscreen(),
                                         m_window->Keep16By9());
        m_swapChainDesc.BufferDesc.RefreshRate = closest.RefreshRate;
    }
}

bool ScreenMode::SetFullscreen(bool on) {
    if (!m_swapChain) return false;
    // FindFullscreenOutput answers null while m_fullscreen is false, so callers set that flag
    // before they switch fullscreen on.
    gpu::Output* target = on ? FindFullscreenOutput() : nullptr;
    const bool borderless = m_window->BorderlessFullscreen();
    // Borderless fullscreen is a window to the swap chain, so exclusive mode is turned off here
    // even when `on` is true; the window request below then does the covering.
    const bool ok = gpu::Succeeded(m_swapChain->SetFullscreenState(borderless ? false : on, target));
    if (ok && (!on || borderless)) {
        m_host.Sleep(1000);
        m_window->RequestWindowChange(m_width, m_height, on, m_window->Keep16By9());
    }
    if (target) target->Release();
    return ok;
}

void ScreenMode::ChangeScreenMode() {
    if (!m_swapChain) return;
    // In borderless mode the chain would report windowed, so the recorded flag stands for the
    // actual state; otherwise the chain is asked.
    bool actual = m_fullscreen;
    const bool borderless = m_window->BorderlessFullscreen();
    if (!borderless) {
        bool state = false;
        if (gpu::Failed(m_swapChain->GetFullscreenState(&state, nullptr))) return;
        actual = state;
    }
    enum class Action { AntiAliasing, Resize, Mode } action;
    const bool requestedFullscreen = m_window->RequestedFullscreen();
    const bool keep = m_window->Keep16By9();
    const int32_t wantedTop = keep ? m_window->LetterboxTop() : 0;
    const int32_t wantedLeft = keep ? m_window->LetterboxLeft() : 0;
    // The order of the tests sets the priority: sampling, then size and letterbox, then the
    // fullscreen state. The first two are handled in the background as well, the mode switches
    // only in the foreground.
    if (m_window->RequestedAntiAliasing() != m_antiAliasing) {
        action = Action::AntiAliasing;
    } else if (m_window->RequestedWidth() != m_width || m_window->RequestedHeight() != m_height ||
               wantedTop != m_letterboxTop || wantedLeft != m_letterboxLeft) {
        action = Action::Resize;
    } else if (!m_window->IsForeground()) {
        // In the background a windowed request needs nothing. For a fullscreen request, a
        // minimized window is marked to be restored later, and a window that has lost fullscreen
        // is minimized, so that the next call marks it.
        if (!requestedFullscreen) return;
        if (m_host.IsWindowMinimized()) {
            m_restorePending = true;
            return;
        }
        if (!actual) m_host.MinimizeWindow();
        return;
    } else if (m_restorePending) {
        // Back in the foreground after a minimize, a resize or a sampling change. The mode is set
        // again only if the actual state differs from the request.
        m_restorePending = false;
        m_fullscreen = requestedFullscreen;
        if (requestedFullscreen == actual) return;
        action = Action::Mode;
    } else if (requestedFullscreen != m_fullscreen) {
        m_fullscreen = requestedFullscreen;
        // A new request tries exclusive fullscreen first, even if the last one ended up
        // borderless.
        m_window->SetBorderlessFullscreen(false);
        action = Action::Mode;
    } else if (borderless) {
        return;
    } else if (requestedFullscreen != actual) {
        // Exclusive fullscreen was lost or gained behind the device's back.
        m_window->SetBorderlessFullscreen(true);
        action = Action::Mode;
    } else {
        return;
    }

    // Passed only when a change is due, so calls that find nothing to do return without waiting
    // for the render thread.
    m_host.WaitIdle();
    switch (action) {
        case Action::AntiAliasing:
            // Exclusive fullscreen is left before CreateSwapChain drops the chain. The pending
            // flag set below lets a later foreground call enter it again.
            if (actual) m_swapChain->SetFullscreenState(false, nullptr);
            CreateSwapChain(m_window->RequestedAntiAliasing());
            CreateBackBuffer(false);
            m_restorePending = true;
            tpk::DebugPrint("Change AA %s\n", m_antiAliasing ? "enable" : "disable");
            break;
        case Action::Resize:
            if (actual) {
                m_swapChain->SetFullscreenState(false, nullptr);
                m_host.Sleep(500);
                m_window->RequestWindowChange(m_window->RequestedWidth(), m_window->RequestedHeight(),
                                             requestedFullscreen, keep);
            }
            UpdateSafeArea();
            ResizeBackBuffer(m_window->RequestedWidth(), m_window->RequestedHeight());
            m_restorePending = true;
            break;
        case Action::Mode:
            // SetFullscreen reads the size and the borderless flag recorded above; if the target
            // cannot be resized, the mode is left alone.
            if (gpu::Succeeded(m_swapChain->ResizeTarget(m_swapChainDesc.BufferDesc))) SetFullscreen(m_fullscreen);
            tpk::DebugPrint("ChangeScreenMode:%s\n", m_fullscreen ? "FullScreen" : "WindowMode");
            break;
    }
}

}  // namespace xgl::gs
