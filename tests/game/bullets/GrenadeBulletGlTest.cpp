// The grenade drawn by the OpenGL backend offscreen: two grenades of one
// weapon share its one model instance and each poses it at its own place
// and draws it (also once the weapon has let go of the instance); a
// grenade without a model keeps a box of its size at its position. Grenades
// a child emitter makes from its model archive each pose nodes of their own,
// which outlive the emitter.
#include <cmath>

#include "game/bullets/ChildBulletEmitter.h"
#include "game/bullets/GrenadeBullet01.h"
#include "graphics/model/ModelResource.h"
#include "tests/game/bullets/BulletGlRig.h"
#include "tests/game/bullets/SolidRig.h"

namespace grenade_bullet_gl_test {

using namespace bulletgl;

class GrenadeBulletGlTest : public BulletGlScene {
protected:
    void SetUp() override {
        BulletGlScene::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop by
        // itself before it touches the render system.
        if (IsSkipped()) return;
        tpm::UseRenderSystem(DeferredRenderSystem::Handle());
        const std::vector<uint8_t> lit = datakit::WriteLitModelEffect();
        ASSERT_TRUE(m_dir.Write("SHADER/DX11/LIT.TPO", std::string(lit.begin(), lit.end())));
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        // Half extents of 0.5 make a cube with sides of 1. The tests find the 0.5 again as the
        // scale of the culling box.
        const std::vector<uint8_t> archive = datakit::WriteModelArchive(
            {{u"Model", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(0.5f, 0.5f, 0.5f, white))}});
        ASSERT_TRUE(m_dir.Write("GRENADE.RAB", std::string(archive.begin(), archive.end())));
        // A readable archive with nothing in it, for the test of a missing model.
        const std::vector<uint8_t> bare = datakit::WriteModelArchive({});
        ASSERT_TRUE(m_dir.Write("BARE.RAB", std::string(bare.begin(), bare.end())));
    }
    void TearDown() override {
        // Undone before the base class tears the scene down, and only if SetUp got far enough to
        // choose a render system.
        if (!IsSkipped()) tpm::UseRenderSystem({});
        BulletGlScene::TearDown();
    }
    // The weapon's side: one instance over the archive's "Model".
    bool LoadWeaponModel() {
        if (!m_archive.Open(u"app:/grenade.rab")) return false;
        // The cast gives null both for a missing resource and for one of another type. The return
        // below tests it first, so neither the nodes nor the instance are set up from a null
        // model.
        auto* model = dynamic_cast<tpm::res::ModelResource*>(m_archive.FindResource(u"Model", nullptr));
        m_instance = tpk::ut::MakeShared<tpm::ModelInstance>();
        return model && m_weaponNodes.InitializeNodes(model) &&
               m_instance->Setup(m_archive, model, &m_weaponNodes, nullptr);
    }
    GrenadeBullet01* Place(const Vector& at, bool model) {
        BulletBase::InitParam param;
        param.m_speed = 0.0f;
        param.m_size = 2.0f;  // 1 once halved: the model's unit cube
        param.m_alive_time = 600;
        param.m_custom_parameter = m_node.Get();
        if (model) {
            // The plain pointer names the instance to draw, and the shared reference beside it
            // holds it: the grenades can still use it after the weapon has dropped its own
            // reference.
            param.m_model = m_instance.Get();
            param.m_model_ref = m_instance;
        }
        return Fire<GrenadeBullet01>(u"GrenadeBullet01", param, at, {0.0f, 0.0f, 1.0f, 0.0f});
    }

    bullettest::ParamNode m_node{datakit::TpoNode::Array({datakit::TpoNode::Int(1), datakit::TpoNode::Int(0),
                                                          datakit::TpoNode::Int(0), datakit::TpoNode::Float(0.5f)})};
    // Members are destroyed in reverse order, so the fixture's reference to the instance goes
    // first, then the nodes, then the archive, the two things it was set up over.
    tpm::res::ResourceArchive m_archive;
    tpm::ModelGpuData m_weaponNodes;
    tpm::ModelInstanceRef m_instance;
};

