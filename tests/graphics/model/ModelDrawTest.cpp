/*
 * Checks what a model instance sends to the device in render phases 0 to 3, by reading the
 * device's call log, the context's state and the bytes of the bone buffer. A test shapes a spec,
 * Build turns it into a loaded model with node data and an instance, and Draw runs one phase on a
 * fresh log, so the checks that follow see that draw alone. Changes to the instance or its palette
 * belong between Build and Draw.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/model/ModelInstance.h"
#include "graphics/model/ModelLibrary.h"
#include "tests/graphics/model/ModelTestSupport.h"

namespace {

using modeltest::ModelFixture;

// One instance of a model loaded from a spec, ready to draw.
class ModelDrawTest : public ModelFixture {
protected:
    // Returns false when the model fails to load or the instance refuses it, so callers assert on
    // it before they draw. A test may call it once per case: the model, node data and instance are
    // members and are set up anew each time.
    bool Build(const datakit::MdbSpec& spec) {
        m_model = Load(datakit::WriteMdb(spec));
        if (!m_model) return false;
        m_data.InitializeNodes(m_model.Get());
        // The palette is filled here and not in Draw, so a test can overwrite palette entries
        // after Build and have them reach the bone buffer.
        m_data.CopyWorldMatricesToPalette();
        return m_instance.Setup(m_archive, m_model.Get(), &m_data, nullptr);
    }
    // Shaders bound by an earlier draw would not be bound (and logged) again.
    void Draw(int32_t phase, bool preferForward = false) {
        m_context.Unbind(xgl::gs::Context::kUnbindShaders);
        Null().ClearCallLog();
        m_context.ownerTag = xgl::gs::Context::kNoOwner;
        m_instance.Draw(m_context, phase, m_data, preferForward);
    }
    // The instance's own material, which differs from the model's, is the one whose shaders a draw
    // binds, so Bound has to be asked about this one.
    const xgl::ren::Material& Native(size_t i) { return *m_instance.materials[i].material; }
    void TearDown() override {
        // Fixture members are destroyed after TearDown, so the instance gives up the model and its
        // materials here, before the model reference is dropped and the base fixture is torn down.
        m_instance.Setup(m_archive, nullptr, nullptr, nullptr);
        m_model.Reset();
        ModelFixture::TearDown();
    }

    tpk::ut::SmartPtr<tpm::res::ModelResource> m_model;
    tpm::ModelGpuData m_data;
    tpm::res::ResourceArchive m_archive;
    tpm::ModelInstance m_instance;
};

TEST_F(ModelDrawTest, PhasesPickTechniquesByTranslucencyPreferenceAndShaderContents) {
    struct Case {
        const char* name;
        const char16_t* templateName;
        uint8_t blend;
        int32_t phase;
        bool preferForward;
        const char* technique;
    };
    // Phase 1 takes "Deferred" if the effect has it and falls back to "Forward" for "fwd";
    // preferForward turns that choice round. A material with blend mode 2 gets "Forward" even
    // though "lit" has a deferred technique. Phases 0 and 3 share "ZPass".
    const Case kCases[] = {
        {"opaque, deferred present", u"lit", 0, 1, false, "Deferred"},
        {"opaque, no deferred", u"fwd", 0, 1, false, "Forward"},
        {"opaque, forward preferred", u"lit", 0, 1, true, "Forward"},
        {"translucent never deferred", u"lit", 2, 2, false, "Forward"},
        {"depth phase", u"lit", 0, 0, false, "ZPass"},
        {"shadow phase", u"lit", 0, 3, false, "ZPass"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        datakit::MdbSpec spec = modeltest::OneMeshModel();
        spec.materials[0].templateName = c.templateName;
        spec.materials[0].blendMode = c.blend;
        ASSERT_TRUE(Build(spec));
        Draw(c.phase, c.preferForward);
        EXPECT_TRUE(Bound(Native(0), c.technique));
        EXPECT_EQ(Calls("DrawIndexed(3,0,0)").size(), 1u);
        // Phase 2 tests against depth but leaves it unwritten, so the mask is 0 there and 1 in the
        // other phases, while the depth test stays on throughout.
        EXPECT_EQ(m_context.State().depthStencil.DepthWriteMask, c.phase == 2 ? 0u : 1u);
        EXPECT_EQ(m_context.State().depthStencil.DepthEnable, 1u);
    }
}

// The one-mesh model with a chain of three nodes and its sub-mesh skinned.
datakit::MdbSpec SkinnedChainModel() {
    datakit::MdbSpec spec = modeltest::OneMeshModel();
    spec.nodes.resize(3);
    // Node 2 hangs from node 1 and node 1 from node 0. The parents are filled in before the nodes
    // are linked.
    spec.nodes[1].parent = 0;
    spec.nodes[2].parent = 1;
    datakit::LinkMdbNodes(spec.nodes);
    spec.meshes[0].subMeshes[0].skinned = 1;
    return spec;
}

TEST_F(ModelDrawTest, SkinnedSubMeshesDrawTheirVariantAndUploadBones) {
    datakit::MdbSpec spec = SkinnedChainModel();
    // The variant number becomes the technique's suffix: 2 selects "ZPass_Skinning2" and
    // "Deferred_Skinning2".
    spec.meshes[0].subMeshes[0].variant = 2;
    ASSERT_TRUE(Build(spec));
    for (int32_t phase : {0, 3}) {
        SCOPED_TRACE(phase);
        Draw(phase);
        EXPECT_TRUE(Bound(Native(0), "ZPass_Skinning2"));
        EXPECT_FALSE(Bound(Native(0), "ZPass"));
    }
    Draw(1);
    EXPECT_TRUE(Bound(Native(0), "Deferred_Skinning2"));
    // The log names a buffer by its pointer, so this text picks out the uploads to the bone
    // buffer. Draw emptied the log, so a count of one means one upload for the whole draw.
    const std::string bones = Ptr(m_data.bones.Current()->buffer.Get());
    EXPECT_EQ(Calls("UpdateSubresource(" + bones).size(), 1u);
}

// Each node's bone matrix is its inverse bind matrix times its palette
// matrix (row vectors: the bind pose is undone first), uploaded as the
// three columns of that product: rotation in xyz, translation in w.
TEST_F(ModelDrawTest, BoneMatricesAreInverseBindTimesPaletteAsThreeColumns) {
    datakit::MdbSpec spec = SkinnedChainModel();
    spec.nodes[1].inverseBind[12] = -1.0f;  // undo a bind pose at x = 1
    ASSERT_TRUE(Build(spec));
    // A quarter turn about z, then 5 up: x goes to y.
    m_data.palette[1] = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 5, 0, 1}}};
    m_data.palette[2] = {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {7, 8, 9, 1}}};
    Draw(1);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Null().ReadContents(m_data.bones.Current()->buffer.Get(), 0, &bytes));
    ASSERT_GE(bytes.size(), 3u * 48u);
    // Node 0 stays identity. For node 1 the origin goes to x = -1 by the inverse bind, to y = -1
    // by the quarter turn and to y = 4 by the move of 5, hence the 4 in the second row's w. Node 2
    // has no bind offset, so its 7, 8, 9 land in w unchanged.
    const float kRows[3][3][4] = {
        {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
        {{0, -1, 0, 0}, {1, 0, 0, 4}, {0, 0, 1, 0}},
        {{2, 0, 0, 7}, {0, 3, 0, 8}, {0, 0, 4, 9}},
    };
    for (int node = 0; node < 3; ++node) {
        SCOPED_TRACE(node);
        float rows[3][4];
        // One node takes 3 x 4 floats, 48 bytes, so node 2 starts at byte 96.
        std::memcpy(rows, bytes.data() + node * sizeof(rows), sizeof(rows));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(rows[r][c], kRows[node][r][c]) << "row " << r << " column " << c;
    }
}

TEST_F(ModelDrawTest, ShadowPhaseNeedsTheInstanceFlagAndMaterialBitAndHiddenGroupsAreSkipped) {
    struct Case {
        const char* name;
        uint8_t materialFlags;
        bool shadow;
        bool hidden;
        int32_t phase;
        size_t draws;
    };
    // The shadow phase needs both the instance flag and material bit 0; the last case shows that
    // phase 1 draws without that bit. The hidden case has every other condition met, so the zero
    // comes from the group.
    const Case kCases[] = {
        {"shadow drawn", 1, true, false, 3, 1},
        {"material without bit 0", 0, true, false, 3, 0},
        {"instance shadow flag off", 1, false, false, 3, 0},
        {"hidden group", 1, true, true, 1, 0},
        {"visible group", 0, true, false, 1, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        datakit::MdbSpec spec = modeltest::OneMeshModel();
        spec.materials[0].flags = c.materialFlags;
        ASSERT_TRUE(Build(spec));
        m_instance.shadow = c.shadow;
        m_instance.meshGroups[0].hidden = c.hidden;
        Draw(c.phase);
        // The open bracket keeps "DrawIndexedInstanced(" calls out of the count.
        EXPECT_EQ(Calls("DrawIndexed(").size(), c.draws);
    }
}

TEST_F(ModelDrawTest, KeepDepthFlagLeavesTheCallersDepthSettings) {
    ASSERT_TRUE(Build(modeltest::OneMeshModel()));
    // Both values are the opposite of what phase 2 sets by itself (test on, write off), so a
    // change to either one shows.
    m_context.State().depthStencil.DepthEnable = 0;
    m_context.State().depthStencil.DepthWriteMask = 1;
    tpm::SetModelRenderFlags(tpm::kModelRenderKeepDepth);
    Draw(2);
    EXPECT_EQ(m_context.State().depthStencil.DepthEnable, 0u);
    EXPECT_EQ(m_context.State().depthStencil.DepthWriteMask, 1u);
    tpm::ResetModelRenderFlags();
    // The flags are read once the device is idle, so the check does not depend on whether the
    // reset takes effect at once.
    Dev().WaitIdle();
    EXPECT_EQ(tpm::GetModelRenderFlags(), 0u);
}

TEST_F(ModelDrawTest, InstancedMeshGroupsIssueOneInstancedDrawPerPass) {
    datakit::MdbSpec spec = modeltest::OneMeshModel();
    spec.materials[0].templateName = u"inst";
    ASSERT_TRUE(Build(spec));
    const tpm::Mesh& mesh = m_model->meshes[0];
    EXPECT_EQ(mesh.instanceStride, 64);
    ASSERT_TRUE(mesh.subMeshes[0].instancingReady);
    for (int32_t phase : {0, 1}) {
        SCOPED_TRACE(phase);
        m_context.Unbind(xgl::gs::Context::kUnbindShaders);
        Null().ClearCallLog();
        m_context.ownerTag = xgl::gs::Context::kNoOwner;
        // The group is drawn directly, because this call takes the instance count. The steps of
        // the Draw helper are therefore repeated above it.
        m_instance.meshGroups[0].Draw(m_context, phase, 25);
        // Two passes give two calls for all 25 instances, not 50; each call carries the count.
        EXPECT_EQ(Calls("DrawIndexedInstanced(3,25,0,0,0)").size(), 2u);  // two passes
        EXPECT_TRUE(Calls("DrawIndexed(").empty());
        EXPECT_TRUE(Bound(Native(0), phase == 0 ? "ZPass_Instancing" : "Deferred_Instancing"));
    }
}

}  // namespace
