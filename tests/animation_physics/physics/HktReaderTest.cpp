/*
 * Checks the shared cache of collision files behind the reader handles: handles on one path share
 * one loaded entry, the last release frees it, and a failed open leaves nothing behind. The
 * fixture writes real files to a temporary folder, mounts it and starts the reader; the tests then
 * follow entry counts, reference counts, the load counter and the traced text. One test hands the
 * loading to the resource manager and steps the loaded bodies in a world. Handles must be gone
 * when a test body ends, since TearDown expects an empty cache.
 */
#include "animation_physics/physics/HktReader.h"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>

#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/physics/RigidBody.h"
#include "base/fs/IoPathConverter.h"
#include "base/resource/ResourceKinds.h"
#include "base/resource/ResourceManager.h"
#include "base/text/Utf.h"
#include "platform/physics/World.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/physics/CollisionFileWriter.h"

namespace {

// Two upright bones end to end, y 1 to 1.5 and 1.5 to 2. The tip's parent is an index into bones,
// so root has to come first in the list. The pair yields one constraint.
datakit::RagdollSpec TwoBones() {
    datakit::RagdollSpec spec;
    datakit::RagdollBoneSpec root;
    root.name = "root";
    root.from[1] = 1.0f;
    root.to[1] = 1.5f;
    datakit::RagdollBoneSpec tip = root;
    tip.name = "tip";
    tip.parent = 0;
    tip.from[1] = 1.5f;
    tip.to[1] = 2.0f;
    spec.bones = {root, tip};
    return spec;
}

// Collision files in a temporary folder reached through "APP:/" (cache keys
// are upper-cased, so the files carry upper-case names).
class HktReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        // The traced names show cached paths with backslashes, while the mount is spelled with a
        // slash; the replacement lets such paths match it.
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        ASSERT_TRUE(m_dir.Write("RAGDOLL.HKT", datakit::WriteRagdollCollisionFile(TwoBones())));
        ASSERT_TRUE(m_dir.Write("MAP/BLOCK.SHKT",
                                datakit::WriteMapMeshCollisionFile(datakit::FlatGridMesh(2, 1.0f, 0.0f, 2))));
        // Readable but cut short after its opening text, so it fails in parsing, not in reading as
        // a missing file does.
        ASSERT_TRUE(m_dir.Write("BROKEN.HKT", std::string("BULLETf-v324 and then nothing of the rest")));
        HktReader::StartUp();
    }
    void TearDown() override {
        // The handles local to a test have been destroyed by now, so a count above 0 means that a
        // reference was leaked.
        EXPECT_EQ(HktReader::EntryCount(), 0u);
        HktReader::ShutDown();
        tpk::fs::IoPathConverter::DestroyInstance();
    }
    testsupport::TempDir m_dir;
};

TEST_F(HktReaderTest, OnePathInAnotherCaseOrSlashIsOneEntry) {
    testsupport::TraceCapture trace;
    // Loads are compared as a difference, so those counted before this point do not matter.
    const uint64_t loads = HktReader::LoadCount();
    HktReader a;
    HktReader b;
    ASSERT_TRUE(a.Open(u"APP:/ragdoll.hkt"));
    ASSERT_TRUE(b.Open(u"app:\\RAGDOLL.HKT"));
    EXPECT_EQ(a.GetContents(), b.GetContents());
    EXPECT_EQ(HktReader::EntryCount(), 1u);
    EXPECT_EQ(HktReader::ReferenceCount(u"APP:/RAGDOLL.HKT"), 2);
    EXPECT_EQ(HktReader::LoadCount(), loads + 1);
    EXPECT_TRUE(trace.Contains("HktReader(new : APP:\\RAGDOLL.HKT)"));
    // Takes the count from 2 to 1, so nothing may be deleted yet; the second release reaches 0 and
    // frees the entry.
    a.Release();
    EXPECT_FALSE(trace.Contains("HktReader(delete"));
    b.Release();
    EXPECT_TRUE(trace.Contains("HktReader(delete : APP:\\RAGDOLL.HKT)"));
    EXPECT_EQ(HktReader::EntryCount(), 0u);
}

TEST_F(HktReaderTest, ReopeningTheHeldPathKeepsTheEntry) {
    HktReader reader;
    ASSERT_TRUE(reader.Open(u"APP:/RAGDOLL.HKT"));
    const pal::physics::CollisionFile* contents = reader.GetContents();
    const uint64_t loads = HktReader::LoadCount();
    testsupport::TraceCapture trace;
    // Dropping the old reference before taking the new one would bring the count from 1 to 0, and
    // the file would be deleted and read again. Counting the handle twice would leave 2.
    ASSERT_TRUE(reader.Open(u"APP:/RAGDOLL.HKT"));
    EXPECT_EQ(reader.GetContents(), contents);
    EXPECT_EQ(HktReader::LoadCount(), loads);
    EXPECT_EQ(HktReader::ReferenceCount(u"APP:/RAGDOLL.HKT"), 1);
    EXPECT_FALSE(trace.Contains("HktReader(delete"));
}

