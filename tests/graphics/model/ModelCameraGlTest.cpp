// A kit-made box model drawn offscreen on the OpenGL backend with real model
// shaders that read the renderer's shared blocks: the camera of "xgl_system"
// and the node's world matrix of "xgl_transform". The box's pixels appear
// where the camera projects its world position, and move when either the
// world matrix or the camera moves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/ModelLibrary.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/mdb/MdbWriter.h"

namespace model_camera_gl_test {

namespace gpu = pal::gpu;
using tpk::mt::Matrix;
using tpk::mt::Vector;
using xgl::ren::DeferredRenderSystem;

constexpr uint32_t kSize = 64;

class ModelCameraGlTest : public deferredtest::DeviceOn {
protected:
    void SetUp() override {
        if (!Start("gl-offscreen")) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        ASSERT_TRUE(DeferredRenderSystem::Utility::Create());
        tpm::UseRenderSystem(DeferredRenderSystem::Handle());
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        tpm::SetupModelLibrary();
        const std::vector<uint8_t> effect = datakit::WriteLitModelEffect();
        ASSERT_TRUE(m_dir.Write("SHADER/DX11/LIT.TPO", std::string(effect.begin(), effect.end())));
        const float red[4] = {1, 0, 0, 1};
        const std::vector<uint8_t> archive = datakit::WriteModelArchive(
            {{u"Box.mdb", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(0.5f, 0.5f, 0.5f, red))}});
        ASSERT_TRUE(m_dir.Write("BOX.RAB", std::string(archive.begin(), archive.end())));
        ASSERT_TRUE(m_archive.Open(u"app:/box.rab"));
        m_model = dynamic_cast<tpm::res::ModelResource*>(m_archive.FindResource(u"Model", u"box.mdb"));
        ASSERT_NE(m_model, nullptr);
        m_data.InitializeNodes(m_model);
        ASSERT_TRUE(m_instance.Setup(m_archive, m_model, &m_data, nullptr));
        ASSERT_TRUE(MakeTarget(m_target, kSize, kSize, gpu::Format::R8G8B8A8_Unorm));
        // Straight light from the camera's side: the faces it sees are lit
        // full red.
        DeferredRenderSystem::SetDirectionalLight(0, {0, 0, -1, 0}, {1, 1, 1, 0}, {0, 0, 0, 0});
        DeferredRenderSystem::SetAmbient({0, 0, 0, 0});
    }
    void TearDown() override {
        if (IsSkipped()) return;
        m_instance.Setup(tpm::res::ResourceArchive(), nullptr, nullptr, nullptr);
        m_archive.Release();
        m_target.Release();
        tpm::UseRenderSystem({});
        tpm::SetRenderSystemResource({});
        DeferredRenderSystem::Release();
        tpk::fs::IoPathConverter::DestroyInstance();
        DeviceOn::TearDown();
    }

    // Draws the model with the camera at `eye` looking down -z, the box at
    // `position`, and returns the picture.
    std::vector<uint8_t> Draw(const Vector& eye, const Vector& position) {
        Matrix view = tpk::mt::kIdentityMatrix;
        view.m[3][0] = -eye.x;
        view.m[3][1] = -eye.y;
        view.m[3][2] = -eye.z;
        Matrix::PerspectiveFovRH(m_projection, 0.8f, 1.0f, 0.5f, 100.0f);
        m_view = view;
        DeferredRenderSystem::SetCameraCommand(view, m_projection);
        Matrix world = tpk::mt::kIdentityMatrix;
        world.m[3][0] = position.x;
        world.m[3][1] = position.y;
        world.m[3][2] = position.z;
        m_data.SetWorldMatrix(world);
        m_data.CopyWorldMatricesToPalette();
        const float black[4] = {0, 0, 0, 1};
        return DrawInto(m_target, kSize, black, [&](xgl::gs::Context& context) {
            context.ownerTag = xgl::gs::Context::kNoOwner;
            m_instance.Draw(context, 1, m_data, true);
        });
    }
    // The pixel the camera projects a world point to (y down).
    void Project(const Vector& p, int& x, int& y) const {
        Matrix viewProjection;
        Matrix::Multiply(viewProjection, m_view, m_projection);
        const Vector clip = Vector::Transform({p.x, p.y, p.z, 1.0f}, viewProjection);
        x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * kSize);
        y = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * kSize);
    }
    static bool Red(const std::vector<uint8_t>& picture, int x, int y) {
        if (x < 0 || y < 0 || x >= static_cast<int>(kSize) || y >= static_cast<int>(kSize)) return false;
        const uint8_t* p = &picture[(static_cast<size_t>(y) * kSize + x) * 4];
        return p[0] > 200 && p[1] < 40 && p[2] < 40;
    }
    static int RedCount(const std::vector<uint8_t>& picture) {
        int n = 0;
        for (int y = 0; y < static_cast<int>(kSize); ++y)
            for (int x = 0; x < static_cast<int>(kSize); ++x) n += Red(picture, x, y) ? 1 : 0;
        return n;
    }

    testsupport::TempDir m_dir;
    tpm::res::ResourceArchive m_archive;
    tpm::res::ModelResource* m_model = nullptr;
    tpm::ModelGpuData m_data;
    tpm::ModelInstance m_instance;
    xgl::gs::Texture m_target;
    Matrix m_view = tpk::mt::kIdentityMatrix;
    Matrix m_projection = tpk::mt::kIdentityMatrix;
};

TEST_F(ModelCameraGlTest, TheBoxAppearsWhereTheCameraProjectsItAndFollowsWorldAndCamera) {
    struct Case {
        const char* name;
        Vector eye;
        Vector position;
    };
    const Case kCases[] = {
        {"centred", {0, 0, 6, 1}, {0, 0, 0, 1}},
        {"box moved right and up", {0, 0, 6, 1}, {1.5f, 1.0f, 0, 1}},
        {"camera moved right: the box goes left", {1.5f, 0, 6, 1}, {0, 0, 0, 1}},
        {"camera farther: the box shrinks", {0, 0, 12, 1}, {0, 0, 0, 1}},
    };
    int centredCount = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> picture = Draw(c.eye, c.position);
        int x = 0, y = 0;
        Project(c.position, x, y);
        EXPECT_TRUE(Red(picture, x, y)) << "at " << x << "," << y;
        // The opposite corner region of the picture stays clear.
        const int ox = x < static_cast<int>(kSize) / 2 ? static_cast<int>(kSize) - 3 : 2;
        const int oy = y < static_cast<int>(kSize) / 2 ? static_cast<int>(kSize) - 3 : 2;
        EXPECT_FALSE(Red(picture, ox, oy));
        const int count = RedCount(picture);
        // A unit box 6 units away under a 0.8 rad field of view covers about
        // 100 pixels of 64 x 64.
        EXPECT_GT(count, 20);
        if (centredCount == 0) {
            centredCount = count;
        } else if (c.eye.z > 10.0f) {
            EXPECT_LT(count, centredCount / 2);
        }
    }
}

}  // namespace model_camera_gl_test
