#pragma once
// The scene of the ragdoll tests: a kit-made model (Root -> Pelvis -> Chest
// -> UpperArm -> Forearm -> Hand, standing straight up, Pelvis at y 1 above
// the model's origin) with an "idle" clip that slides the pelvis along x,
// loaded through the resource manager; a kit-made ragdoll file of five
// capsules along those bones joined by cone-twist joints, and a kit-made
// flat mesh map, both read through the collision-file cache; the scene's
// world holder with the game's collision filter. The binding blob places
// each body at the middle of its bone and each node at its body's lower end.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/HktReader.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "base/data/Tpo.h"
#include "base/resource/ResourceKinds.h"
#include "base/resource/ResourceManager.h"
#include "tests/animation_physics/animation/AnimationTestSupport.h"
#include "tests/graphics/model/ModelTestSupport.h"
#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/physics/CollisionFileWriter.h"
#include "tools/datakit/physics/RagdollBindingWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace ragdolltest {

using datakit::TpoNode;

struct Bone {
    const char* body;
    const char16_t* node;
    float bottom;
    float top;
    int32_t parent;
};
// Bodies in file order; node heights in model space.
inline constexpr Bone kBones[] = {{"pelvis", u"Pelvis", 1.0f, 1.5f, -1},
                                  {"chest", u"Chest", 1.5f, 2.0f, 0},
                                  {"upperarm", u"UpperArm", 2.0f, 2.4f, 1},
                                  {"forearm", u"Forearm", 2.4f, 2.8f, 2},
                                  {"hand", u"Hand", 2.8f, 3.0f, 3}};
inline constexpr size_t kPelvis = 0, kChest = 1, kUpperArm = 2, kForearm = 3, kHand = 4;
inline constexpr float kBodyMass = 10.0f;

inline datakit::RagdollSpec DollSpec() {
    datakit::RagdollSpec spec;
    for (const Bone& bone : kBones) {
        datakit::RagdollBoneSpec b;
        b.name = bone.body;
        b.from[1] = bone.bottom;
        b.to[1] = bone.top;
        b.radius = 0.1f;
        b.mass = kBodyMass;
        b.parent = bone.parent;
        spec.bones.push_back(b);
    }
    return spec;
}

inline datakit::MdbSpec DollModel() {
    datakit::MdbSpec spec = modeltest::OneMeshModel();
    spec.names = {u"Root", u"Body"};
    spec.nodes.resize(1 + std::size(kBones));
    float below = 0.0f;
    for (size_t i = 0; i < std::size(kBones); ++i) {
        spec.names.push_back(kBones[i].node);
        datakit::MdbNodeSpec& node = spec.nodes[i + 1];
        node.parent = static_cast<int32_t>(i);
        node.name = static_cast<int32_t>(spec.names.size() - 1);
        node.local[13] = kBones[i].bottom - below;
        below = kBones[i].bottom;
    }
    datakit::LinkMdbNodes(spec.nodes);
    spec.meshes[0].subMeshes[0].skinned = 1;
    spec.meshes[0].subMeshes[0].indices = {0, 0, 2};
    return spec;
}

// "idle" (20 frames): the pelvis slides from x 0 to x 4 at its height of 1.
inline datakit::CasSpec IdleController() {
    datakit::CasSpec spec;
    spec.clips.tracks = {animtest::Keys({{0, 1, 0}, {4, 1, 0}})};
    datakit::CanmClipSpec clip;
    clip.name = u"idle";
    clip.length = 20;
    clip.keyInterval = 20;
    clip.keyCount = 2;
    clip.nodes = {animtest::Moves(u"Pelvis", 0)};
    spec.clips.clips = {clip};
    spec.sequences = {{u"idle", {0}}};
    spec.layers = {{u"base", {animtest::SequenceAnimation(u"idle", 0)}}};
    return spec;
}

inline TpoNode Vec(std::vector<float> values) {
    std::vector<TpoNode> out;
    for (float v : values) out.push_back(TpoNode::Float(v));
    return TpoNode::Array(out);
}

// The binding blob: every body at the middle of its bone (its rotation
// given as [0, 0, 0]), every node at its body's lower end; one node of the
// ragdoll-to-animation list is unknown.
inline std::vector<uint8_t> DollBinding() {
    datakit::RagdollBinding binding;
    for (const Bone& bone : kBones)
        binding.AddBone(bone.node, std::u16string(bone.body, bone.body + std::char_traits<char>::length(bone.body)),
                        bone.top - bone.bottom);
    binding.fromAnimation.push_back(
        TpoNode::Array({TpoNode::Array({TpoNode::String(u"Nowhere"), TpoNode::String(u"hand")}), Vec({0, 0, 0}),
                        Vec({0, 0, 0, 1})}));
    binding.toAnimation.push_back(TpoNode::Array(
        {TpoNode::Array({TpoNode::String(u"hand"), TpoNode::String(u"Tail")}), Vec({0, 0, 0}), Vec({0, 0, 0, 1})}));
    return binding.Write(datakit::Endian::Big);
}

class RagdollFixture : public modeltest::ModelFixture {
protected:
    static constexpr float kStep = 1.0f / 60.0f;

