/*
 * Builds small model files in memory with the datakit writers, loads them through
 * ModelFixture::Load and checks the resource that comes out, or the trace left when nothing does.
 * The tests start from a spec, change the fields they are about, turn it into bytes and load
 * those, so a failure points at the changed field. Load gives null on failure, which is why its
 * result is asserted before any member is read. Template names resolve against the effect files
 * that the fixture's SetUp writes, so a new spec must use one of those names unless it wants the
 * fallback. A TraceCapture has to exist before the load whose messages it should hold.
 */
#include "graphics/model/ModelResource.h"

#include <gtest/gtest.h>

#include "graphics/device/SamplerState.h"
#include "tests/graphics/model/ModelTestSupport.h"
#include "tools/datakit/dds/DdsWriter.h"

namespace {

namespace gpu = pal::gpu;
using modeltest::ModelFixture;
using tpm::res::ModelResource;

class ModelResourceTest : public ModelFixture {};

TEST_F(ModelResourceTest, ModelWithoutMaterialRecordsGetsOneDefaultAtIndexZero) {
    datakit::MdbSpec spec;
    spec.meshes.push_back(datakit::MdbMeshSpec{});  // sub-mesh material -1
    auto model = Load(datakit::WriteMdb(spec));
    ASSERT_TRUE(model);
    ASSERT_EQ(model->materials.materials.size(), 1u);
    // The list was empty, so the default material takes index 0, and the sub-mesh's -1 is
    // rewritten to that index during the load.
    EXPECT_EQ(model->materials.defaultIndex, 0);
    const tpm::res::ModelMaterial& m = model->materials.materials[0];
    EXPECT_TRUE(m.fallback);
    EXPECT_EQ(m.name, nullptr);
    ASSERT_TRUE(m.material->IsCreated());
    EXPECT_GE(m.material->FindTechnique("Forward"), 0);
    EXPECT_EQ(model->meshes[0].subMeshes[0].material, 0);
}

TEST_F(ModelResourceTest, SubMeshMaterialIndexOutsideTheListUsesTheDefaultMaterial) {
    struct Case {
        const char* name;
        int32_t index;
    };
    // The model brings one material, so 0 is the only valid index; 7 lies above the range, -5 and
    // -1 below it, and all three must end the same way.
    const Case kCases[] = {{"past the end", 7}, {"negative other than -1", -5}, {"-1", -1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        datakit::MdbSpec spec = modeltest::OneMeshModel();
        spec.meshes[0].subMeshes[0].material = c.index;
        auto model = Load(datakit::WriteMdb(spec));
        ASSERT_TRUE(model);
        // Material 0 loaded its template, so a default one was added for the sub-mesh.
        ASSERT_EQ(model->materials.materials.size(), 2u);
        // The default is appended behind the loaded material instead of replacing it: material 0
        // keeps its index, and the sub-mesh is redirected to 1.
        EXPECT_EQ(model->materials.defaultIndex, 1);
        EXPECT_EQ(model->meshes[0].subMeshes[0].material, 1);
        EXPECT_TRUE(model->materials.materials[1].fallback);
    }
}

TEST_F(ModelResourceTest, TemplatesOfOneCharacterOrMissingFallBackToTheDefault) {
    struct Case {
        const char* name;
        std::u16string templateName;
        bool fallback;
        size_t params;
    };
    // The two fallbacks differ. A one-character name takes the default material without the
    // failure trace and keeps the record's parameter, while a missing file traces the failure and
    // ends with no parameters.
    const Case kCases[] = {{"loaded", u"lit", false, 1},
                           {"one character", u"x", true, 1},
                           {"missing file", u"nothere", true, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        datakit::MdbSpec spec = modeltest::OneMeshModel();
        spec.materials[0].templateName = c.templateName;
        spec.materials[0].params.push_back({{0.5f, 0.25f, 0, 1}, "color", 3});
        testsupport::TraceCapture trace;
        auto model = Load(datakit::WriteMdb(spec));
        ASSERT_TRUE(model);
        EXPECT_EQ(model->materials.materials[0].fallback, c.fallback);
        // A fallback sits in the record's own slot, so that slot, 0, becomes the default index and
        // nothing is appended. When the template loads and the sub-mesh's index is valid, no
        // default is needed and the index stays -1.
        EXPECT_EQ(model->materials.defaultIndex, c.fallback ? 0 : -1);
        EXPECT_EQ(model->materials.materials[0].params.size(), c.params);
        EXPECT_EQ(trace.Contains("マテリアルの読み込みに失敗"), c.templateName == u"nothere");
    }
}

TEST_F(ModelResourceTest, TextureReferencesBindArchiveTexturesWithDefaultOrOverriddenSamplers) {
    tpm::res::ResourceGroup textures;
    const std::vector<uint8_t> dds = datakit::WriteDds(datakit::DdsSpec{});
    tpm::res::ResourceGroup unused;
    // The loader is called directly here, so the test itself must store the result under the
    // upper-cased key. The model below asks for "skin.dds" and still has to find it.
    textures.entries[u"SKIN.DDS"] = tpm::res::TextureResource::Loader(
        &Dev(), nullptr, nullptr, u"app:/m.rab@SKIN.DDS", u"skin.dds", dds.data(), dds.size(), unused);
    ASSERT_TRUE(textures.entries[u"SKIN.DDS"]);

    struct Case {
        const char* name;
        datakit::MdbTextureRefSpec ref;
        bool bound;
        const char* trace;
        uint32_t filter;
        uint32_t address;
    };
    // A reference's id is looked up in the model's own texture table, and the name found there in
    // the group: 3 leads to "skin.dds" and on to the entry "SKIN.DDS". Id 9 is not in that table
    // and is traced, while -1 means no texture and stays silent.
    datakit::MdbTextureRefSpec plain;
    plain.id = 3;
    datakit::MdbTextureRefSpec overridden = plain;
    overridden.overrides = 0x03;
    overridden.filter = 0;
    overridden.addressU = overridden.addressV = 3;
    datakit::MdbTextureRefSpec none;
    none.id = -1;
    datakit::MdbTextureRefSpec unknown;
    unknown.id = 9;
    datakit::MdbTextureRefSpec noSlot = plain;
    // The sampler's name is the slot name plus "_sampler", so this reference looks for
    // "specular_sampler", which the lit effect lacks. Its id is valid; only the slot is at fault.
    noSlot.slot = "specular";
    const Case kCases[] = {
        {"defaults", plain, true, nullptr, 21, 1},
        {"filter and address overridden", overridden, true, nullptr, 0, 3},
        {"id -1 binds nothing silently", none, false, nullptr, 0, 0},
        {"unknown id", unknown, false, "指定IDのテクスチャが不明", 0, 0},
        {"slot missing from the shader", noSlot, false, "サンプラーのインデックス取得失敗specular_sampler", 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        datakit::MdbSpec spec = modeltest::OneMeshModel();
        spec.textures.push_back({3, u"skin.dds"});
        spec.materials[0].textures.push_back(c.ref);
        testsupport::TraceCapture trace;
        auto model = Load(datakit::WriteMdb(spec), &textures);
        ASSERT_TRUE(model);
        xgl::ren::Material& m = *model->materials.materials[0].material;
        const int64_t tex = m.FindTexture("diffuse");
        const int64_t smp = m.FindSampler("diffuse_sampler");
        ASSERT_GE(tex, 0);
        ASSERT_GE(smp, 0);
        const auto& texSlot = m.GetResource()->textures[tex]->slots[0];
        const auto& smpSlot = m.GetResource()->samplers[smp]->slots[0];
        // The diffuse slot is inspected in every case, including the one that names another slot:
        // a reference that cannot be resolved must leave it empty, yet the model still loads.
        EXPECT_EQ(static_cast<bool>(texSlot.Resource()), c.bound);
        if (c.bound) {
            ASSERT_NE(smpSlot.Native(), nullptr);
            gpu::SamplerDesc desc;
            smpSlot.Native()->GetDesc(&desc);
            EXPECT_EQ(static_cast<uint32_t>(desc.Filter), c.filter);
            EXPECT_EQ(static_cast<uint32_t>(desc.AddressU), c.address);
            // The override sets U and V only, so W keeps the default 1 even in the case where U
            // becomes 3.
            EXPECT_EQ(static_cast<uint32_t>(desc.AddressW), 1u);
            EXPECT_EQ(desc.MaxAnisotropy, 1u);
            // These bounds are the lowest and highest finite float, so the sampler does not limit
            // the mip level.
            EXPECT_EQ(desc.MinLOD, -3.4028235e38f);
            EXPECT_EQ(desc.MaxLOD, 3.4028235e38f);
        }
        if (c.trace) {
            EXPECT_TRUE(trace.Contains(c.trace));
        } else {
            // The failing cases' messages contain one of these two words, so finding neither shows
            // that the load said nothing about textures or samplers.
            EXPECT_FALSE(trace.Contains("テクスチャ"));
            EXPECT_FALSE(trace.Contains("サンプラー"));
        }
    }
}

TEST_F(ModelResourceTest, NodeNamesFirstWinsAndOutOfRangeNamesAreNone) {
    datakit::MdbSpec spec = modeltest::OneMeshModel();
    spec.names = {u"Top", u"Body"};
    spec.nodes.resize(4);
    spec.nodes[1].parent = 0;
    spec.nodes[1].name = 0;  // "Top" again
    spec.nodes[2].parent = 0;
    spec.nodes[2].name = 5;  // outside the table
    spec.nodes[3].parent = 2;
    spec.nodes[3].name = -1;
    spec.nodes[0].name = 0;
    // Child and sibling links follow from the parents, so linking comes after the last parent is
    // set. Here node 0 has the children 1 and 2, and node 2 has the child 3.
    datakit::LinkMdbNodes(spec.nodes);
    auto model = Load(datakit::WriteMdb(spec));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->FindNodeIndex(u"Top"), 0);
    // Node names are matched with their case, unlike the entry names of an archive.
    EXPECT_EQ(model->FindNodeIndex(u"top"), -1);
    EXPECT_EQ(model->nodes[2].name, nullptr);
    // Only names that a node uses are indexed: "Top" counts once although nodes 0 and 1 both carry
    // it, and "Body" is in the file's table but on no node.
    EXPECT_EQ(model->nodeNames.size(), 1u);
    EXPECT_EQ(model->nodes[0].child, 1);
    EXPECT_EQ(model->nodes[1].sibling, 2);
    EXPECT_EQ(model->nodes[2].child, 3);
}

TEST_F(ModelResourceTest, DamagedOrUnsupportedFilesAreRefusedWithATrace) {
    const std::vector<uint8_t> good = datakit::WriteMdb(modeltest::OneMeshModel());
    // Damages a copy of the good file behind the writer's back. Taking a fresh copy on each call
    // keeps the cases independent and leaves the original intact for the last check.
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + at, &value, 4);
        return b;
    };
    datakit::MdbSpec big = modeltest::OneMeshModel();
    big.endian = datakit::Endian::Big;
    datakit::MdbSpec many = modeltest::OneMeshModel();
    // One node over the limit of 1024. The others all hang below node 0, so the count is the only
    // thing wrong with the tree.
    many.nodes.resize(1025);
    for (size_t i = 1; i < many.nodes.size(); ++i) many.nodes[i].parent = 0;
    datakit::LinkMdbNodes(many.nodes);
    datakit::MdbSpec variant = modeltest::OneMeshModel();
    variant.meshes[0].subMeshes[0].variant = 9;
    datakit::MdbSpec badNode = modeltest::OneMeshModel();
    badNode.meshes[0].node = 4;
    datakit::MdbSpec farIndex = modeltest::OneMeshModel();
    // Three vertices allow the indices 0 to 2, so 3 is the first one out of range.
    farIndex.meshes[0].subMeshes[0].indices = {0, 1, 3};
    datakit::MdbSpec wideElement = modeltest::OneMeshModel();
    wideElement.meshes[0].subMeshes[0].elements[0].offset = 4;  // three floats from byte 4 of a 12-byte vertex
    datakit::MdbSpec noStride = modeltest::OneMeshModel();
    noStride.meshes[0].subMeshes[0].stride = 0;
    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    datakit::MdbSpec version = modeltest::OneMeshModel();
    version.version = 21;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* trace;
    };
    // The patched values sit at the edges of the checks: a table offset equal to the file size
    // leaves no room for even one record, 0x7FFFFFFF is still positive as a signed count, and
    // 0xFFFFFFFF reads as -1.
    const Case kCases[] = {
        {"other byte order", datakit::WriteMdb(big), "other byte order"},
        {"other version", datakit::WriteMdb(version), "not a model file"},
        {"shorter than a header", std::vector<uint8_t>(good.begin(), good.begin() + 20), "shorter than the header"},
        {"node table past the end", patched(20, static_cast<uint32_t>(good.size())), "node table"},
        {"huge mesh count", patched(24, 0x7FFFFFFF), "mesh table"},
        {"negative name count", patched(8, 0xFFFFFFFF), "name table"},
        {"1025 nodes", datakit::WriteMdb(many), "more than the 1024 bone matrices"},
        {"skinning variant 9", datakit::WriteMdb(variant), "skinning variant"},
        {"mesh on a missing node", datakit::WriteMdb(badNode), "names node"},
        {"truncated", truncated, "MDB0"},
        {"vertices without a stride", datakit::WriteMdb(noStride), "vertices of 0 bytes"},
        {"index past the vertices", datakit::WriteMdb(farIndex), "index 3 past the 3 vertices"},
        {"element past the vertex", datakit::WriteMdb(wideElement), "POSITION at 4 outside the 12-byte vertex"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        EXPECT_FALSE(Load(c.bytes));
        EXPECT_TRUE(trace.Contains(c.trace));
    }
    // The unchanged file must still load; otherwise the refusals above could come from the base
    // model and not from the damage.
    EXPECT_TRUE(Load(good));
}

TEST_F(ModelResourceTest, MissingTechniqueFailsTheModelAndSingleUnskinnedMeshSetsTheBoundNode) {
    datakit::MdbSpec spec = modeltest::OneMeshModel();
    spec.meshes[0].subMeshes[0].skinned = 1;
    spec.meshes[0].subMeshes[0].variant = 3;
    // The technique name is put together from the phase's base name and the variant, here
    // "Forward_Skinning3". A template that loads but lacks the technique fails the whole model,
    // whereas a missing template only falls back to the default material.
    spec.materials[0].templateName = u"fwd";  // no Forward_Skinning3, no Deferred_Skinning3
    testsupport::TraceCapture trace;
    EXPECT_FALSE(Load(datakit::WriteMdb(spec)));
    EXPECT_TRUE(trace.Contains("Forward_Skinning3"));

    auto model = Load(datakit::WriteMdb(modeltest::OneMeshModel()));
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->boundNodeMode);
    EXPECT_EQ(model->boundNode, 0);
    // A non-skinned sub-mesh builds slots 0, 7 and 14 only.
    const tpm::SubMeshBuffers& b = *model->meshes[0].subMeshes[0].buffers;
    // Going through the whole range also proves the negative side: every other slot keeps a
    // negative technique index and has no input layout.
    for (uint32_t slot = 0; slot < tpm::kTechniqueSlots; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(b.techniques[slot] >= 0, slot == 0 || slot == 7 || slot == 14);
        EXPECT_EQ(b.layouts[slot].Native() != nullptr, slot == 0 || slot == 7 || slot == 14);
    }
}

