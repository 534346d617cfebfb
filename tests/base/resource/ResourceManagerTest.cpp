/*
 * Drives the resource manager through its public calls and reads the outcome back from its
 * entries, the file cache's reference counts, the fake holders, the probe loader's path list and
 * the captured trace. Requests are carried out on the loader thread, so a test usually posts them,
 * calls Flush and only then looks at the results. An entry is known by path, system group and user
 * group, and freeing a group drops its entries. The fixture builds a new manager for each test,
 * while the probe is one static object that is reset in between.
 */
#include "base/resource/ResourceManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"
#include "tests/base/resource/ResourceFixture.h"

namespace {

using datakit::TpoNode;
using datakit::TpoWriter;
using restest::Probe;
using tpk::res::ResourceManager;
using tpk::fs::FileBufferCacheBase;
using tpk::fs::FileBufferHandle;
using tpk::res::HeldKind;
using tpk::res::ResourceLoader;

class ResourceManagerTest : public restest::ResourceFixture {
protected:
    // The tests expect 0 for a path that nothing holds any longer.
    static int32_t CacheReferences(const char16_t* path) {
        return FileBufferCacheBase::Instance().ReferenceCount(path);
    }
};

// The second request spells the same path differently and adds nothing, because paths are compared
// in their normalized form. The same path in group 0 makes a second entry, which takes its own
// reference on the one cached buffer. The references therefore go 1, 2, 1, 0 as the groups come
// and go.
TEST_F(ResourceManagerTest, OneEntryPerKeyAndGroupsShareTheCachedFile) {
    WriteFile("MODEL.MDB", "model bytes");
    m_manager->RequestLoad(u"app:/model.mdb", 4, 0);
    m_manager->RequestLoad(u"APP:\\MODEL.MDB", 4, 0);
    m_manager->Flush();
    EXPECT_EQ(m_manager->ResourceCount(), 1u);
    EXPECT_EQ(CacheReferences(u"app:/model.mdb"), 1);

    m_manager->RequestLoad(u"app:/model.mdb", 0, 0);
    m_manager->Flush();
    EXPECT_EQ(m_manager->ResourceCount(), 2u);
    EXPECT_EQ(CacheReferences(u"app:/model.mdb"), 2);

    m_manager->FreeGroup(4);
    EXPECT_FALSE(m_manager->HasResource(u"app:/model.mdb", 4, 0));
    EXPECT_TRUE(m_manager->HasResource(u"app:/model.mdb", 0, 0));
    EXPECT_EQ(CacheReferences(u"app:/model.mdb"), 1);

    m_manager->FreeGroup(0);
    EXPECT_EQ(CacheReferences(u"app:/model.mdb"), 0);
}

// FreeUserGroup(7) drops an entry only where the system group is 4 and the user group is 7, so {3,
// 7} and {0, 7} stay. That leaves four of the five entries; FreeGroup(3) then takes one more
// without regard to its user group, which gives 3.
TEST_F(ResourceManagerTest, FreeUserGroupTouchesOnlyMissionData) {
    WriteFile("A.BIN", "a");
    const struct {
        int32_t system;
        int32_t user;
    } kGroups[] = {{4, 7}, {4, 8}, {3, 7}, {0, 7}, {4, -1}};
    for (const auto& g : kGroups) m_manager->RequestLoad(u"app:/a.bin", g.system, g.user);
    m_manager->Flush();
    ASSERT_EQ(m_manager->ResourceCount(), 5u);

    m_manager->FreeUserGroup(7);
    EXPECT_FALSE(m_manager->HasResource(u"app:/a.bin", 4, 7));
    EXPECT_TRUE(m_manager->HasResource(u"app:/a.bin", 4, 8));
    EXPECT_TRUE(m_manager->HasResource(u"app:/a.bin", 3, 7));
    EXPECT_TRUE(m_manager->HasResource(u"app:/a.bin", 0, 7));

    m_manager->FreeGroup(3);
    EXPECT_EQ(m_manager->ResourceCount(), 3u);
    EXPECT_TRUE(m_manager->HasResource(u"app:/a.bin", 4, -1));
}

// Requests go in unsorted and the keys come back by system group, then user group, both compared
// as signed numbers: -1 comes before 0, and within group 0, -3 comes before 5.
TEST_F(ResourceManagerTest, KeysAreOrderedByGroupsThenPath) {
    m_manager->RequestLoad(u"app:/b.probe", 1, 0);
    m_manager->RequestLoad(u"app:/a.probe", 0, 5);
    m_manager->RequestLoad(u"app:/c.probe", 0, -3);
    m_manager->RequestLoad(u"app:/a.probe", -1, 9);
    m_manager->Flush();
    const auto keys = m_manager->GetResourceKeys();
    ASSERT_EQ(keys.Count(), 4u);
    const int32_t kExpected[][2] = {{-1, 9}, {0, -3}, {0, 5}, {1, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(keys[i].systemGroup, kExpected[i][0]) << i;
        EXPECT_EQ(keys[i].userGroup, kExpected[i][1]) << i;
    }
}

TEST_F(ResourceManagerTest, PathsUpToTheLimitAreQueuedLongerOnesDropped) {
    const std::u16string head = u"app:/";
    const std::u16string tail = u".probe";
    // Pads with x until the whole path has exactly the given number of units. The head takes 5 and
    // the tail 6, so 20 units would leave room for 9 x's.
    auto pathOf = [&](size_t units) { return head + std::u16string(units - head.size() - tail.size(), u'x') + tail; };
    const std::u16string longest = pathOf(ResourceLoader::MAX_PATH_LENGTH - 1);
    const std::u16string tooLong = pathOf(ResourceLoader::MAX_PATH_LENGTH);
    testsupport::TraceCapture trace;
    // The overlong path goes first, so the other one arriving alone also shows that a dropped
    // request does not disturb the next.
    m_manager->RequestLoad(tooLong.c_str(), 4, 0);
    m_manager->RequestLoad(longest.c_str(), 4, 0);
    m_manager->Flush();
    const auto paths = Probe::Get().Paths();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], tpk::fs::PathKey(longest).Text());
    EXPECT_TRUE(trace.Contains("ResourceManager::RequestLoad: path longer than 1023 units dropped"));
}

