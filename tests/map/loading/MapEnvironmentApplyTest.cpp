// The loaded map's environment handed on once a frame: the renderer's lights,
// ambient and fog on the null backend, the cameras' far clip, the scene type,
// the shadow direction and the bloom values.
#include <gtest/gtest.h>

#include "framework/scene/SceneCamera.h"
#include "map/loading/MapMgr.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/map/MapRig.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/map/MarcWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

using datakit::TpoNode;

// Writes one map with two weather variants and registers one camera, so that a load followed by an
// update can be checked at the places where the environment arrives.
class MapEnvironmentApplyTest : public maptest::MapRigOn<deferredtest::RenderSystemOnNull> {
protected:
    void SetUp() override {
        MapRigOn::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked here before the rig is used.
        if (HasFatalFailure()) return;
        datakit::MapbSpec placement;
        // The variants differ in name and fog alone, so the other expected values hold for both
        // weathers.
        placement.environments = {Variant(u"clear", 100.0f, 400.0f), Variant(u"rain", 20.0f, 180.0f)};
        datakit::TpoWriter shared;
        shared.Add(u"SceneType", TpoNode::Int(3));
        placement.sharedEnvironment = shared.Write(datakit::Endian::Little);
        datakit::MarcSpec files;
        files.entries.push_back(datakit::MarcEntry(u"map.mapb", datakit::WriteMapb(placement)));
        // An empty object file is enough, but it has to be there: a map without "map.mapo" does
        // not load.
        files.entries.push_back(datakit::MarcEntry(u"map.mapo", datakit::WriteMapo({})));
        ASSERT_TRUE(WriteFile("Map/Lit.mac", datakit::WriteMarc(files)));
        ASSERT_TRUE(WriteFile("Map/Lit.rab", datakit::WriteModelArchive({})));
        xgs::game::SceneCamera::InitParamBase param;
        param.cell = m_system->GetCell();
        // The result of `new` is dropped because the camera is reached through param.self, which
        // the next lines register and keep.
        new xgs::game::SceneCamera(param);
        m_system->RegisterView(param.self);
        m_camera = param.self;
    }
    void TearDown() override {
        // Lets go of the camera before the rig that owns its cell and system is torn down.
        m_camera.Reset();
        MapRigOn::TearDown();
    }
    static std::vector<uint8_t> Variant(const char16_t* name, float fogBegin, float fogEnd) {
        datakit::TpoWriter w;
        w.Add(u"Name", TpoNode::String(name));
        // The light stands at the origin: its direction falls back to +z.
        for (const char16_t* key : {u"LightX", u"LightY", u"LightZ"}) w.Add(key, TpoNode::Float(0.0f));
        w.Add(u"LightColorR", TpoNode::Float(0.9f));
        w.Add(u"LightColorG", TpoNode::Float(0.8f));
        w.Add(u"LightColorB", TpoNode::Float(0.7f));
        w.Add(u"SubLightX", TpoNode::Float(0.0f));
        w.Add(u"SubLightY", TpoNode::Float(-5.0f));
        w.Add(u"SubLightZ", TpoNode::Float(0.0f));
        w.Add(u"SkyColorG", TpoNode::Float(0.35f));
        w.Add(u"FogBegin", TpoNode::Float(fogBegin));
        w.Add(u"FogEnd", TpoNode::Float(fogEnd));
        w.Add(u"FogColorB", TpoNode::Float(0.75f));
        // Stored as text on purpose: the camera's far clip is expected to be the number 1500.5.
        w.Add(u"FarClipZ", TpoNode::String(u"1500.5"));
        w.Add(u"v2_HighBloomCutOff", TpoNode::Float(0.7f));
        w.Add(u"v2_ToneIntensity", TpoNode::Float(0.6f));
        return w.Write(datakit::Endian::Little);
    }
    static xgl::ren::SystemConstants Published() {
        // Waits for the device first, so the constants are not read while work is still
        // outstanding.
        Dev().WaitIdle();
        xgl::ren::SystemConstants s;
        R().share.ConstantBufferAt(R().systemBlockIndex)->Read(0, &s, sizeof(s));
        return s;
    }
    tpk::ut::SmartPtr<xgs::game::SceneCamera> m_camera;
};

