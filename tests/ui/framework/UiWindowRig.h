#pragma once
// What the window-frame tests share: kit-made window data mounted as
// "app:/" (the window shader, an archive with a window of all four corner
// nodes and one without "RB", window files naming them, and a file that is
// no parameter document), a model frame whose content is a callback, and the
// reading of the last five-point line strip from the null backend's log.
// Main thread; the frame draws on the render thread.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "framework/input/ControllerSystem.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/device/Buffer.h"
#include "graphics/device/Device.h"
#include "graphics/model/ModelLibrary.h"
#include "platform/gpu/NullGpu.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiFrame.h"

namespace uiwindowrig {

constexpr float kEdge[4] = {0.0f, 0.0f, 1.0f, 1.0f};
constexpr float kFill[4] = {0.0f, 1.0f, 0.0f, 1.0f};

inline std::vector<uint8_t> WindowFile(const char16_t* model, const char16_t* archive = u"app:/Menu/TestWindow.rab") {
    datakit::TpoWriter writer;
    writer.Add(u"animation_model", datakit::TpoNode::Array({datakit::TpoNode::Array({datakit::TpoNode::String(archive),
                                                                                    datakit::TpoNode::String(model)}),
                                                           datakit::TpoNode::Int(0)}));
    return writer.Write(datakit::Endian::Big);
}

// The files below a temporary folder mounted as "app:/": "Menu/Full.tpo"
// (all corners), "Menu/NoRB.tpo" (no "RB" node), "Menu/Text.tpo" (text);
// the menu bars "Menu/Header01.tpo" and "Menu/Footer01.tpo", a bar without
// its "Center" node ("Menu/NoCenter.tpo"), and the icon textures
// "Menu/PadButtons.dds" (160 x 32) and "Menu/LRButtons.dds" (256 x 48).
class WindowData {
public:
    WindowData() {
        const std::vector<uint8_t> effect = datakit::WriteWindowModelEffect();
        EXPECT_TRUE(m_dir.Write("SHADER/DX11/UI_WINDOW.TPO", std::string(effect.begin(), effect.end())));
        datakit::MdbSpec noCorner = datakit::WindowModelSpec(kEdge, kFill);
        noCorner.names[4] = u"Elsewhere";
        const std::vector<uint8_t> archive =
            datakit::WriteModelArchive({{u"Full.mdb", u"Model", datakit::WriteMdb(datakit::WindowModelSpec(kEdge, kFill))},
                                        {u"NoRB.mdb", u"Model", datakit::WriteMdb(noCorner)}});
        EXPECT_TRUE(m_dir.Write("MENU/TESTWINDOW.RAB", std::string(archive.begin(), archive.end())));
        const std::vector<uint8_t> full = WindowFile(u"Full.mdb");
        const std::vector<uint8_t> noRb = WindowFile(u"NoRB.mdb");
        EXPECT_TRUE(m_dir.Write("MENU/FULL.TPO", std::string(full.begin(), full.end())));
        EXPECT_TRUE(m_dir.Write("MENU/NORB.TPO", std::string(noRb.begin(), noRb.end())));
        EXPECT_TRUE(m_dir.Write("MENU/TEXT.TPO", std::string("a window, but in words")));
        datakit::MdbSpec noCentre = datakit::MenuBarModelSpec(kEdge, kFill);
        noCentre.names[3] = u"Elsewhere";
        const std::vector<uint8_t> bars =
            datakit::WriteModelArchive({{u"Bar.mdb", u"Model", datakit::WriteMdb(datakit::MenuBarModelSpec(kEdge, kFill))},
                                        {u"NoCenter.mdb", u"Model", datakit::WriteMdb(noCentre)}});
        EXPECT_TRUE(m_dir.Write("MENU/TESTBAR.RAB", std::string(bars.begin(), bars.end())));
        const struct {
            const char* file;
            const char16_t* model;
        } kBars[] = {{"MENU/HEADER01.TPO", u"Bar.mdb"}, {"MENU/FOOTER01.TPO", u"Bar.mdb"}, {"MENU/NOCENTER.TPO", u"NoCenter.mdb"}};
        for (const auto& bar : kBars) {
            const std::vector<uint8_t> file = WindowFile(bar.model, u"app:/Menu/TestBar.rab");
            EXPECT_TRUE(m_dir.Write(bar.file, std::string(file.begin(), file.end())));
        }
        const struct {
            const char* file;
            uint32_t width, height;
        } kTextures[] = {{"MENU/PADBUTTONS.DDS", 160, 32}, {"MENU/LRBUTTONS.DDS", 256, 48}};
        for (const auto& texture : kTextures) {
            datakit::DdsSpec spec;
            spec.width = texture.width;
            spec.height = texture.height;
            const std::vector<uint8_t> dds = datakit::WriteDds(spec);
            EXPECT_TRUE(m_dir.Write(texture.file, std::string(dds.begin(), dds.end())));
        }
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
    }
    ~WindowData() { tpk::fs::IoPathConverter::DestroyInstance(); }

private:
    testsupport::TempDir m_dir;
};

// A model frame with corner scale 10 unless told otherwise; Draw draws the
// content callback between BeginFrameDraw and EndFrameDraw.
class WindowFrame : public UiFrame_Model {
public:
    struct InitParam : InitParamBase {
        const char16_t* file = u"app:/Menu/Full.tpo";
        float cornerScale = 10.0f;
        int32_t mode = kSpaceMenuScaledText;
        Rect rect{0, 0, 300, 200};
        float z = -500.0f;
        std::function<void(xgl::gs::Context&)> content;
    };
    explicit WindowFrame(InitParamBase& param)
        : UiFrame_Model(param, Own(param).file, Own(param).cornerScale), m_content(Own(param).content) {
        const InitParam& p = Own(param);
        SetKind(kKindScreen, p.mode);
        SetRect(p.rect.x, p.rect.y, p.rect.width, p.rect.height);
        tpk::mt::Matrix transform = tpk::mt::kIdentityMatrix;
        transform.m[3][2] = p.z;
        SetTransform(transform);
    }
    void Update(const UpdateParam& param) override { UpdateTransition(param); }
    void Draw(xgl::gs::Context& context) override {
        if (!BeginFrameDraw(context)) return;
        ++draws;
        if (m_content) m_content(context);
        EndFrameDraw(context);
    }
    int draws = 0;  // render thread; read after WaitIdle

private:
    static const InitParam& Own(InitParamBase& param) {
        static const InitParam kFallback;
        const auto* own = dynamic_cast<InitParam*>(&param);
        return own ? *own : kFallback;
    }
    std::function<void(xgl::gs::Context&)> m_content;
};

// The device on the null backend with the deferred render system, the draw
// utility and the model library, and a UI system core of its own (default
// layer 3) over the controller system's listeners; Frame updates the core
// and waits for its draws.
class DrawRig : public deferredtest::DeviceOn {
protected:
    void TearDown() override { Stop(); }
    void Begin(uint32_t width, uint32_t height) {
        ASSERT_TRUE(Start("null", width, height));
        m_deviceOn = true;
        ASSERT_TRUE(xgl::ren::DeferredRenderSystem::Utility::Create());
        ASSERT_TRUE(xgl::ren::DrawUtility::Create());
        tpm::UseRenderSystem(xgl::ren::DeferredRenderSystem::Handle());
        tpm::SetupModelLibrary();
        ASSERT_NE(xgs::controller::System::CreateInstance(), nullptr);
        core = std::make_unique<xgs::ui::SystemCore>();
        core->SetDefaultLayer(3);
    }
    // Everything Begin made, so that another size can begin.
    void Stop() {
        if (core) {
            core.reset();
            xgs::controller::System::DestroyInstance();
        }
        if (!m_deviceOn) return;
        m_deviceOn = false;
        tpm::UseRenderSystem({});
        tpm::SetRenderSystemResource({});
        xgl::ren::DrawUtility::Release();
        xgl::ren::DeferredRenderSystem::Release();
        DeviceOn::TearDown();
    }
    void Frame() {
        core->Update(nullptr, 1.0f / 60.0f);
        Dev().WaitIdle();
    }
    template <typename X>
    X* Make(typename X::InitParam& param, xgs::ui::ObjectWeak* keep) {
        *keep = core->Create<X>(param);
        return dynamic_cast<X*>(keep->Lock().Get());
    }

