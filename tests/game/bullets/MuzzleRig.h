#pragma once
// The scene of the drawn flash and shell-case tests: the process device on
// a chosen backend with the deferred renderer and the draw utility, "APP:/"
// on a temporary folder holding an effect archive (opaque white textures,
// so that what is drawn shows its own colour) and a shell case written by
// the data kit (a brass box model "Model" and a one-capsule collision
// file), the effect utility, the occlusion system, the scene system with
// its physics world, collision filter and the game's table of names, the
// collision-file cache and the scene's views drawn by the scene renderer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/HktReader.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/visibility/SceneViewRenderer.h"
#include "animation_physics/visibility/StaticModelObject.h"
#include "animation_physics/visibility/System.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/bullets/ShellCase_RB.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameObjectStartup.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/objects/TeamManager.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/model/ModelLibrary.h"
#include "platform/physics/CollisionFile.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/physics/CollisionFileWriter.h"

namespace muzzletest {

using tpk::mt::Matrix;
using tpk::mt::Vector;
using xgl::ren::DeferredRenderSystem;

// The case of the tests: 0.03 across, 0.08 long, a capsule of 20 g.
constexpr float kCaseRadius = 0.015f;
constexpr float kCaseHalfLength = 0.04f;
constexpr const char16_t* kCaseArchive = u"app:/case.rab";
constexpr const char16_t* kCaseCollision = u"app:/case.shkt";

class MuzzleScene : public deferredtest::DeviceOn, public xgs::game::System::Callback {
protected:
    // False (the test skips) where the backend cannot run.
    bool StartScene(const char* backend) {
        if (!Start(backend)) return false;
        EXPECT_TRUE(DeferredRenderSystem::Utility::Create());
        EXPECT_TRUE(xgl::ren::DrawUtility::Create());
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        // Models draw with the lit model effect on the renderer's tables.
        tpm::UseRenderSystem(DeferredRenderSystem::Handle());
        tpm::SetupModelLibrary();
        Write("SHADER/DX11/LIT.TPO", datakit::WriteLitModelEffect());
        datakit::DdsSpec white;
        white.width = white.height = 4;
        std::vector<uint8_t> dds = datakit::WriteDds(white);
        std::fill(dds.begin() + 128, dds.end(), uint8_t{0xFF});
        Write("EFFECT/BASIC.RAB", datakit::WriteModelArchive({{u"マズルフラッシュ01.dds", u"Texture", dds},
                                                              {u"Particle3_k.dds", u"Texture", dds},
                                                              {u"煙_01.dds", u"Texture", dds}}));
        Write("EFFECT/LIGHT.RAB", datakit::WriteModelArchive({}));
        const float brass[4] = {0.8f, 0.6f, 0.2f, 1.0f};
        const std::vector<uint8_t> model =
            datakit::WriteMdb(datakit::BoxModelSpec(kCaseRadius, kCaseRadius, kCaseHalfLength, brass));
        Write("CASE.RAB", datakit::WriteModelArchive({{u"Model", u"Model", model}}));
        Write("OTHER.RAB", datakit::WriteModelArchive({{u"Case.mdb", u"Model", model}}));
        datakit::RagdollBoneSpec capsule;
        capsule.name = "case";
        capsule.from[1] = 0.0f;
        capsule.from[2] = -(kCaseHalfLength - kCaseRadius);
        capsule.to[1] = 0.0f;
        capsule.to[2] = kCaseHalfLength - kCaseRadius;
        capsule.radius = kCaseRadius;
        capsule.mass = 0.02f;
        // It hears its contacts every step while it touches something.
        capsule.contactPointCallbackDelay = 0;
        Write("CASE.SHKT", datakit::WriteRagdollCollisionFile(datakit::RagdollSpec{{capsule}}));
        EXPECT_NE(EffectGenUtil::CreateInstance(), nullptr);

        EXPECT_NE(xgs::umbra::System::CreateInstance(), nullptr);
        xgs::game::PhysicsWorld::SetScene(&m_holder);
        m_scene = xgs::game::System::CreateInstance();
        m_scene->SetPhysicsWorld(&m_holder);
        CollisionFilter::CreateInstance();
        TeamManager::CreateInstance();
        InstallGameObjects();
        BulletMtSystem::CreateInstance(0);
        RegisterSceneObjectFactories(*m_scene);
        HktReader::StartUp();
        EXPECT_TRUE(m_caseFile.Open(tpk::fs::PathKey(kCaseCollision)));
        m_scene->AddCallback(this);
        m_renderer = std::make_unique<xgs::umbra::SceneViewRenderer>(Dev());
        m_scene->SetRenderer(m_renderer.get());
        m_scene->BeginScene();
        DeferredRenderSystem::ShadowOption() = 0;
        m_scene->shadowsEnabled = false;
        return true;
    }
    void TearDown() override {
        if (IsSkipped() || !m_scene) {
            DeviceOn::TearDown();
            return;
        }
        DeferredRenderSystem::ShadowOption() = 1;
        m_scene->EndScene();
        m_models.clear();
        m_scene->RemoveCallback(this);
        m_maps.clear();
        BulletMtSystem::DestroyInstance();
        UninstallGameObjects();
        TeamManager::DestroyInstance();
        CollisionFilter::DestroyInstance();
        xgs::game::System::DestroyInstance();
        m_holder.Destroy();
        xgs::game::PhysicsWorld::SetScene(nullptr);
        m_caseFile.Release();
        HktReader::ShutDown();
        m_renderer.reset();
        xgs::umbra::System::DestroyInstance();
        EffectGenUtil::DestroyInstance();
        tpm::UseRenderSystem({});
        xgl::ren::DrawUtility::Release();
        DeferredRenderSystem::Release();
        tpk::fs::IoPathConverter::DestroyInstance();
        DeviceOn::TearDown();
    }
    void OnPhysicsStepBegin(const xgs::game::UpdateContext& context) override { BulletMtSystem::StepInstance(context); }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(m_dir.Write(name, std::string(bytes.begin(), bytes.end())));
    }
    pal::physics::World& TheWorld() { return *m_holder.GetWorld(); }
    // A floor of cells x cells squares of `size` at height y (filter word 15).
    void AddFloor(uint32_t cells, float size, float y) {
        const std::vector<uint8_t> bytes = datakit::WriteMapMeshCollisionFile(datakit::FlatGridMesh(cells, size, y, 1));
        pal::physics::Ref<pal::physics::CollisionFile> file = pal::physics::CollisionFile::Load(bytes.data(), bytes.size());
        ASSERT_TRUE(file);
        for (const auto& body : file->GetFirstSystem()->bodies) TheWorld().AddEntity(body.Get());
        m_maps.push_back(file);
    }
    // A grey box of the given half extents standing in the scene's cell
    // (opaque, lit), held by the test.
    xgs::umbra::StaticModelObject& Box(const Vector& half, const Matrix& world) {
        const float grey[4] = {0.6f, 0.6f, 0.6f, 1.0f};
        const std::string name = "BOX" + std::to_string(m_models.size()) + ".RAB";
        Write(name, datakit::WriteModelArchive(
                        {{u"Box.mdb", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(half.x, half.y, half.z, grey))}}));
        m_models.push_back(std::make_unique<xgs::umbra::StaticModelObject>());
        xgs::umbra::StaticModelObject& model = *m_models.back();
        EXPECT_TRUE(model.Load(tpk::text::Utf8ToUtf16("app:/" + name).c_str(), u"Box.mdb"));
        model.Place(m_scene->GetCell(), world);
        return model;
    }
    // A case ejected as a gun ejects it: by name, from the gun's record.
    ShellCase_RB* Eject(const Matrix& at, const Vector& velocity, const Vector& spin = {0, 0, 0, 1},
                        int32_t interval = 6, bool body = true, const char16_t* archive = kCaseArchive) {
        ShellCaseBase::InitParam record;
        record.modelArchive = archive;
        record.collision = body ? &m_caseFile : nullptr;
        record.velocity = velocity;
        record.angularVelocity = spin;
        record.interval = interval;
        return dynamic_cast<ShellCase_RB*>(
            m_scene->CreateSceneObject(&at, m_scene->GetSceneObjectFactory(u"ShellCase_RB"), record));
    }

    testsupport::TempDir m_dir;
    xgs::game::PhysicsWorld m_holder;
    xgs::game::System* m_scene = nullptr;
    std::unique_ptr<xgs::umbra::SceneViewRenderer> m_renderer;
    HktReader m_caseFile;
    std::vector<pal::physics::Ref<pal::physics::CollisionFile>> m_maps;
    std::vector<std::unique_ptr<xgs::umbra::StaticModelObject>> m_models;
};

}  // namespace muzzletest
