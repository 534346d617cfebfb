// The model library's links to the rest of the program on the null backend:
// materials made against the render system's shared blocks once the
// library is linked to it, and the program's quit flag cutting an archive
// pass short.
#include <atomic>

#include "graphics/deferred/DeferredRenderSystem.h"
#include "tests/graphics/model/ModelTestSupport.h"
#include "tools/datakit/mdb/MdbWriter.h"

namespace model_renderer_link_test {

using modeltest::ModelFixture;
using xgl::ren::DeferredRenderSystem;

class ModelRendererLinkTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        WriteTemplate("LIT", datakit::WriteLitModelEffect());
    }
    void TearDown() override {
        tpm::res::ResourceArchive::SetQuitFlag(nullptr);
        tpm::UseRenderSystem({});
        DeferredRenderSystem::Release();
        ModelFixture::TearDown();
    }
    // The material's buffer of a named block, null when it has none.
    static const xgl::gs::ConstantBuffer* BlockOf(const xgl::ren::Material& material, const char* name) {
        const int64_t index = material.Program()->FindConstantBuffer(name);
        return index < 0 ? nullptr : material.GetResource()->constantBuffers[static_cast<size_t>(index)];
    }
};

TEST_F(ModelRendererLinkTest, LinkedModelsDrawWithTheRenderSystemsCameraAndTransformBlocks) {
    const float red[4] = {1, 0, 0, 1};
    const std::vector<uint8_t> bytes = datakit::WriteMdb(datakit::BoxModelSpec(1, 1, 1, red));
    {
        // Unlinked, a material carries its own copies of both blocks (and
        // the program made so is dropped with it).
        auto unlinked = Load(bytes);
        ASSERT_TRUE(unlinked);
        const xgl::ren::Material& own = *unlinked->materials.materials[0].material;
        EXPECT_NE(BlockOf(own, "xgl_system"), nullptr);
        EXPECT_NE(BlockOf(own, "xgl_transform"), nullptr);
    }

    ASSERT_TRUE(DeferredRenderSystem::Utility::Create());
    tpm::UseRenderSystem(DeferredRenderSystem::Handle());
    auto linked = Load(bytes);
    ASSERT_TRUE(linked);
    const xgl::ren::Material& shared = *linked->materials.materials[0].material;
    // The camera is the render system's block; the world matrix stays what
    // the model's draw binds at slot 1.
    const DeferredRenderSystem::Resource& system = *DeferredRenderSystem::Get();
    EXPECT_EQ(BlockOf(shared, "xgl_system"), system.share.ConstantBufferAt(system.systemBlockIndex));
    EXPECT_EQ(BlockOf(shared, "xgl_transform"), nullptr);
    EXPECT_EQ(tpm::GetRenderSystemResource()->system.Get(), &system);
}

TEST_F(ModelRendererLinkTest, AnArchivePassEndsWhenTheQuitFlagIsSet) {
    const std::vector<uint8_t> archive =
        datakit::WriteModelArchive({{u"Body.mdb", u"Model", datakit::WriteMdb(modeltest::OneMeshModel())}});
    ASSERT_TRUE(m_dir.Write("Q.RAB", std::string(archive.begin(), archive.end())));
    std::atomic<bool> quit{true};
    tpm::res::ResourceArchive::SetQuitFlag(&quit);
    tpm::res::ResourceArchive stopped;
    EXPECT_FALSE(stopped.Open(u"app:/q.rab"));
    quit.store(false);
    tpm::res::ResourceArchive read;
    ASSERT_TRUE(read.Open(u"app:/q.rab"));
    EXPECT_NE(read.FindResource(u"Model", u"body.mdb"), nullptr);
}

}  // namespace model_renderer_link_test
