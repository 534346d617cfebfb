#include "graphics/model/ModelInstance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/graphics/model/ModelTestSupport.h"

namespace {

using modeltest::ModelFixture;
using tpk::mt::Matrix;

Matrix Translation(float x, float y, float z) {
    Matrix m = tpk::mt::kIdentityMatrix;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

void ExpectMatrix(const Matrix& a, const Matrix& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(a.m[r][c], b.m[r][c]) << r << "," << c;
}

class ModelInstanceTest : public ModelFixture {};

TEST_F(ModelInstanceTest, OneNodeModelIsUnchangedByUpdateAndLandsInThePalette) {
    datakit::MdbSpec spec = modeltest::OneMeshModel();
    spec.nodes[0].local[12] = 5.0f;  // the root's own local matrix is never applied
    auto model = Load(datakit::WriteMdb(spec));
    ASSERT_TRUE(model);
    tpm::ModelGpuData data;
    ASSERT_TRUE(data.InitializeNodes(model.Get()));
    const Matrix world = Translation(1, 2, 3);
    data.nodes[0].world = world;
    data.UpdateWorldMatrices(0);
    ExpectMatrix(data.nodes[0].world, world);
    data.CopyWorldMatricesToPalette();
    ExpectMatrix(data.palette[0], world);
    // Written every step: one cache line, not two.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data.palette.data()) % 64, 0u);
}

TEST_F(ModelInstanceTest, ChildrenFollowTheirParentsAndAnOwnerWrittenMatrix) {
    // 0 root, 1 arm (child of 0), 2 hand (child of 1), 3 leg (child of 0).
    datakit::MdbSpec spec = modeltest::OneMeshModel();
    spec.nodes.resize(4);
    spec.nodes[1].parent = 0;
    spec.nodes[2].parent = 1;
    spec.nodes[3].parent = 0;
    for (int i = 1; i < 4; ++i) spec.nodes[i].local[12] = 1.0f;  // one unit along x each
    datakit::LinkMdbNodes(spec.nodes);
    auto model = Load(datakit::WriteMdb(spec));
    ASSERT_TRUE(model);
    tpm::ModelGpuData data;
    data.InitializeNodes(model.Get());
    data.SetWorldMatrix(Translation(10, 0, 0));
    EXPECT_FLOAT_EQ(data.nodes[1].world.m[3][0], 11.0f);
    EXPECT_FLOAT_EQ(data.nodes[2].world.m[3][0], 12.0f);
    EXPECT_FLOAT_EQ(data.nodes[3].world.m[3][0], 11.0f);

    // The owner writes the arm itself: the hand follows that matrix, the
    // subtree update of the arm touches neither the root nor the leg.
    data.nodes[1].update = false;
    data.nodes[1].world = Translation(0, 50, 0);
    data.nodes[3].world = Translation(-1, -1, -1);
    data.UpdateWorldMatrices(1);
    EXPECT_FLOAT_EQ(data.nodes[2].world.m[3][0], 1.0f);
    EXPECT_FLOAT_EQ(data.nodes[2].world.m[3][1], 50.0f);
    EXPECT_FLOAT_EQ(data.nodes[3].world.m[3][0], -1.0f);
}

TEST_F(ModelInstanceTest, BoundsFromBoxFlaggedNodesTheBoundNodeOrTheTinyDefault) {
    // No meshes: the tiny cube, then half extents and centre 0.00005.
    datakit::MdbSpec empty;
    auto noMesh = Load(datakit::WriteMdb(empty));
    ASSERT_TRUE(noMesh);
    tpm::ModelGpuData a;
    a.InitializeNodes(noMesh.Get());
    EXPECT_FLOAT_EQ(a.box.m[0][0], 0.0001f);
    a.UpdateBounds();
    EXPECT_FLOAT_EQ(a.box.m[1][1], 0.00005f);
    EXPECT_FLOAT_EQ(a.box.m[3][2], 0.00005f);

    // Two meshes (no bound node): the box spans both flagged nodes.
    datakit::MdbSpec two = modeltest::OneMeshModel();
    two.meshes.push_back(two.meshes[0]);
    two.nodes.resize(2);
    two.nodes[1].parent = 0;
    two.nodes[1].local[12] = 4.0f;
    for (auto& n : two.nodes) {
        n.boxFlag = 1;
        n.halfExtents[0] = n.halfExtents[1] = n.halfExtents[2] = 1.0f;
    }
    datakit::LinkMdbNodes(two.nodes);
    auto model = Load(datakit::WriteMdb(two));
    ASSERT_TRUE(model);
    EXPECT_FALSE(model->boundNodeMode);
    tpm::ModelGpuData b;
    b.InitializeNodes(model.Get());
    b.UpdateBounds();
    EXPECT_FLOAT_EQ(b.box.m[0][0], 3.0f);  // x from -1 to 5
    EXPECT_FLOAT_EQ(b.box.m[3][0], 2.0f);
    EXPECT_FLOAT_EQ(b.box.m[1][1], 1.0f);

    // Turned a quarter about z and moved: each axis's extent takes the half
    // extent of the node axis that now lies along it.
    for (auto& n : two.nodes) {
        n.halfExtents[0] = 2.0f;
        n.halfExtents[1] = 1.0f;
        n.halfExtents[2] = 0.5f;
    }
    auto turnedModel = Load(datakit::WriteMdb(two));
    ASSERT_TRUE(turnedModel);
    tpm::ModelGpuData t;
    t.InitializeNodes(turnedModel.Get());
    Matrix turned = Translation(10, 0, 0);
    turned.m[0][0] = 0.0f;
    turned.m[0][1] = 1.0f;
    turned.m[1][0] = -1.0f;
    turned.m[1][1] = 0.0f;
    t.SetWorldMatrix(turned);
    t.UpdateBounds();
    EXPECT_FLOAT_EQ(t.box.m[0][0], 1.0f);  // x from 9 to 11
    EXPECT_FLOAT_EQ(t.box.m[3][0], 10.0f);
    EXPECT_FLOAT_EQ(t.box.m[1][1], 4.0f);  // y from -2 to 6 (the second node at y 4)
    EXPECT_FLOAT_EQ(t.box.m[3][1], 2.0f);
    EXPECT_FLOAT_EQ(t.box.m[2][2], 0.5f);
    EXPECT_FLOAT_EQ(t.box.m[3][2], 0.0f);
    EXPECT_FLOAT_EQ(t.box.m[3][3], 1.0f);

    // No flagged node: the box turns inside out.
    for (auto& n : two.nodes) n.boxFlag = 0;
    auto unflagged = Load(datakit::WriteMdb(two));
    tpm::ModelGpuData c;
    c.InitializeNodes(unflagged.Get());
    c.UpdateBounds();
    EXPECT_LT(c.box.m[0][0], 0.0f);

    // One unskinned mesh: the box follows the mesh node's box.
    datakit::MdbSpec one = modeltest::OneMeshModel();
    one.nodes[0].halfExtents[0] = 2.0f;
    one.nodes[0].centre[1] = 1.0f;
    auto single = Load(datakit::WriteMdb(one));
    tpm::ModelGpuData d;
    d.InitializeNodes(single.Get());
    d.SetWorldMatrix(Translation(0, 0, 7));
    d.UpdateBounds();
    EXPECT_FLOAT_EQ(d.box.m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(d.box.m[3][1], 1.0f);
    EXPECT_FLOAT_EQ(d.box.m[3][2], 7.0f);
}

TEST_F(ModelInstanceTest, OneNodeBoundsAreThoseOfAnInstancePlacedThere) {
    // One mesh (the box follows the bound node) and two meshes on the one
    // node (the box spans the flagged nodes), each at placements turned,
    // moved and scaled.
    datakit::MdbSpec oneMesh = modeltest::OneMeshModel();
    oneMesh.nodes[0].halfExtents[0] = 2.0f;
    oneMesh.nodes[0].halfExtents[1] = 0.5f;
    oneMesh.nodes[0].halfExtents[2] = 1.0f;
    oneMesh.nodes[0].centre[1] = 1.0f;
    datakit::MdbSpec twoMeshes = oneMesh;
    twoMeshes.meshes.push_back(twoMeshes.meshes[0]);
    twoMeshes.nodes[0].boxFlag = 1;
    Matrix turned = Translation(10, -2, 3);
    turned.m[0][0] = 0.6f;
    turned.m[0][2] = -0.8f;
    turned.m[2][0] = 0.8f;
    turned.m[2][2] = 0.6f;
    Matrix scaled = Translation(0, 0, -7);
    scaled.m[0][0] = 2.0f;
    scaled.m[1][1] = 0.5f;
    scaled.m[0][1] = 0.25f;
    for (const datakit::MdbSpec& spec : {oneMesh, twoMeshes}) {
        auto model = Load(datakit::WriteMdb(spec));
        ASSERT_TRUE(model);
        EXPECT_EQ(model->boundNodeMode, spec.meshes.size() == 1);
        for (const Matrix& world : {Translation(1, 2, 3), turned, scaled}) {
            tpm::ModelGpuData placed;
            placed.InitializeNodes(model.Get());
            placed.SetWorldMatrix(world);
            placed.UpdateBounds();
            Matrix bounds;
            ASSERT_TRUE(tpm::ModelGpuData::BoundsOfOneNode(model.Get(), world, bounds));
            ExpectMatrix(bounds, placed.box);
        }
    }
    // Any other model is placed node by node.
    datakit::MdbSpec two = modeltest::OneMeshModel();
    two.nodes.resize(2);
    two.nodes[1].parent = 0;
    datakit::LinkMdbNodes(two.nodes);
    auto twoNodes = Load(datakit::WriteMdb(two));
    ASSERT_TRUE(twoNodes);
    Matrix bounds = Translation(9, 9, 9);
    EXPECT_FALSE(tpm::ModelGpuData::BoundsOfOneNode(twoNodes.Get(), tpk::mt::kIdentityMatrix, bounds));
    EXPECT_FALSE(tpm::ModelGpuData::BoundsOfOneNode(nullptr, tpk::mt::kIdentityMatrix, bounds));
    ExpectMatrix(bounds, Translation(9, 9, 9));
}

TEST_F(ModelInstanceTest, BoundsFollowTheRootWhicheverWriterMovedIt) {
    // A vehicle's or a remote copy's owner writes node 0's world matrix and
    // recomputes from there: the next bounds update must see the move, also
    // after the bounds were brought up to date at the old place.
    datakit::MdbSpec oneNode = modeltest::OneMeshModel();
    oneNode.nodes[0].halfExtents[0] = oneNode.nodes[0].halfExtents[1] = oneNode.nodes[0].halfExtents[2] = 1.0f;
    datakit::MdbSpec twoNodes = oneNode;
    twoNodes.meshes.push_back(twoNodes.meshes[0]);
    twoNodes.nodes.resize(2);
    twoNodes.nodes[1].parent = 0;
    for (auto& n : twoNodes.nodes) n.boxFlag = 1;
    datakit::LinkMdbNodes(twoNodes.nodes);
    using Writer = void (*)(tpm::ModelGpuData&, const Matrix&);
    struct Case {
        const char* name;
        Writer write;
    };
    const Case kWriters[] = {
        {"SetWorldMatrix", [](tpm::ModelGpuData& d, const Matrix& w) { d.SetWorldMatrix(w); }},
        {"root written, then UpdateWorldMatrices(0)",
         [](tpm::ModelGpuData& d, const Matrix& w) {
             d.nodes[0].world = w;
             d.UpdateWorldMatrices(0);
         }},
    };
    for (const datakit::MdbSpec* spec : {&oneNode, &twoNodes}) {
        auto model = Load(datakit::WriteMdb(*spec));
        ASSERT_TRUE(model);
        for (const Case& c : kWriters) {
            SCOPED_TRACE(std::string(c.name) + (spec == &oneNode ? ", one node" : ", two nodes"));
            tpm::ModelGpuData data;
            data.InitializeNodes(model.Get());
            data.UpdateBounds();
            EXPECT_NEAR(data.box.m[3][0], 0.0f, 1e-4f);
            for (const float x : {37.0f, -120.0f}) {
                c.write(data, Translation(x, 2, 0));
                data.UpdateBounds();
                EXPECT_NEAR(data.box.m[3][0], x, 1e-4f);
                EXPECT_NEAR(data.box.m[3][1], 2.0f, 1e-4f);
            }
        }
    }
}

TEST_F(ModelInstanceTest, ListsSortByDrawOrderThenMaterialAndSharingSharesNativeMaterials) {
    datakit::MdbSpec spec = modeltest::OneMeshModel();
    spec.names = {u"Root", u"A", u"B", u"C"};
    spec.materials.resize(3);
    const int8_t orders[3] = {5, -2, 5};
    for (int i = 0; i < 3; ++i) {
        spec.materials[i].name = i + 1;
        spec.materials[i].templateName = u"lit";
        spec.materials[i].drawOrder = orders[i];
        spec.materials[i].params = {{{0.5f, 0.5f, 0.5f, 1}, "color", 3}};
    }
    spec.materials[2].blendMode = 2;
    spec.meshes[0].subMeshes.resize(4);
    const int32_t uses[4] = {2, 0, 1, 0};
    for (int i = 0; i < 4; ++i) spec.meshes[0].subMeshes[i].material = uses[i];
    auto model = Load(datakit::WriteMdb(spec));
    ASSERT_TRUE(model);
    tpm::ModelGpuData data;
    data.InitializeNodes(model.Get());
    tpm::res::ResourceArchive none;
    tpm::ModelInstance first, second;
    ASSERT_TRUE(first.Setup(none, model.Get(), &data, nullptr));
    ASSERT_EQ(first.opaque.size(), 3u);
    ASSERT_EQ(first.translucent.size(), 1u);
    EXPECT_EQ(first.opaque[0]->item->subMesh->materialIndex, 1);
    EXPECT_EQ(first.opaque[1]->item->subMesh->materialIndex, 0);
    EXPECT_EQ(first.opaque[2]->item->subMesh->materialIndex, 0);

    // Initial parameter values reach the instance's own copy only.
    tpm::InstanceMaterial* a = first.FindMaterial(u"A");
    ASSERT_NE(a, nullptr);
    float color[4] = {};
    a->material->GetParameter(a->material->FindParameter("color"), color, 16);
    EXPECT_EQ(color[0], 0.5f);
    EXPECT_NE(a->material.Get(), model->materials.materials[0].material.Get());
    EXPECT_EQ(first.FindMaterial(u"a"), nullptr);

    ASSERT_TRUE(second.Setup(none, model.Get(), &data, &first));
    const float red[4] = {1, 0, 0, 1};
    a->material->SetParameter(a->material->FindParameter("color"), red, 16);
    tpm::InstanceMaterial* b = second.FindMaterial(u"A");
    b->material->GetParameter(b->material->FindParameter("color"), color, 16);
    EXPECT_EQ(color[1], 0.0f);
}

}  // namespace