TEST_F(ResourceManagerTest, ExtensionPicksTheLoader) {
    struct Case {
        const char* name;
        const char16_t* path;
        const char* file;  // written for the default loader
        int kind;          // held kind, or -1 for the default loader
    };
    const Case kCases[] = {
        {"lower", u"app:/t1.dds", nullptr, int(HeldKind::Texture)},
        {"upper", u"app:/t2.DDS", nullptr, int(HeldKind::Texture)},
        {"mixed", u"app:/t3.Dds", nullptr, int(HeldKind::Texture)},
        {"two dots", u"app:/t4.tpo.dds", nullptr, int(HeldKind::Texture)},
        {"archive entry", u"app:/pack.rab@skin.dds", nullptr, int(HeldKind::Texture)},
        {"mrab", u"app:/m.mrab", nullptr, int(HeldKind::Archive)},
        {"rab", u"app:/m.rab", nullptr, int(HeldKind::Archive)},
        {"shkt upper", u"APP:/COLL.SHKT", nullptr, int(HeldKind::PhysicsFile)},
        {"hkt", u"app:/coll.hkt", nullptr, int(HeldKind::PhysicsFile)},
        {"map", u"app:/stage.mac", nullptr, int(HeldKind::Map)},
        {"sound", u"app:/se.acb", nullptr, int(HeldKind::SoundBank)},
        {"dot in folder", u"app:/dir.v2/file", "DIR.V2/FILE", -1},
        {"no dot", u"app:/plain", "PLAIN", -1},
        {"unknown", u"app:/m.mdb", "M.MDB", -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.file) WriteFile(c.file, "x");
        std::vector<size_t> before;
        // The holders keep their lists from case to case, so each case compares with the counts
        // taken just before its own request.
        for (int k = 0; k < kKinds; ++k) before.push_back(Holder(HeldKind(k)).Acquired().size());
        m_manager->RequestLoad(c.path, 4, 0);
        m_manager->Flush();
        EXPECT_TRUE(m_manager->HasResource(c.path, 4, 0));
        for (int k = 0; k < kKinds; ++k) {
            const auto acquired = Holder(HeldKind(k)).Acquired();
            // With kind -1 no k matches, so the other branch checks that no holder was asked.
            if (k == c.kind) {
                ASSERT_EQ(acquired.size(), before[k] + 1);
                EXPECT_EQ(acquired.back(), tpk::fs::PathKey(c.path).Text());
            } else {
                EXPECT_EQ(acquired.size(), before[k]) << "kind " << k;
            }
        }
    }
}

