// The ants' acid drawn by the OpenGL backend offscreen in a scene camera's
// view: the spitter's gob with its trail of quads, and the queen's stream
// sprite (the flame sprite's acid type), each lit where it flies and nowhere
// far from it.
#include "game/bullets/AcidBullet01.h"
#include "game/bullets/FlameBullet02.h"
#include "tests/game/bullets/BulletGlRig.h"
#include "tests/game/bullets/SolidRig.h"

namespace acid_bullet_gl_test {

using namespace bulletgl;

Matrix CameraBehind() {
    Matrix m = tpk::mt::kIdentityMatrix;
    m.SetRow(3, {0.0f, 0.0f, -14.0f, 1.0f});
    return m;
}

struct AcidSpot {
    const char* name;
    float dx, dy;  // from the bullet's position
    bool lit;
};

class AcidBulletGlTest : public BulletGlScene {
protected:
    // The bullet lit where it is in the frame read, and nothing far from it.
    void ExpectDrawnAt(SceneCamera& camera, const std::vector<uint8_t>& shown, const Vector& at) {
        const AcidSpot kSpots[] = {{"at the bullet", 0.0f, 0.0f, true},
                                   {"nothing far ahead", 8.0f, 0.0f, false},
                                   {"nothing far above", 0.0f, 6.0f, false}};
        for (const AcidSpot& s : kSpots) {
            SCOPED_TRACE(s.name);
            int x = 0, y = 0;
            sceneviewtest::Project(camera, {at.x + s.dx, at.y + s.dy, at.z, 1.0f}, x, y);
            EXPECT_EQ(Drawn(shown, x, y), s.lit) << "at " << x << "," << y;
        }
    }
};

TEST_F(AcidBulletGlTest, TheSpittersGobIsDrawnWhereItFlies) {
    SceneCamera* camera = Camera(CameraBehind());
    m_scene->Step(0);
    Dev().WaitIdle();
    BulletBase::InitParam param;
    param.m_speed = 0.3f;
    param.m_size = 0.5f;
    param.m_alive_time = 60;
    param.m_color = {0.4f, 1.0f, 0.2f, 1.0f};
    auto* gob = Fire<AcidBullet01>(u"AcidBullet01", param, {-3.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f});
    ASSERT_NE(gob, nullptr);
    const xgs::game::SceneObjectHandle keep = gob->LockSelf();
    Frame();
    Frame();
    const std::vector<uint8_t> shown = Frame();
    ExpectDrawnAt(*camera, shown, gob->GetWorld().GetRow(3));
}

TEST_F(AcidBulletGlTest, TheQueensAcidSpriteIsDrawnWhereItFlies) {
    SceneCamera* camera = Camera(CameraBehind());
    m_scene->Step(0);
    Dev().WaitIdle();
    const bullettest::ParamNode node(datakit::TpoNode::Array(
        {datakit::TpoNode::Int(FlameBullet02::kAcid), datakit::TpoNode::Float(0.0f), datakit::TpoNode::Float(1.0f),
         datakit::TpoNode::Int(0),
         datakit::TpoNode::Array({datakit::TpoNode::Float(1.0f), datakit::TpoNode::Float(1.0f),
                                  datakit::TpoNode::Float(1.0f), datakit::TpoNode::Float(1.0f)})}));
    BulletBase::InitParam param;
    param.m_speed = 0.3f;
    param.m_size = 1.5f;
    param.m_alive_time = 60;
    param.m_color = {0.4f, 1.0f, 0.2f, 1.0f};
    param.m_custom_parameter = node.Get();
    auto* sprite = Fire<FlameBullet02>(u"FlameBullet02", param, {-3.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f});
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->FlameType(), FlameBullet02::kAcid);
    const xgs::game::SceneObjectHandle keep = sprite->LockSelf();
    Frame();
    Frame();
    const std::vector<uint8_t> shown = Frame();
    ExpectDrawnAt(*camera, shown, sprite->GetWorld().GetRow(3));
}

}  // namespace acid_bullet_gl_test