TEST_F(GrenadeBulletGlTest, TwoGrenadesOfOneWeaponDrawAtTheirTwoPlaces) {
    ASSERT_TRUE(LoadWeaponModel());
    Matrix behind = tpk::mt::kIdentityMatrix;
    behind.SetRow(3, {0.0f, 0.0f, -12.0f, 1.0f});
    Camera(behind);
    m_scene->Step(0);
    Dev().WaitIdle();
    GrenadeBullet01* left = Place({-3.0f, 0.0f, 0.0f, 1.0f}, true);
    GrenadeBullet01* right = Place({3.0f, 0.0f, 0.0f, 1.0f}, true);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    ASSERT_TRUE(left->HasModel());
    const xgs::game::SceneObjectHandle keepLeft = left->LockSelf(), keepRight = right->LockSelf();
    // The weapon goes; its instance stays with the grenades.
    m_instance.Reset();
    // This step comes after the reset on purpose: the poses checked below are made when only the
    // grenades still hold the instance.
    m_scene->Step(1);
    // Each grenade's nodes hold its own pose: the shared instance draws the
    // model once at either place.
    EXPECT_NEAR(left->Nodes().box.m[3][0], -3.0f, 1e-3f);
    // If both grenades wrote to the same nodes, the later pose would overwrite the earlier and
    // both would read the same x. Reading -3 and 3 after one step shows that the poses are
    // separate.
    EXPECT_NEAR(right->Nodes().box.m[3][0], 3.0f, 1e-3f);
    EXPECT_NEAR(left->Nodes().palette.at(0).m[3][0], -3.0f, 1e-3f);
    EXPECT_NEAR(right->Nodes().palette.at(0).m[3][0], 3.0f, 1e-3f);
    // The box used for culling must follow the grenade as well: row 3 holds its place, and the
    // diagonal its half extents.
    const Matrix leftBox = xgs::umbra::FromLibrary(left->Library()->GetObjectToCellMatrix());
    EXPECT_NEAR(leftBox.m[3][0], -3.0f, 1e-3f);
    EXPECT_NEAR(leftBox.m[0][0], 0.5f, 1e-3f) << "the unit cube of the model";
}

TEST_F(GrenadeBulletGlTest, AGrenadeWithoutAModelKeepsABoxOfItsSizeAtItsPosition) {
    GrenadeBullet01* grenade = Place({2.0f, 3.0f, 4.0f, 1.0f}, false);
    ASSERT_NE(grenade, nullptr);
    EXPECT_FALSE(grenade->HasModel());
    ASSERT_NE(grenade->Library(), nullptr);
    m_scene->Step(1);
    const Matrix box = xgs::umbra::FromLibrary(grenade->Library()->GetObjectToCellMatrix());
    EXPECT_NEAR(box.m[3][0], 2.0f, 1e-4f);
    EXPECT_NEAR(box.m[3][1], 3.0f, 1e-4f);
    EXPECT_NEAR(box.m[3][2], 4.0f, 1e-4f);
    // Without a model the box comes from the size: 2 halved is 1. With the model it was 0.5, so
    // the two cases cannot be mistaken for each other.
    EXPECT_NEAR(box.m[0][0], 1.0f, 1e-4f);
    EXPECT_NEAR(box.m[1][1], 1.0f, 1e-4f);
}

// An emitter's node: `count` grenades at once, straight down from 50 above
// points of its disc, without speed, with the model of `archive`.
bullettest::ParamNode EmitterNode(const datakit::TpoNode& grenade, int32_t count, const char16_t* archive) {
    using datakit::TpoNode;
    // Builds the nested pairs of floats that open the node. The entries carry no names, only their
    // order, so one added or left out shifts those behind it. The first pair holds 1.5708, a
    // quarter turn in radians, which points the shots straight down.
    auto pair = [](float a, float b) { return TpoNode::Array({TpoNode::Float(a), TpoNode::Float(b)}); };
    return bullettest::ParamNode(TpoNode::Array(
        {pair(1.5708f, 0.0f), pair(50.0f, 0.0f), TpoNode::Int(count), TpoNode::Int(0), TpoNode::String(u"GrenadeBullet01"),
         TpoNode::Float(0.0f), TpoNode::Float(0.0f), TpoNode::Float(2.0f), TpoNode::Float(1.0f), TpoNode::Float(0.0f),
         TpoNode::Int(600), TpoNode::Int(0),
         TpoNode::Array({TpoNode::Float(1), TpoNode::Float(1), TpoNode::Float(1), TpoNode::Float(1)}), grenade,
         TpoNode::String(archive), TpoNode::Int(0), TpoNode::Int(0), TpoNode::Int(0), TpoNode::Int(0)}));
}