// The fake holder returns null for a path containing MISSING, and a load that gets no reference
// leaves no entry. a.dds is held once per group, so the texture count goes 2, 1, 0, whereas the
// map is still held after its group is freed.
TEST_F(ResourceManagerTest, HeldKindsReleaseWithTheirGroupExceptMaps) {
    m_manager->RequestLoad(u"app:/a.dds", 4, 0);
    m_manager->RequestLoad(u"app:/a.dds", 3, 0);
    m_manager->RequestLoad(u"app:/stage.mac", 4, 0);
    m_manager->RequestLoad(u"app:/MISSING.dds", 4, 0);
    m_manager->Flush();
    EXPECT_FALSE(m_manager->HasResource(u"app:/MISSING.dds", 4, 0));
    EXPECT_EQ(Holder(HeldKind::Texture).Held(), 2);
    m_manager->FreeGroup(4);
    EXPECT_EQ(Holder(HeldKind::Texture).Held(), 1);
    EXPECT_EQ(Holder(HeldKind::Map).Held(), 1);
    m_manager->FreeGroup(3);
    EXPECT_EQ(Holder(HeldKind::Texture).Held(), 0);
}

TEST_F(ResourceManagerTest, UnwiredKindLoadsNothingAndSaysSo) {
    // Nothing has to be put back afterwards: TearDown clears the holders and the next SetUp
    // installs them again.
    tpk::res::SetResourceHolder(HeldKind::SoundBank, nullptr);
    testsupport::TraceCapture trace;
    m_manager->RequestLoad(u"app:/se.acb", 4, 0);
    m_manager->Flush();
    EXPECT_EQ(m_manager->ResourceCount(), 0u);
    EXPECT_TRUE(trace.Contains("ResourceManager: no loader for APP:\\SE.ACB (sound bank files are not wired yet)"));
}

// A failed load uses up its request and leaves no entry, so nothing marks the path as already
// tried. The later request goes to the disk again and finds the file.
TEST_F(ResourceManagerTest, MissingFileIsConsumedAndRetriedLater) {
    m_manager->RequestLoad(u"app:/late.bin", 4, 0);
    m_manager->Flush();
    EXPECT_EQ(m_manager->ResourceCount(), 0u);
    WriteFile("LATE.BIN", "now");
    m_manager->RequestLoad(u"app:/late.bin", 4, 0);
    m_manager->Flush();
    EXPECT_TRUE(m_manager->HasResource(u"app:/late.bin", 4, 0));
}

// The lists are walked depth first: OTHER.TPO brings R2.PROBE before the walk returns to the
// game_sound list of PARAM.TPO. A path already recorded under the same groups is skipped, which
// ends both the self-reference and the loop from param to other and back. This needs a file to be
// recorded before its list is followed.
TEST_F(ResourceManagerTest, ParameterFileBringsItsListInOrderAndEndsOnCycles) {
    TpoWriter param;
    param.Add(u"resource", Texts({u"app:/r1.probe", u"app:/param.tpo", u"app:/other.tpo"}));
    param.Add(u"game_sound", Texts({u"app:/s1.probe", u"app:/s2.probe"}));
    WriteTpo("PARAM.TPO", param);
    TpoWriter other;
    other.Add(u"resource", Texts({u"app:/param.tpo", u"app:/r2.probe"}));
    WriteTpo("OTHER.TPO", other);

    testsupport::TraceCapture trace;
    m_manager->RequestLoad(u"app:/param.tpo", 4, 2);
    m_manager->Flush();
    const std::vector<std::string> kExpected = {"APP:\\PARAM.TPO", "APP:\\R1.PROBE", "APP:\\OTHER.TPO",
                                                "APP:\\R2.PROBE",  "APP:\\S1.PROBE", "APP:\\S2.PROBE"};
    EXPECT_EQ(Recorded(trace), kExpected);
    // Dependencies take over both groups of the request that brought them in.
    for (const auto& key : m_manager->GetResourceKeys()) {
        EXPECT_EQ(key.systemGroup, 4);
        EXPECT_EQ(key.userGroup, 2);
    }
}

TEST_F(ResourceManagerTest, InvalidParameterFileIsNotRecordedAndItsListIgnored) {
    // The lambda can call Texts without a capture because Texts is a static member of the fixture.
    std::vector<uint8_t> bytes = [] {
        TpoWriter w;
        w.Add(u"resource", Texts({u"app:/r1.probe"}));
        return w.Write(datakit::Endian::Big);
    }();
    bytes[4] ^= 0xFF;  // version word
    ASSERT_TRUE(m_dir.Write("BAD.TPO", bytes));
    testsupport::TraceCapture trace;
    m_manager->RequestLoad(u"app:/bad.tpo", 4, 0);
    m_manager->Flush();
    EXPECT_EQ(m_manager->ResourceCount(), 0u);
    // R1.PROBE must not reach its loader, as a list counts only once its file has been accepted.
    EXPECT_TRUE(Probe::Get().Paths().empty());
    EXPECT_TRUE(trace.Contains("invalid TPO data : "));
}