TEST_F(MapEnvironmentApplyTest, ALoadedMapsWeatherReachesTheRendererAndTheScene) {
    map::MapMgr* manager = Manager();
    // No map loaded: the scene keeps its own lighting.
    const xgl::ren::SystemConstants before = Published();
    manager->Update();
    const xgl::ren::SystemConstants idle = Published();
    EXPECT_EQ(idle.fogMul, before.fogMul);
    EXPECT_EQ(idle.lights[0].color[0], before.lights[0].color[0]);
    // The camera's own far clip, untouched while no map is loaded. After a load it becomes 1500.5.
    EXPECT_EQ(m_camera->zFar, 1000.0f);

    struct Case {
        const char16_t* weather;
        float fogBegin, fogFar;
    };
    // FogEnd counts from FogBegin, so the far distance is their sum: 100 + 400 = 500 and 20 + 180
    // = 200. "Rain" has a capital to show that case does not matter.
    const Case kCases[] = {{u"clear", 100.0f, 500.0f}, {u"Rain", 20.0f, 200.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.weather)));
        ASSERT_TRUE(manager->Load(tpk::fs::PathKey(u"app:/Map/Lit.mac"), c.weather, true));
        manager->Update();
        const xgl::ren::SystemConstants s = Published();
        // For "clear" the factor is 1 / 400 = 0.0025 and the offset -100 / 400 = -0.25. Distance
        // times factor plus offset then gives 0 at 100 and 1 at 500.
        EXPECT_FLOAT_EQ(s.fogMul, 1.0f / (c.fogFar - c.fogBegin));
        EXPECT_FLOAT_EQ(s.fogAdd, -c.fogBegin / (c.fogFar - c.fogBegin));
        EXPECT_FLOAT_EQ(s.fogColor[2], 0.75f);
        EXPECT_FLOAT_EQ(s.lights[0].vector[0], 0.0f);
        EXPECT_FLOAT_EQ(s.lights[0].vector[2], 1.0f);
        EXPECT_FLOAT_EQ(s.lights[0].color[1], 0.8f);
        EXPECT_FLOAT_EQ(s.lights[0].specularColor[0], 0.8f);
        // The sub light: (0, -5, 0) gives the direction (0, 1, 0), no specular.
        EXPECT_FLOAT_EQ(s.lights[1].vector[1], 1.0f);
        EXPECT_FLOAT_EQ(s.lights[1].specularColor[0], 0.0f);
        EXPECT_FLOAT_EQ(s.ambientColor[1], 0.35f);
        EXPECT_FLOAT_EQ(m_camera->zFar, 1500.5f);
        // The scene type comes from the shared table, so it is the same under both weathers.
        EXPECT_EQ(m_system->frameLightSceneType, 3);
        EXPECT_FLOAT_EQ(m_system->sunDirection.z, 1.0f);
        EXPECT_FLOAT_EQ(m_system->GetPostProcessParams().glow1[0], 0.7f);
        EXPECT_FLOAT_EQ(m_system->GetPostProcessParams().adaptation[2], 0.6f);
    }
    // Bloom goes once per change.
    tpk::ut::SmartPtr<map::MapEnvironment> environment = manager->GetEnvironment();
    // The pointer leads to the manager's own environment, so this edit changes what the next
    // update sees. Without the dirty flag the new bloom value is still not handed on, and 0.7
    // stays.
    environment->highBloom[0] = 0.1f;
    manager->Update();
    EXPECT_FLOAT_EQ(m_system->GetPostProcessParams().glow1[0], 0.7f);
    environment->bloomDirty = true;
    manager->Update();
    EXPECT_FLOAT_EQ(m_system->GetPostProcessParams().glow1[0], 0.1f);
    // The shadow direction follows the light position and its offset.
    environment->lightPosition = {0.0f, 10.0f, 0.0f, 1.0f};
    // Position and offset add up to (0, 10, -10). The direction points from there back to the
    // origin, (0, -10, 10), which has the unit length form (0, -0.7071, 0.7071).
    environment->shadowLightOffset = {0.0f, 0.0f, -10.0f, 1.0f};
    manager->Update();
    EXPECT_NEAR(m_system->sunDirection.y, -0.70710677f, 1e-6f);
    EXPECT_NEAR(m_system->sunDirection.z, 0.70710677f, 1e-6f);
}

}  // namespace
