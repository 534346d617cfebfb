#pragma once
// A scene system with a real physics world, files in a temporary folder
// mounted at "app:/", and a map manager; for the map tests. MapRigOn puts
// the same on top of another fixture (a device on the null backend).
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "animation_physics/physics/PhysicsWorld.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "framework/scene/System.h"
#include "graphics/device/Device.h"
#include "graphics/device/DeviceWindow.h"
#include "graphics/model/ModelLibrary.h"
#include "graphics/render/Context.h"
#include "animation_physics/visibility/System.h"
#include "map/loading/MapMgr.h"
#include "map/preload/MapPreloads.h"
#include "platform/gpu/NullGpu.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"

namespace maptest {

// The object record of a one-part collapse: "<name>.mdb" with its body in
// "<name>.hkt", whose kind-1 part falls as the pieces of
// "<name>crash.mdb" / "<name>crash.hkt"; `partCollision` names the part's
// own collision.
inline datakit::MapoObjectSpec CrashPartObject(const std::u16string& name, bool partCollision) {
    datakit::MapoObjectSpec object;
    object.radius = 20.0f;
    object.model = name + u".mdb";
    object.collision = name + u".hkt";
    datakit::MapoPieceSpec part;
    part.kind = 1;
    if (partCollision) part.collision = name + u".hkt";
    part.model = name + u".mdb";
    part.distance = 900.0f;
    part.debrisModel = name + u"crash.mdb";
    part.debrisCollision = name + u"crash.hkt";
    object.pieces.push_back(part);
    return object;
}

// A mill's model: a box of half size 1 on the root and the node "sails"
// two units up, for the animated map objects.
inline std::vector<uint8_t> MillModel(const float (&colour)[4]) {
    datakit::MdbSpec spec = datakit::BoxModelSpec(1.0f, 1.0f, 1.0f, colour);
    spec.names.push_back(u"sails");
    datakit::MdbNodeSpec hub;
    hub.parent = 0;
    hub.name = static_cast<int32_t>(spec.names.size() - 1);
    hub.local[13] = 2.0f;
    spec.nodes.push_back(hub);
    datakit::LinkMdbNodes(spec.nodes);
    return datakit::WriteMdb(spec);
}

template <typename Base = ::testing::Test>
class MapRigOn : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure()) return;
        m_up = true;
        auto* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        xgs::game::PhysicsWorld::SetScene(&m_world);
        m_system = xgs::game::System::CreateInstance();
        m_system->SetPhysicsWorld(&m_world);
        m_system->BeginScene();
    }
    void TearDown() override {
        if (m_up) TearDownMap();
        Base::TearDown();
    }
    void TearDownMap() {
        m_up = false;
        map::MapMgr::DestroyInstance();
        m_system->EndScene();
        m_system->SetPhysicsWorld(nullptr);
        xgs::game::System::DestroyInstance();
        xgs::game::PhysicsWorld::SetScene(nullptr);
        tpk::fs::IoPathConverter::DestroyInstance();
    }
    // Virtual paths are looked up in upper case, so that is how files lie.
    template <typename Bytes>
    bool WriteFile(const std::string& name, const Bytes& bytes) {
        std::string upper = name;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return m_dir.Write(upper, bytes);
    }
    pal::physics::World* World() const { return m_world.GetWorld(); }
    map::MapMgr* Manager() {
        if (!map::MapMgr::GetInstance()) map::MapMgr::CreateInstance();
        return map::MapMgr::GetInstance();
    }

    bool m_up = false;
    testsupport::TempDir m_dir;
    xgs::game::PhysicsWorld m_world;
    xgs::game::System* m_system = nullptr;
};

using MapRig = MapRigOn<>;

// The map rig on the null GPU backend with the model library and the lit
// model effects (plain and instanced): maps whose archives hold models (models need a device to
// build their buffers).
class MapDeviceRig : public MapRig {
protected:
    void SetUp() override {
        ASSERT_TRUE(pal::gpu::SelectBackend("null"));
        m_window.width = 64;
        m_window.height = 64;
        xgl::gs::Device::SetWindow(&m_window);
        xgl::gs::Device::Get().SetRenderContext(&m_context);
        xgl::gs::Device::InitParam param;
        param.antiAliasingSamples = {1, 0};
        ASSERT_TRUE(xgl::gs::Device::Get().Create(param));
        m_device = true;
        MapRig::SetUp();
        tpm::SetupModelLibrary();
        ASSERT_TRUE(WriteFile("Shader/DX11/lit.tpo", datakit::WriteLitModelEffect()));
        ASSERT_TRUE(WriteFile("Shader/DX11/map_lit.tpo", datakit::WriteInstancedLitModelEffect()));
    }
    void TearDown() override {
        MapRig::TearDown();
        if (!m_device) return;
        xgl::gs::Device::Get().Shutdown();
        xgl::gs::Device::Get().SetRenderContext(nullptr);
        xgl::gs::Device::SetWindow(nullptr);
        pal::gpu::SelectBackend(nullptr);
    }
    xgl::gs::DeviceWindowValues m_window;
    xgl::gs::Context m_context;
    bool m_device = false;
};

// The device rig with the occlusion system and the map's preload classes,
// for loads that make map objects; the map is unloaded before they go.
class MapObjectsRig : public MapDeviceRig {
protected:
    void SetUp() override {
        MapDeviceRig::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(xgs::umbra::System::CreateInstance(), nullptr);
        map::InstallMapPreloads();
    }
    void TearDown() override {
        map::UninstallMapPreloads();
        if (map::MapMgr* manager = map::MapMgr::GetInstance()) manager->Unload();
        xgs::umbra::System::DestroyInstance();
        MapDeviceRig::TearDown();
    }
};

}  // namespace maptest