TEST_F(ResourceManagerTest, QuitFlagStopsLoading) {
    WriteFile("A.BIN", "a");
    // The manager is given the address of this local, so it has to be destroyed before the test
    // body ends; TearDown would come too late.
    std::atomic<bool> quitting{true};
    m_manager->SetQuitFlag(&quitting);
    m_manager->RequestLoad(u"app:/a.bin", 4, 0);
    m_manager->RequestLoad(u"app:/b.probe", 4, 0);
    m_manager->Flush();
    EXPECT_EQ(m_manager->ResourceCount(), 0u);
    EXPECT_TRUE(Probe::Get().Paths().empty());
    // Queued loads are still consumed when the manager goes.
    m_manager->RequestLoad(u"app:/c.probe", 4, 0);
    ResourceManager::DestroyInstance();
    m_manager = nullptr;
    EXPECT_TRUE(Probe::Get().Paths().empty());
}

// There is no Flush here: destroying the manager has to work through the queue by itself. The
// probe is static and outlives the manager, so its list can still be read afterwards. With i from
// 0 to 19 the names run from qa to qt.
TEST_F(ResourceManagerTest, DestructionCarriesOutQueuedLoadsFirst) {
    for (int i = 0; i < 20; ++i) {
        const std::u16string path = u"app:/q" + std::u16string(1, char16_t(u'a' + i)) + u".probe";
        m_manager->RequestLoad(path.c_str(), 4, 0);
    }
    ResourceManager::DestroyInstance();
    // TearDown calls DestroyInstance again, which the manager has to accept; clearing the pointer
    // keeps the fixture from holding a dead address.
    m_manager = nullptr;
    EXPECT_EQ(Probe::Get().Paths().size(), 20u);
}

TEST_F(ResourceManagerTest, FlushWaitsForRequestsBeyondTheRingSize) {
    // About 2000 units of messages through a 1152-unit ring: the producers
    // wait for space and the loader hands units back across the wrap.
    constexpr int kRequests = 400;
    // Lengths differ from request to request, so messages meet the end of the ring at varying
    // offsets. i = 8 gives app:/many/pp8.probe, and the paths run from 18 to 26 units.
    auto pathOf = [](int i) {
        return u"app:/many/" + std::u16string(1 + i % 7, u'p') + tpk::text::Utf8ToUtf16(std::to_string(i)) +
               u".probe";
    };
    for (int i = 0; i < kRequests; ++i) m_manager->RequestLoad(pathOf(i).c_str(), 4, i);
    m_manager->Flush();
    const auto paths = Probe::Get().Paths();
    ASSERT_EQ(paths.size(), size_t(kRequests));
    // Comparing by index also checks that requests are served in the order they were posted,
    // across the wrap as well.
    for (int i = 0; i < kRequests; ++i) ASSERT_EQ(paths[i], tpk::fs::PathKey(pathOf(i)).Text()) << i;
    EXPECT_EQ(m_manager->ResourceCount(), size_t(kRequests));
    EXPECT_TRUE(m_manager->IsIdle());
}

TEST_F(ResourceManagerTest, NotIdleWhileALoadRuns) {
    // The gate has to be armed before the request, or the load could be over before anyone looks.
    // Once entered is set, the load is known to be running. Flush may come only after the gate is
    // opened, since it would otherwise wait for a load that cannot end.
    Probe::Get().gated.store(true);
    m_manager->RequestLoad(u"app:/slow.probe", 4, 0);
    ASSERT_TRUE(Probe::Get().entered.Wait());
    EXPECT_FALSE(m_manager->IsIdle());
    Probe::Get().gate.Set();
    m_manager->Flush();
    EXPECT_TRUE(m_manager->IsIdle());
}

// Joining when already joined and leaving when already out change nothing; the state is a plain
// yes or no and not a count.
TEST_F(ResourceManagerTest, PhysicsMembershipTogglesOnce) {
    EXPECT_TRUE(m_manager->IsPhysicsJoined());  // joined by the constructor
    m_manager->JoinPhysicsMemory();
    EXPECT_TRUE(m_manager->IsPhysicsJoined());
    m_manager->LeavePhysicsMemory();
    EXPECT_FALSE(m_manager->IsPhysicsJoined());
    m_manager->LeavePhysicsMemory();
    EXPECT_FALSE(m_manager->IsPhysicsJoined());
}