TEST_F(ModelResourceTest, BoxMeshesOnSeveralNodesLoadEachOnItsOwnNodeWithItsMaterial) {
    // A jointed figure: one box per node, the second with a material of its own.
    datakit::MdbSpec spec = modeltest::OneMeshModel();
    // The base model's own mesh has to go, or the boxes would not be meshes 0 and 1 and the index
    // arithmetic in the loop below would be off.
    spec.meshes.clear();
    spec.nodes.resize(3);
    spec.nodes[1].parent = 0;
    spec.nodes[2].parent = 1;
    datakit::LinkMdbNodes(spec.nodes);
    spec.materials.push_back(spec.materials[0]);
    const float half[3] = {0.1f, 0.2f, 0.1f}, centre[3] = {0.0f, -0.2f, 0.0f};
    spec.meshes.push_back(datakit::BoxMeshSpec(1, half, centre, 0));
    spec.meshes.push_back(datakit::BoxMeshSpec(2, half, centre, 1));
    auto model = Load(datakit::WriteMdb(spec));
    ASSERT_TRUE(model);
    EXPECT_FALSE(model->boundNodeMode) << "each mesh follows its own node";
    ASSERT_EQ(model->meshes.size(), 2u);
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const tpm::Mesh& mesh = model->meshes[static_cast<size_t>(i)];
        EXPECT_EQ(mesh.node, i + 1);
        ASSERT_EQ(mesh.subMeshes.size(), 1u);
        EXPECT_EQ(mesh.subMeshes[0].material, i);
        // A box has 6 faces with 4 corners of their own, 24 vertices, and 2 triangles per face, 6
        // * 2 * 3 = 36 indices.
        EXPECT_EQ(mesh.subMeshes[0].vertexCount, 24);
        EXPECT_EQ(mesh.subMeshes[0].indexCount, 36);
        EXPECT_EQ(mesh.subMeshes[0].stride, 24);
    }
}

}  // namespace
