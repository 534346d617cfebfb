#pragma once
// The bullet kinds on the OpenGL backend offscreen: a scene with the bullet
// system, the game's factory table, a view of kWidth x kHeight pixels and
// an effect archive of opaque white textures written by the data kit (the
// bullets show their own colours). Tests place a camera, create bullets by
// class name and read frames back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/visibility/SceneViewRenderer.h"
#include "animation_physics/visibility/System.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/bullets/SolidBullet01.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameObjectStartup.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/objects/TeamManager.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/model/ModelLibrary.h"
#include "tests/animation_physics/visibility/SceneViewTestSupport.h"
#include "tests/game/bullets/BulletRig.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"

namespace bulletgl {

using tpk::mt::Matrix;
using tpk::mt::Vector;
using xgl::ren::DeferredRenderSystem;
using xgs::game::SceneCamera;
using xgs::game::SceneView;

constexpr int32_t kWidth = 96, kHeight = 64;

class BulletGlScene : public deferredtest::DeviceOn, public bullettest::BulletWorld {
protected:
    void SetUp() override {
        if (!Start("gl-offscreen")) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        ASSERT_TRUE(DeferredRenderSystem::Utility::Create());
        ASSERT_TRUE(xgl::ren::DrawUtility::Create());
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        tpm::SetupModelLibrary();
        // Opaque white textures: the bullet shows its own colour.
        datakit::DdsSpec white;
        white.width = white.height = 4;
        std::vector<uint8_t> dds = datakit::WriteDds(white);
        std::fill(dds.begin() + 128, dds.end(), uint8_t{0xFF});
        const std::vector<uint8_t> basic = datakit::WriteModelArchive(
            {{u"Particle3_k.dds", u"Texture", dds}, {u"マズルフラッシュ01.dds", u"Texture", dds}, {u"針.dds", u"Texture", dds},
             {u"衝撃波01.dds", u"Texture", dds}, {u"瓦礫01.dds", u"Texture", dds}, {u"煙_01.dds", u"Texture", dds},
             {u"建物へ着弾_破片_01.dds", u"Texture", dds}, {u"ParticleAlpha_5.dds", u"Texture", dds},
             {u"蟻酸_01.dds", u"Texture", dds}});
        ASSERT_TRUE(m_dir.Write("EFFECT/BASIC.RAB", std::string(basic.begin(), basic.end())));
        const std::vector<uint8_t> light = datakit::WriteModelArchive({});
        ASSERT_TRUE(m_dir.Write("EFFECT/LIGHT.RAB", std::string(light.begin(), light.end())));
        ASSERT_NE(EffectGenUtil::CreateInstance(), nullptr);

        ASSERT_NE(xgs::umbra::System::CreateInstance(), nullptr);
        StartWorld(0);
        RegisterSceneObjectFactories(*m_scene);
        m_renderer = std::make_unique<xgs::umbra::SceneViewRenderer>(Dev());
        m_scene->SetRenderer(m_renderer.get());
        m_scene->BeginScene();
        DeferredRenderSystem::SetDirectionalLight(0, {0, 0, 1, 0}, {1, 1, 1, 0}, {0, 0, 0, 0});
        DeferredRenderSystem::ShadowOption() = 0;
        m_scene->shadowsEnabled = false;
    }
    void TearDown() override {
        if (IsSkipped()) return;
        DeferredRenderSystem::ShadowOption() = 1;
        m_scene->EndScene();
        StopWorld();
        m_renderer.reset();
        xgs::umbra::System::DestroyInstance();
        EffectGenUtil::DestroyInstance();
        xgl::ren::DrawUtility::Release();
        DeferredRenderSystem::Release();
        tpk::fs::IoPathConverter::DestroyInstance();
        DeviceOn::TearDown();
    }
    SceneCamera* Camera(const Matrix& world) {
        return sceneviewtest::AddCamera(*m_scene, 0, {0, 0, kWidth, kHeight}, world);
    }
    std::vector<uint8_t> Frame() { return sceneviewtest::FramePicture(*m_scene, 0); }
    // True when the red channel at (x, y) rises well above the picture's
    // top-left corner, which shows only the background; the bullet adds red.
    static bool Red(const std::vector<uint8_t>& picture, int x, int y) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return false;
        const uint8_t* p = &picture[(static_cast<size_t>(y) * kWidth + x) * 4];
        return p[0] >= picture[0] + 60 && p[1] < picture[1] + 30;
    }

    // True when the picture at (x, y) is clearly brighter than its top-left
    // corner, whatever the colour.
    static bool Lit(const std::vector<uint8_t>& picture, int x, int y) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return false;
        const uint8_t* p = &picture[(static_cast<size_t>(y) * kWidth + x) * 4];
        return p[0] + p[1] + p[2] >= picture[0] + picture[1] + picture[2] + 90;
    }
    // True when the picture at (x, y) clearly differs from its top-left
    // corner, lighter or darker (an alpha-blended sprite can darken it).
    static bool Drawn(const std::vector<uint8_t>& picture, int x, int y) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return false;
        const uint8_t* p = &picture[(static_cast<size_t>(y) * kWidth + x) * 4];
        int difference = 0;
        for (int c = 0; c < 3; ++c) difference += std::abs(int{p[c]} - int{picture[static_cast<size_t>(c)]});
        return difference >= 90;
    }
    // A bullet of that class from `from` along `direction`.
    template <typename T>
    T* Fire(const char16_t* className, BulletBase::InitParam& param, const Vector& from, const Vector& direction) {
        Matrix launch;
        Matrix::FromDirection(launch, direction);
        launch.SetRow(3, from);
        return dynamic_cast<T*>(
            m_scene->CreateSceneObject(&launch, m_scene->GetSceneObjectFactory(className), param));
    }

    testsupport::TempDir m_dir;
    std::unique_ptr<xgs::umbra::SceneViewRenderer> m_renderer;
};

}  // namespace bulletgl