TEST_F(ResourceManagerTest, JoiningPhysicsMemoryLetsOtherThreadsPostWhileItWaits) {
    // The loader thread is held inside a load, so the join's flush waits;
    // another thread must still be able to post requests meanwhile.
    Probe::Get().gated.store(true);
    m_manager->RequestLoad(u"app:/held.probe", 4, 0);
    ASSERT_TRUE(Probe::Get().entered.Wait());
    std::atomic<bool> joining{false};
    // Nothing outside can see the moment the join starts to wait, so the flag is raised just
    // before the call. The producer spins on it, which puts its posts during that wait or close to
    // it.
    std::thread joiner([&] {
        joining.store(true);
        m_manager->JoinPhysicsMemory();
    });
    pal::os::Event posted(true);
    std::thread producer([&] {
        while (!joining.load()) std::this_thread::yield();
        // Well within what the ring holds, but more than can slip in before
        // the join is under way.
        for (int i = 0; i < 100; ++i) m_manager->RequestLoad(u"app:/later.probe", 4, 0);
        posted.Set();
    });
    // A bounded wait only as a safety net: the posts need no loader progress.
    const bool postedWhileJoining = posted.Wait(10000);
    // The gate must open before the threads are joined, because the joiner stays in its flush
    // until the held load ends. It then stays open, so the load of later.probe, which still finds
    // gated set, passes straight through.
    Probe::Get().gate.Set();
    producer.join();
    joiner.join();
    EXPECT_TRUE(postedWhileJoining);
    EXPECT_TRUE(m_manager->IsPhysicsJoined());
    m_manager->Flush();
    // The 100 posts share one key and make a single entry beside the held one.
    EXPECT_EQ(m_manager->ResourceCount(), 2u);
}

// Extensions are compared without regard to case and the first registration wins, so the request
// below still reaches the probe.
TEST_F(ResourceManagerTest, SecondLoaderOfAnExtensionIsRefused) {
    testsupport::TraceCapture trace;
    m_manager->RegisterLoaderCallback(u".PROBE", &ResourceManager::CreateDefaultFileResource);
    EXPECT_TRUE(trace.Contains("ResourceLoader::RegisterLoaderCallback( .PROBE へのコールバック登録が重複しています。)"));
    m_manager->RequestLoad(u"app:/still.probe", 4, 0);
    m_manager->Flush();
    EXPECT_EQ(Probe::Get().Paths().size(), 1u);
}

// The road of an object's parameter file: requested by path, loaded on the
// loader thread with its dependencies, then read by the main thread from the
// file cache by key.
TEST_F(ResourceManagerTest, ParameterFileIsReadyInTheCacheAfterFlush) {
    TpoWriter param;
    param.Add(u"life", TpoNode::Int(1234));
    param.Add(u"name", TpoNode::String(u"soldier"));
    // body.mdb goes to the default loader and needs the file written below; skin.dds goes to the
    // fake texture holder, which needs none.
    param.Add(u"resource", Texts({u"app:/obj/body.mdb", u"app:/obj/skin.dds"}));
    WriteTpo("OBJ/PARAM.TPO", param);
    WriteFile("OBJ/BODY.MDB", "mdb");

    m_manager->RequestLoad(u"app:/obj/param.tpo", 4, 0);
    m_manager->Flush();
    EXPECT_TRUE(m_manager->HasResource(u"app:/obj/body.mdb", 4, 0));
    EXPECT_TRUE(m_manager->HasResource(u"app:/obj/skin.dds", 4, 0));
    ASSERT_EQ(CacheReferences(u"app:/obj/param.tpo"), 1);

    FileBufferHandle file;
    ASSERT_TRUE(file.Open(u"app:/obj/param.tpo"));
    tpk::TpoDocument document;
    ASSERT_TRUE(document.Attach(file.Data(), file.Size()));
    EXPECT_EQ(document.GetInt(u"life"), 1234);
    EXPECT_EQ(std::u16string(document.GetString(u"name", u"")), u"soldier");
    // The handle has its own reference beside the entry's, so it must be released before the count
    // can reach 0. The document was attached to the handle's bytes and is not read after this
    // point.
    file.Release();
    m_manager->FreeGroup(4);
    EXPECT_EQ(CacheReferences(u"app:/obj/param.tpo"), 0);
}

}  // namespace
