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
#include <string>
#include <vector>

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "graphics/device/Buffer.h"
#include "graphics/device/Device.h"
#include "platform/gpu/NullGpu.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "ui/framework/UiFrame.h"

namespace uiwindowrig {

constexpr float kEdge[4] = {0.0f, 0.0f, 1.0f, 1.0f};
constexpr float kFill[4] = {0.0f, 1.0f, 0.0f, 1.0f};

inline std::vector<uint8_t> WindowFile(const char16_t* model) {
    datakit::TpoWriter writer;
    writer.Add(u"animation_model", datakit::TpoNode::Array({datakit::TpoNode::Array(
                                                                {datakit::TpoNode::String(u"app:/Menu/TestWindow.rab"),
                                                                 datakit::TpoNode::String(model)}),
                                                            datakit::TpoNode::Int(0)}));
    return writer.Write(datakit::Endian::Big);
}

// The files below a temporary folder mounted as "app:/": "Menu/Full.tpo"
// (all corners), "Menu/NoRB.tpo" (no "RB" node), "Menu/Text.tpo" (text).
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

// The points (three floats each) of the last draw of `count` vertices of
// `stride` bytes after a topology of that number in the null backend's
// log, read back from the dynamic vertex buffer at the offset the log names;
// empty when there is none.
inline std::vector<float> LastStripPoints(uint32_t wantedTopology, unsigned count, unsigned wantedStride) {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    pal::gpu::null::Control* null = pal::gpu::null::AsNull(device.GetGpuDevice());
    if (!null || !device.GetDynamicVertexBuffer() || !device.GetDynamicVertexBuffer()->Current()) return {};
    const std::vector<std::string> log = null->CallLog();
    const std::string draw = "Draw(" + std::to_string(count) + ",0)";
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
        if (line == draw && topology == wantedTopology && stride == wantedStride) {
            found = true;
            foundOffset = offset;
        }
    }
    std::vector<uint8_t> bytes;
    if (!found || !null->ReadContents(device.GetDynamicVertexBuffer()->Current()->buffer.Get(), 0, &bytes) ||
        bytes.size() < foundOffset + count * wantedStride)
        return {};
    std::vector<float> points;
    for (unsigned i = 0; i < count; ++i) {
        float p[3];
        std::memcpy(p, bytes.data() + foundOffset + i * wantedStride, sizeof(p));
        points.insert(points.end(), p, p + 3);
    }
    return points;
}

// The five points of the last line strip of five positions (12 bytes).
inline std::vector<float> LastFivePointStrip() { return LastStripPoints(3, 5, 12); }

}  // namespace uiwindowrig
