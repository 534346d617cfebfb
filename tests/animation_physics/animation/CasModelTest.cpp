// The controller driving a real model: a skinned model archive and a
// controller file written by the data kit, the archive loaded through the
// resource manager into the model library, the controller file through the
// file cache, and the model's node matrices moved by the clip.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "animation_physics/animation/CASController.h"
#include "base/fs/FileBufferCache.h"
#include "base/resource/ResourceKinds.h"
#include "base/resource/ResourceManager.h"
#include "graphics/model/ModelInstance.h"
#include "tests/animation_physics/animation/AnimationTestSupport.h"
#include "tests/animation_physics/animation/ArmModel.h"
#include "tests/graphics/model/ModelTestSupport.h"

namespace {

using namespace datakit;
using xgl::anm::CASController;

class CasModelTest : public modeltest::ModelFixture {};

// "wave": over 10 frames the arm rises from (1, 0, 0) to (1, 4, 0), turned a
// quarter about Z the whole time.
CasSpec WaveController() {
    CasSpec spec;
    spec.clips.tracks = {KeyedTrack({{1, 0, 0}, {1, 4, 0}}),
                         ConstantTrack(0, 0, static_cast<float>(std::numbers::pi / 2))};
    CanmClipSpec clip;
    clip.name = u"wave";
    clip.length = 10;
    clip.keyInterval = 10;
    clip.keyCount = 2;
    clip.nodes = {{u"Arm", {0, 1, kCanmNoTrack}}};
    spec.clips.clips = {clip};
    spec.sequences = {{u"wave", {0}}};
    spec.layers = {{u"base", {animtest::SequenceAnimation(u"wave", 0)}}};
    spec.endian = Endian::Big;
    return spec;
}

TEST_F(CasModelTest, AKitMadeClipMovesTheNodeMatricesOfAKitMadeSkinnedModel) {
    const std::vector<uint8_t> archiveBytes =
        WriteModelArchive({{u"Soldier.mdb", u"Model", WriteMdb(animtest::ArmModel())}});
    ASSERT_TRUE(m_dir.Write("SOLDIER.RAB", std::string(archiveBytes.begin(), archiveBytes.end())));
    const std::vector<uint8_t> casBytes = WriteCas(WaveController());
    ASSERT_TRUE(m_dir.Write("SOLDIER.CAS", std::string(casBytes.begin(), casBytes.end())));

    tpk::res::ResourceManager* manager = tpk::res::ResourceManager::CreateInstance();
    ASSERT_NE(manager, nullptr);
    tpk::res::RegisterResourceLoaders(*manager);
    tpm::res::InstallArchiveHolder();
    manager->RequestLoad(u"app:/soldier.rab", 4, 0);
    manager->Flush();
    {
        tpm::res::ResourceArchive archive;
        ASSERT_TRUE(archive.Open(u"app:/soldier.rab"));
        auto* model = dynamic_cast<tpm::res::ModelResource*>(archive.FindResource(u"Model", u"Soldier.mdb"));
        ASSERT_NE(model, nullptr);
        tpm::ModelGpuData data;
        tpm::ModelInstance instance;
        ASSERT_TRUE(data.InitializeNodes(model));
        ASSERT_TRUE(instance.Setup(archive, model, &data, nullptr));

        tpk::fs::FileBufferHandle file;
        ASSERT_TRUE(file.Open(tpk::fs::PathKey(u"app:/soldier.cas")));
        CASController::NodeMap nodes;
        for (tpm::InstanceNode& node : data.nodes) nodes[node.name] = {&node.local, &node.world, &node};
        {
            CASController controller;
            ASSERT_TRUE(controller.Initialize(file.Data(), file.Size(), nodes));
            ASSERT_TRUE(controller.Play(0, u"wave", 0));

            for (float step : {5.0f, 5.0f}) {
                controller.Update(step);
                controller.ComputePose(0);
                data.SetWorldMatrix(animtest::Translation(10, 0, 0));
                const float rise = 4.0f * controller.GetLayer(0)->time / 10.0f;
                SCOPED_TRACE(rise);
                // The arm: turned a quarter, at (1, rise, 0) from the root.
                const tpk::mt::Matrix& arm = data.nodes[1].world;
                EXPECT_NEAR(arm.m[0][1], 1.0f, 1e-5f);
                EXPECT_NEAR(arm.m[3][0], 11.0f, 1e-4f);
                EXPECT_NEAR(arm.m[3][1], rise, 1e-3f);
                // The hand's one unit along x is the arm's y now.
                const tpk::mt::Matrix& hand = data.nodes[2].world;
                EXPECT_NEAR(hand.m[3][0], 11.0f, 1e-4f);
                EXPECT_NEAR(hand.m[3][1], rise + 1.0f, 1e-3f);
            }
            data.CopyWorldMatricesToPalette();
            EXPECT_NEAR(data.palette[2].m[3][1], 5.0f, 1e-3f);
            instance.Draw(m_context, 1, data, false);
            EXPECT_EQ(Calls("DrawIndexed(3,0,0)").size(), 1u);
        }
        instance.Setup(tpm::res::ResourceArchive(), nullptr, nullptr, nullptr);
    }
    manager->FreeGroup(4);
    tpm::res::UninstallArchiveHolder();
    tpk::res::ResourceManager::DestroyInstance();
}

}  // namespace