TEST_F(HktReaderTest, AFailedOpenLeavesTheHandleEmpty) {
    struct Case {
        const char16_t* path;
        const char* traced;
    };
    const Case kCases[] = {
        {u"APP:/MISSING.HKT", "hktReader::Creator( read error. APP:\\MISSING.HKT)"},
        {u"APP:/BROKEN.HKT", "hktReader::Creator( parse error. APP:\\BROKEN.HKT)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.traced);
        HktReader reader;
        // The handle starts out holding a good file, so the failing open must also let go of that
        // one instead of keeping it.
        ASSERT_TRUE(reader.Open(u"APP:/MAP/BLOCK.SHKT"));
        testsupport::TraceCapture trace;
        EXPECT_FALSE(reader.Open(c.path));
        EXPECT_FALSE(reader.IsOpen());
        EXPECT_EQ(reader.GetContents(), nullptr);
        EXPECT_EQ(reader.GetFirstPhysicsSystem(), nullptr);
        EXPECT_TRUE(trace.Contains(c.traced));
        // The file it held before is gone with the last handle, and the
        // failed path left no entry.
        EXPECT_TRUE(trace.Contains("HktReader(delete : APP:\\MAP\\BLOCK.SHKT)"));
        EXPECT_EQ(HktReader::EntryCount(), 0u);
    }
}

TEST_F(HktReaderTest, ConcurrentOpensOfOnePathReadItOnce) {
    // One round may miss the overlap of the two opens, hence the repeats. The readers die at the
    // end of each round, which empties the cache, so the next round has to load again.
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const uint64_t loads = HktReader::LoadCount();
        HktReader readers[2];
        bool opened[2] = {false, false};
        // Holds both threads until the second arrives, so that the two calls to Open start as
        // close together as possible.
        std::latch start(2);
        auto open = [&](int i) {
            start.arrive_and_wait();
            opened[i] = readers[i].Open(round % 2 ? u"APP:/RAGDOLL.HKT" : u"app:/ragdoll.hkt");
        };
        std::thread other(open, 1);
        open(0);
        // The results are read only after the join, which makes the other thread's writes visible
        // here; until then each thread touches its own array element.
        other.join();
        ASSERT_TRUE(opened[0] && opened[1]);
        EXPECT_EQ(readers[0].GetContents(), readers[1].GetContents());
        EXPECT_EQ(HktReader::LoadCount(), loads + 1);
        EXPECT_EQ(HktReader::ReferenceCount(u"APP:/RAGDOLL.HKT"), 2);
    }
}

TEST_F(HktReaderTest, AFileLoadedByTheResourceManagerJoinsAWorld) {
    // Installed before the manager loads the file, so that the loaded resource can hold a reader's
    // reference.
    xgs::havok::InstallHktResourceHolder();
    tpk::res::ResourceManager* manager = tpk::res::ResourceManager::CreateInstance();
    ASSERT_NE(manager, nullptr);
    tpk::res::RegisterResourceLoaders(*manager);
    manager->RequestLoad(u"APP:/RAGDOLL.HKT", 3, 0);
    manager->Flush();
    EXPECT_TRUE(manager->HasResource(u"APP:/RAGDOLL.HKT", 3, 0));
    // This one reference belongs to the resource manager; the handle opened below makes it 2.
    EXPECT_EQ(HktReader::ReferenceCount(u"APP:/RAGDOLL.HKT"), 1);
    {
        HktReader reader;
        ASSERT_TRUE(reader.Open(u"APP:/RAGDOLL.HKT"));
        EXPECT_EQ(HktReader::ReferenceCount(u"APP:/RAGDOLL.HKT"), 2);
        const pal::physics::PhysicsSystemData* system = reader.GetFirstPhysicsSystem();
        ASSERT_NE(system, nullptr);
        ASSERT_NE(system->FindBody("tip"), nullptr);
        ASSERT_EQ(system->constraints.size(), 1u);
        xgs::game::PhysicsWorld holder;
        holder.Create(nullptr);
        pal::physics::World* world = holder.GetWorld();
        // The bodies go in before the constraint that joins them.
        for (const auto& body : system->bodies) EXPECT_TRUE(world->AddEntity(body.Get()));
        EXPECT_TRUE(world->AddConstraint(system->constraints[0].Get()));
        const float before = system->FindBody("tip")->GetPosition().y;
        for (int i = 0; i < 10; ++i) holder.StepWorld(1.0f / 60.0f);
        // The tip falling over ten steps shows that the loaded body is movable and takes part in
        // the simulation.
        EXPECT_LT(system->FindBody("tip")->GetPosition().y, before);
        // The world holds bodies from the file's data, so it is emptied and destroyed while the
        // reader is still open.
        holder.EmptyWorld();
        holder.Destroy();
    }
    // The reader's block has ended, so the count is back to 1 and freeing group 3, the one used in
    // the request, drops the last reference.
    manager->FreeGroup(3);
    EXPECT_EQ(HktReader::ReferenceCount(u"APP:/RAGDOLL.HKT"), 0);
    tpk::res::ResourceManager::DestroyInstance();
    xgs::havok::UninstallHktResourceHolder();
    HktReader::StartUp();
}

TEST_F(HktReaderTest, ShutDownListsTheHandlesStillHeld) {
    HktReader reader;
    ASSERT_TRUE(reader.Open(u"APP:/RAGDOLL.HKT"));
    testsupport::TraceCapture trace;
    // Shutting down with a handle open reports the entry but does not free it. TearDown shuts down
    // a second time, so repeated calls must be accepted.
    HktReader::ShutDown();
    EXPECT_TRUE(trace.Contains("HktReader( error ref count : 1 APP:\\RAGDOLL.HKT)"));
    // The handle stays usable and its release frees the entry.
    EXPECT_NE(reader.GetFirstPhysicsSystem(), nullptr);
    reader.Release();
    EXPECT_EQ(HktReader::EntryCount(), 0u);
}

}  // namespace