    void SetUp() override {
        ModelFixture::SetUp();
        Write("DOLL.RAB", datakit::WriteModelArchive({{u"Doll.mdb", u"Model", datakit::WriteMdb(DollModel())}}));
        Write("DOLL.CAS", datakit::WriteCas(IdleController()));
        Write("DOLL.HKT", datakit::WriteRagdollCollisionFile(DollSpec()));
        Write("MAP.SHKT", datakit::WriteMapMeshCollisionFile(datakit::FlatGridMesh(4, 4.0f, 0.0f, 1)));
        HktReader::StartUp();
        m_manager = tpk::res::ResourceManager::CreateInstance();
        tpk::res::RegisterResourceLoaders(*m_manager);
        tpm::res::InstallArchiveHolder();
        m_manager->RequestLoad(u"app:/doll.rab", 4, 0);
        m_manager->Flush();
        xgs::game::PhysicsWorld::SetScene(&m_holder);
        m_holder.Create(nullptr);
        CollisionFilter::CreateInstance();
        datakit::TpoWriter writer;
        writer.Add(u"animation_model",
                   TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/doll.rab"), TpoNode::String(u"Doll.mdb")}),
                                   TpoNode::String(u"app:/doll.cas")}));
        m_parameters = writer.Write(datakit::Endian::Little);
        ASSERT_TRUE(m_document.Attach(m_parameters.data(), m_parameters.size()));
        m_binding = DollBinding();
    }
    void TearDown() override {
        m_map.Release();
        m_mapFile.Release();
        CollisionFilter::DestroyInstance();
        m_holder.EmptyWorld();
        m_holder.Destroy();
        xgs::game::PhysicsWorld::SetScene(nullptr);
        m_manager->FreeGroup(4);
        tpm::res::UninstallArchiveHolder();
        tpk::res::ResourceManager::DestroyInstance();
        EXPECT_EQ(HktReader::EntryCount(), 0u);
        HktReader::ShutDown();
        ModelFixture::TearDown();
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_FALSE(bytes.empty()) << name;
        ASSERT_TRUE(m_dir.Write(name, std::string(bytes.begin(), bytes.end())));
    }
    // Files of a sample-data list under their folders, in upper case as
    // virtual paths are looked up.
    void WriteFiles(const std::vector<datakit::CpkFileSpec>& files) {
        for (const datakit::CpkFileSpec& file : files) {
            std::string path = file.directory + "/" + file.name;
            for (char& ch : path) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            Write(path, file.data);
        }
    }

    // The model with its root at (x, y, z).
    bool CreateModel(AnimationModel& model, float x = 0.0f, float y = 0.0f, float z = 0.0f) {
        if (!model.CreateFromParameter(animtest::Translation(x, y, z), m_document, u"animation_model", 0))
            return false;
        model.Nodes().UpdateWorldMatrices(0);
        return true;
    }
    bool Init(RagdollController& ragdoll, AnimationModel& model, int32_t mode) {
        return ragdoll.Initialize(&model, u"app:/doll.hkt", m_binding.data(), m_binding.size(), mode, &m_ids,
                                  nullptr);
    }
    // The map's floor (top face at y 0, 16 x 16) in the world.
    void AddMap() {
        ASSERT_TRUE(m_mapFile.Open(u"app:/map.shkt"));
        m_map = m_mapFile.GetFirstPhysicsSystem()->bodies[0]->Clone();
        ASSERT_TRUE(World().AddEntity(m_map.Get()));
    }
    // One owner step: pose, animation to ragdoll, world step, ragdoll to
    // animation, world matrices.
    void Step(AnimationModel& model, RagdollController& ragdoll, float frames = 0.0f) {
        if (frames > 0.0f) {
            model.Controller().Update(frames);
            model.Controller().ComputePose(0);
        }
        model.Nodes().UpdateWorldMatrices(0);
        ragdoll.ApplyAnimationPose();
        World().Step(kStep);
        ragdoll.Update();
        model.Nodes().UpdateWorldMatrices(0);
    }

    pal::physics::World& World() { return *m_holder.GetWorld(); }
    static tpk::mt::Vector Position(const RagdollController& ragdoll, size_t body) {
        return xgs::havok::FromPhysics(ragdoll.GetBody(body).rigidBody->GetPosition());
    }
    static tpk::mt::Vector NodeAt(AnimationModel& model, const char16_t* node) {
        return model.Nodes().FindNode(node)->world.GetRow(3);
    }
    bool Jointed(RagdollController& ragdoll, size_t a, size_t b) {
        RagdollController::Constraint* c = ragdoll.FindConstraint(&ragdoll.GetBody(a), &ragdoll.GetBody(b));
        return c && c->added && c->instance->GetWorld() == &World();
    }

    tpk::res::ResourceManager* m_manager = nullptr;
    xgs::game::PhysicsWorld m_holder;
    std::vector<uint8_t> m_parameters;
    tpk::TpoDocument m_document;
    std::vector<uint8_t> m_binding;
    int32_t m_ids = 100;
    HktReader m_mapFile;
    pal::physics::Ref<pal::physics::RigidBody> m_map;
};

}  // namespace ragdolltest
