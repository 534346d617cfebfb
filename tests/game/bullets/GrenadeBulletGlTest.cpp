// The grenade drawn by the OpenGL backend offscreen: two grenades of one
// weapon share its one model instance and each poses it at its own place
// and draws it (also once the weapon has let go of the instance); a
// grenade without a model keeps a box of its size at its position.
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
        if (IsSkipped()) return;
        tpm::UseRenderSystem(DeferredRenderSystem::Handle());
        const std::vector<uint8_t> lit = datakit::WriteLitModelEffect();
        ASSERT_TRUE(m_dir.Write("SHADER/DX11/LIT.TPO", std::string(lit.begin(), lit.end())));
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        const std::vector<uint8_t> archive = datakit::WriteModelArchive(
            {{u"Model", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(0.5f, 0.5f, 0.5f, white))}});
        ASSERT_TRUE(m_dir.Write("GRENADE.RAB", std::string(archive.begin(), archive.end())));
    }
    void TearDown() override {
        if (!IsSkipped()) tpm::UseRenderSystem({});
        BulletGlScene::TearDown();
    }
    // The weapon's side: one instance over the archive's "Model".
    bool LoadWeaponModel() {
        if (!m_archive.Open(u"app:/grenade.rab")) return false;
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
            param.m_model = m_instance.Get();
            param.m_model_ref = m_instance;
        }
        return Fire<GrenadeBullet01>(u"GrenadeBullet01", param, at, {0.0f, 0.0f, 1.0f, 0.0f});
    }

    bullettest::ParamNode m_node{datakit::TpoNode::Array({datakit::TpoNode::Int(1), datakit::TpoNode::Int(0),
                                                          datakit::TpoNode::Int(0), datakit::TpoNode::Float(0.5f)})};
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
    m_scene->Step(1);
    // Each grenade's nodes hold its own pose: the shared instance draws the
    // model once at either place.
    EXPECT_NEAR(left->Nodes().box.m[3][0], -3.0f, 1e-3f);
    EXPECT_NEAR(right->Nodes().box.m[3][0], 3.0f, 1e-3f);
    EXPECT_NEAR(left->Nodes().palette.at(0).m[3][0], -3.0f, 1e-3f);
    EXPECT_NEAR(right->Nodes().palette.at(0).m[3][0], 3.0f, 1e-3f);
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
    EXPECT_NEAR(box.m[0][0], 1.0f, 1e-4f);
    EXPECT_NEAR(box.m[1][1], 1.0f, 1e-4f);
}

}  // namespace grenade_bullet_gl_test