    std::unique_ptr<xgs::ui::SystemCore> core;

private:
    bool m_deviceOn = false;
};

// A non-indexed draw in the null backend's log since it was cleared: its
// vertex count and the topology and vertex slot 0 in force.
struct DrawCall {
    uint32_t count = 0;
    uint32_t topology = 0;
    uint32_t stride = 0;
    uint32_t offset = 0;
};

inline std::vector<DrawCall> DrawCalls() {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    pal::gpu::null::Control* null = pal::gpu::null::AsNull(device.GetGpuDevice());
    std::vector<DrawCall> calls;
    if (!null) return calls;
    DrawCall state;
    for (const std::string& line : null->CallLog()) {
        unsigned a = 0, b = 0, c = 0;
        void* buffer = nullptr;
        if (std::sscanf(line.c_str(), "IASetPrimitiveTopology(%u)", &a) == 1) state.topology = a;
        if (std::sscanf(line.c_str(), "IASetVertexBuffers(0,1,%p,%u,%u)", &buffer, &b, &c) == 3) {
            state.stride = b;
            state.offset = c;
        }
        if (std::sscanf(line.c_str(), "Draw(%u,%u)", &a, &b) == 2) {
            state.count = a;
            calls.push_back(state);
        }
    }
    return calls;
}

// The floats of a draw's vertices, read back from the dynamic vertex buffer
// (valid until the buffer wraps, so read right after the frame).
inline std::vector<float> DrawVertices(const DrawCall& call) {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    pal::gpu::null::Control* null = pal::gpu::null::AsNull(device.GetGpuDevice());
    std::vector<uint8_t> bytes;
    const size_t size = static_cast<size_t>(call.count) * call.stride;
    if (!null || !device.GetDynamicVertexBuffer() || !device.GetDynamicVertexBuffer()->Current() ||
        !null->ReadContents(device.GetDynamicVertexBuffer()->Current()->buffer.Get(), 0, &bytes) ||
        bytes.size() < call.offset + size)
        return {};
    std::vector<float> floats(size / sizeof(float));
    std::memcpy(floats.data(), bytes.data() + call.offset, floats.size() * sizeof(float));
    return floats;
}

// The five points of the last "Draw(5,0)" that follows a line-strip
// topology in the null backend's log, read back from the dynamic vertex
// buffer at the offset the log names; empty when there is none.
inline std::vector<float> LastFivePointStrip() {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    pal::gpu::null::Control* null = pal::gpu::null::AsNull(device.GetGpuDevice());
    if (!null || !device.GetDynamicVertexBuffer() || !device.GetDynamicVertexBuffer()->Current()) return {};
    const std::vector<std::string> log = null->CallLog();
    uint32_t topology = 0;
    unsigned offset = 0, stride = 0;
    bool found = false;
    unsigned foundOffset = 0;
    for (const std::string& line : log) {
        unsigned value = 0;
        void* buffer = nullptr;
        if (std::sscanf(line.c_str(), "IASetPrimitiveTopology(%u)", &value) == 1) topology = value;
        if (std::sscanf(line.c_str(), "IASetVertexBuffers(0,1,%p,%u,%u)", &buffer, &stride, &value) == 3)
            offset = value;
        if (line == "Draw(5,0)" && topology == 3 && stride == 12) {
            found = true;
            foundOffset = offset;
        }
    }
    if (!found) return {};
    std::vector<uint8_t> bytes;
    if (!null->ReadContents(device.GetDynamicVertexBuffer()->Current()->buffer.Get(), 0, &bytes) ||
        bytes.size() < foundOffset + 60u)
        return {};
    std::vector<float> points(15);
    std::memcpy(points.data(), bytes.data() + foundOffset, 60);
    return points;
}

}  // namespace uiwindowrig