TEST_F(GrenadeBulletGlTest, AnEmittersGrenadesPoseNodesOfTheirOwnThatOutliveIt) {
    const datakit::TpoNode grenade = datakit::TpoNode::Array(
        {datakit::TpoNode::Int(1), datakit::TpoNode::Int(0), datakit::TpoNode::Int(0), datakit::TpoNode::Float(0.5f)});
    const bullettest::ParamNode node = EmitterNode(grenade, 3, u"app:/grenade.rab");
    // Declared outside the block so that the handles still hold the grenades once the emitter has
    // been destroyed at its end.
    std::vector<xgs::game::SceneObjectHandle> kept;
    std::vector<GrenadeBullet01*> grenades;
    {
        ChildBulletEmitter emitter;
        emitter.Setup(node.Get(), 21);
        ASSERT_NE(emitter.ModelResource(), nullptr);
        // Without a spread the grenades would start from one point, and equal places could not
        // show whose nodes a pose belongs to.
        emitter.m_spread = 20.0f;
        emitter.m_use_aim = 0;
        emitter.m_active = 1;
        // Three updates still leave three children, not nine: the emitter fires its whole count
        // once and then stops.
        for (int i = 0; i < 3; ++i) emitter.Update();
        ASSERT_EQ(emitter.Children().size(), 3u);
        for (const auto& child : emitter.Children()) {
            // The emitter's entry is locked into a handle before its pointer is taken, so each raw
            // pointer in grenades has a handle in kept behind it.
            kept.push_back(child.Lock());
            grenades.push_back(dynamic_cast<GrenadeBullet01*>(kept.back().Get()));
            ASSERT_NE(grenades.back(), nullptr);
            EXPECT_TRUE(grenades.back()->HasModel());
        }
        EXPECT_EQ(emitter.m_bullet_param.m_model_gpu, nullptr) << "the template lets go of each child's nodes";
        EXPECT_FALSE(emitter.m_bullet_param.m_model_gpu_ref);
    }
    // The emitter is gone: its instance and each grenade's nodes stay.
    m_scene->Step(1);
    // Each grenade's nodes must follow its own world position, and the inner loop compares their
    // addresses with those of each earlier grenade, so that every pair is covered.
    for (size_t i = 0; i < grenades.size(); ++i) {
        SCOPED_TRACE(i);
        const Vector at = grenades[i]->GetWorld().GetRow(3);
        EXPECT_NEAR(grenades[i]->Nodes().palette.at(0).m[3][0], at.x, 1e-3f);
        EXPECT_NEAR(grenades[i]->Nodes().palette.at(0).m[3][2], at.z, 1e-3f);
        for (size_t k = 0; k < i; ++k) EXPECT_NE(&grenades[i]->Nodes(), &grenades[k]->Nodes());
    }
    // Guards the checks above: at one common place the poses would agree even with shared nodes.
    // The distances in x and z are added, so a spread along either axis is enough.
    EXPECT_GT(std::fabs(grenades[0]->GetWorld().m[3][0] - grenades[1]->GetWorld().m[3][0]) +
                  std::fabs(grenades[0]->GetWorld().m[3][2] - grenades[1]->GetWorld().m[3][2]),
              0.1f)
        << "the disc spreads the grenades apart";
}

TEST_F(GrenadeBulletGlTest, AnArchiveWithoutAModelIsTracedAndItsGrenadesDrawNone) {
    const datakit::TpoNode grenade = datakit::TpoNode::Array(
        {datakit::TpoNode::Int(1), datakit::TpoNode::Int(0), datakit::TpoNode::Int(0), datakit::TpoNode::Float(0.5f)});
    const bullettest::ParamNode node = EmitterNode(grenade, 1, u"app:/bare.rab");
    // The message comes from Setup, so the capture has to exist before it.
    testsupport::TraceCapture trace;
    ChildBulletEmitter emitter;
    emitter.Setup(node.Get(), 21);
    EXPECT_TRUE(trace.Contains("リソースグループが見付からない app:/bare.rab"));
    EXPECT_EQ(emitter.ModelResource(), nullptr);
    emitter.m_active = 1;
    emitter.Update();
    // A missing model does not keep the emitter from firing: its one grenade is made as usual and
    // merely has nothing to draw.
    ASSERT_EQ(emitter.Children().size(), 1u);
    const xgs::game::SceneObjectHandle child = emitter.Children()[0].Lock();
    auto* made = dynamic_cast<GrenadeBullet01*>(child.Get());
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->HasModel());
}

}  // namespace grenade_bullet_gl_test
