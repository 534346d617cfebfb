/*
 * Opens model archives by path and checks how their entries become grouped resources, how handles
 * share one read, and how a model taken from an archive draws. Tests write an archive into the
 * fixture's folder and open it under "app:/"; the normalised, upper-cased path decides which opens
 * share a read, so the files need upper-case names. Sharing is observed through two numbers, the
 * calls of the probe loader and the reference count of a path. Both are static and not tied to one
 * handle, so a test must let go of its handles before it expects a path's count to be 0.
 */
#include "graphics/model/ResourceArchive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

#include "base/resource/ResourceKinds.h"
#include "base/resource/ResourceManager.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/StreamResourceManager.h"
#include "tests/graphics/model/ModelTestSupport.h"
#include "tools/datakit/dds/DdsWriter.h"

namespace {

using modeltest::ModelFixture;
using tpm::res::ModelResource;
using tpm::res::ResourceArchive;

// Archives written into the test folder; counts the loader calls of a probe
// group to tell a fresh read from a shared one.
class ResourceArchiveTest : public ModelFixture {
protected:
    // Static because the probe is registered as a plain function with no fixture to reach, and
    // atomic because the threaded tests read archives on several threads at once.
    static std::atomic<int>& ProbeCalls() {
        static std::atomic<int> s_calls{0};
        return s_calls;
    }
    static tpk::ut::SmartPtr<tpm::res::ResourceBase> Probe(xgl::gs::Device*, tpm::RenderSystemResource*,
                                                           const char16_t*, const char16_t*, const char16_t*,
                                                           const void*, uint64_t, tpm::res::ResourceGroup&) {
        ++ProbeCalls();
        // An empty resource, not null, so that the entry is kept and the threaded test can compare
        // the group's entry count with the number written.
        return tpk::ut::MakeShared<tpm::res::ResourceBase>();
    }
    void SetUp() override {
        ModelFixture::SetUp();
        tpm::res::RegisterLoader(u"probe", &Probe);
        // The counter outlives a single test, so each one starts it again from zero.
        ProbeCalls() = 0;
    }
    void Write(const std::string& file, const std::vector<datakit::ModelArchiveEntry>& entries) {
        const std::vector<uint8_t> bytes = datakit::WriteModelArchive(entries);
        // A failed assertion here leaves only this helper; the calling test goes on and then fails
        // at its open.
        ASSERT_TRUE(m_dir.Write(file, std::string(bytes.begin(), bytes.end())));
    }
    static std::vector<uint8_t> Dds() { return datakit::WriteDds(datakit::DdsSpec{}); }
};

TEST_F(ResourceArchiveTest, EntriesLandInUpperCasedGroupsAndLookUpsIgnoreCase) {
    datakit::MdbSpec model = modeltest::OneMeshModel();
    // "Model" and "MODEL" must end in one group. The three bytes of "broken.mdb" are too short for
    // a header: that entry is dropped, but the archive still opens with the rest.
    Write("A.RAB", {{u"Weapon.mdb", u"Model", datakit::WriteMdb(model)},
                    {u"Arm.mdb", u"MODEL", datakit::WriteMdb(model)},
                    {u"broken.mdb", u"Model", {1, 2, 3}},
                    {u"x.bin", u"other", {1}}});
    ResourceArchive archive;
    testsupport::TraceCapture trace;
    ASSERT_TRUE(archive.Open(u"app:/a.rab"));
    auto& groups = archive.Entry()->list.groups;
    EXPECT_EQ(groups.size(), 3u);  // MODEL, TEXTURE (empty), OTHER
    EXPECT_TRUE(groups.count(u"TEXTURE"));
    EXPECT_TRUE(groups[u"TEXTURE"].entries.empty());
    EXPECT_TRUE(groups[u"OTHER"].entries.empty());  // no loader for the group
    EXPECT_NE(dynamic_cast<ModelResource*>(archive.FindResource(u"Model", u"weapon.mdb")), nullptr);
    // The first in name order: "ARM.MDB".
    EXPECT_EQ(archive.FindResource(u"model", nullptr), archive.FindResource(u"MODEL", u"Arm.mdb"));
    // A miss inside a known group and an unknown group both return null; only the trace tells them
    // apart.
    EXPECT_EQ(archive.FindResource(u"Model", u"broken.mdb"), nullptr);
    EXPECT_TRUE(trace.Contains("要求されたリソースが見つからない:broken.mdb"));
    EXPECT_EQ(archive.FindResource(u"Textures", u"x"), nullptr);
    EXPECT_TRUE(trace.Contains("リソースグループが見付からない Textures"));
}

TEST_F(ResourceArchiveTest, HandlesShareOneReadUntilTheLastIsReleased) {
    Write("P.RAB", {{u"one", u"probe", {1}}});
    {
        ResourceArchive a, b;
        ASSERT_TRUE(a.Open(u"app:/p.rab"));
        // The other spelling gives the same key, since the backslash is replaced and case does not
        // count. The second open therefore adds a reference and reads nothing.
        ASSERT_TRUE(b.Open(u"APP:\\P.RAB"));
        EXPECT_EQ(ResourceArchive::ReferenceCount(u"app:/p.rab"), 2);
        ResourceArchive c = a;
        EXPECT_EQ(ResourceArchive::ReferenceCount(u"app:/p.rab"), 3);
        // The archive has a single entry, so one probe call equals one read, however many handles
        // were opened or copied.
        EXPECT_EQ(ProbeCalls(), 1);
    }
    EXPECT_EQ(ResourceArchive::ReferenceCount(u"app:/p.rab"), 0);
    ResourceArchive again;
    ASSERT_TRUE(again.Open(u"app:/p.rab"));
    // The count had dropped to 0 and the contents with it, so this open reads the file afresh and
    // the calls go from 1 to 2.
    EXPECT_EQ(ProbeCalls(), 2);

    ResourceArchive missing;
    EXPECT_FALSE(missing.Open(u"app:/none.rab"));
    // A failed open must not leave a reference behind under its path.
    EXPECT_EQ(ResourceArchive::ReferenceCount(u"app:/none.rab"), 0);
}

TEST_F(ResourceArchiveTest, TwoThreadsOpeningOnePathReadItOnce) {
    std::vector<datakit::ModelArchiveEntry> entries;
    for (int i = 0; i < 40; ++i) entries.push_back({u"e" + tpk::text::Utf8ToUtf16(std::to_string(i)), u"probe", {1}});
    Write("T.RAB", entries);
    // The two opens meet at a different moment of the read in every round;
    // both threads stay up so that each round starts them together.
    constexpr int kRounds = 40;
    std::barrier sync(2);
    ResourceArchive archives[2];
    bool opened[2][kRounds] = {};
    int counts[kRounds] = {};
    int reads[kRounds] = {};
    bool same[kRounds] = {};
    // Three waits shape a round. The first starts both opens together, the second lets thread 0
    // look only once both are done, and the third keeps thread 1 from releasing while thread 0
    // still measures. Without the last one the count could read 1 instead of 2.
    testsupport::RunTogether(2, [&](int i) {
        for (int round = 0; round < kRounds; ++round) {
            sync.arrive_and_wait();
            opened[i][round] = archives[i].Open(u"app:/t.rab");
            sync.arrive_and_wait();
            if (i == 0) {
                counts[round] = ResourceArchive::ReferenceCount(u"app:/t.rab");
                // Taking the number and resetting it in one step readies the counter for the next
                // round; no read can be running here, as both opens have returned.
                reads[round] = ProbeCalls().exchange(0);
                same[round] = archives[0].Entry() == archives[1].Entry();
            }
            sync.arrive_and_wait();
            archives[i].Release();
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(opened[0][round] && opened[1][round]);
        // One probe call per entry: 40 means exactly one read, and 80 would mean that both threads
        // had read the file.
        EXPECT_EQ(reads[round], 40);
        EXPECT_EQ(counts[round], 2);
        EXPECT_TRUE(same[round]);
    }
    EXPECT_EQ(ResourceArchive::ReferenceCount(u"app:/t.rab"), 0);
}

TEST_F(ResourceArchiveTest, ThreadsOpeningAndReleasingArchivesAlwaysGetAWholeOne) {
    // Each opener opens and releases its own two archives in turn, so every
    // round reads an archive and erases it again, and now and then shares a
    // third one; its partner opens and releases the same two as fast as it
    // can, so that it meets every moment of those reads.
    constexpr int kOpeners = 4;
    constexpr int kRounds = 25;
    constexpr size_t kEntries = 8;
    std::vector<datakit::ModelArchiveEntry> entries;
    for (size_t i = 0; i < kEntries; ++i)
        entries.push_back({u"e" + tpk::text::Utf8ToUtf16(std::to_string(i)), u"probe", {1}});
    // Opener n owns the paths 2n and 2n + 1, and the shared one comes last at 2 * kOpeners = 8.
    // Changing the number of openers means changing this list as well.
    static const char16_t* const kPaths[] = {u"app:/a0.rab", u"app:/a1.rab", u"app:/b0.rab", u"app:/b1.rab",
                                             u"app:/c0.rab", u"app:/c1.rab", u"app:/d0.rab", u"app:/d1.rab",
                                             u"app:/all.rab"};
    // Keys are upper-cased: the files carry upper-case names.
    for (const char16_t* path : kPaths) Write(tpk::text::Utf16ToUtf8(tpk::fs::PathKey(path).Text().substr(5)), entries);
    std::atomic<int> openersLeft{kOpeners};
    std::atomic<int> failures{0};
    // An open that returned before the read was complete would show up here as a missing group or
    // as fewer than 8 entries.
    const auto whole = [&](const ResourceArchive& archive) {
        const tpm::res::ResourceGroup* group = archive.FindGroup(u"probe");
        return group && group->entries.size() == kEntries;
    };
    testsupport::RunTogether(2 * kOpeners, [&](int thread) {
        // Threads 4 to 7 are the partners: thread 5 gives 5 % 4 = 1 and so works on opener 1's
        // paths, "b0" and "b1".
        const int opener = thread % kOpeners;
        if (thread >= kOpeners) {
            // Partners run until the last opener is done, so that no opener is left without its
            // rival in the late rounds.
            for (uint32_t i = 0; openersLeft.load() > 0; ++i) {
                ResourceArchive archive;
                if (!archive.Open(kPaths[2 * opener + i % 2]) || !whole(archive)) ++failures;
            }
            return;
        }
        for (int round = 0; round < kRounds; ++round) {
            // True in rounds 0, 8, 16 and 24; in the others the round's parity picks one of the
            // opener's own two archives.
            const bool shared = round % 8 == 0;
            const char16_t* path = kPaths[shared ? 2 * kOpeners : 2 * opener + round % 2];
            ResourceArchive archive;
            if (!archive.Open(path) || !whole(archive)) {
                ++failures;
                // Going on instead of returning matters: the thread has to reach the decrement
                // below, or the partners would loop for ever.
                continue;
            }
            // Every open holds its own count: ours and the copy's at least.
            ResourceArchive copy = archive;
            // The count is only bounded from below, since the partner, or in a shared round other
            // openers, may hold the same archive at this moment.
            if (copy.Entry() != archive.Entry() || ResourceArchive::ReferenceCount(path) < 2) ++failures;
        }
        --openersLeft;
    });
    EXPECT_EQ(failures.load(), 0);
    for (const char16_t* path : kPaths) EXPECT_EQ(ResourceArchive::ReferenceCount(path), 0);
}

TEST_F(ResourceArchiveTest, LodEntriesLoseTheirFirstLodAndQueueTheFullTexture) {
    xgl::ren::StreamResourceManager& streams = xgl::ren::StreamResourceManager::Get();
    ASSERT_TRUE(streams.Start());
    streams.AddPause(1);  // keep the request queued
    // Only the first ".lod" is cut from a name, so "a.lod.b.lod.dds" becomes "a.b.lod.dds". The
    // full "grass.dds" would claim the same key as the shortened "grass.lod.dds", and the key goes
    // to the latter.
    Write("L.RAB", {{u"grass.lod.dds", u"TEXTURE", Dds()},
                    {u"a.lod.b.lod.dds", u"TEXTURE", Dds()},
                    {u"grass.dds", u"TEXTURE", Dds(), 1}});
    testsupport::TraceCapture trace;
    ResourceArchive archive;
    ASSERT_TRUE(archive.Open(u"app:/l.rab"));
    const auto& textures = archive.Entry()->list.groups[u"TEXTURE"].entries;
    EXPECT_TRUE(textures.count(u"GRASS.DDS"));
    EXPECT_TRUE(textures.count(u"A.B.LOD.DDS"));
    EXPECT_EQ(textures.size(), 2u);  // the passed-over full entry is not loaded
    EXPECT_TRUE(trace.Contains("grass.lod.dds => grass.dds"));
    // "grass.dds" exists in the archive, "a.b.lod.dds" does not.
    EXPECT_EQ(streams.QueuedCount(), 1u);
    // The queue is emptied while the pause still holds, so the request is dropped and not carried
    // out; only then is the pause taken back and the manager stopped.
    streams.Clear();
    streams.AddPause(-1);
    streams.Stop();
}

TEST_F(ResourceArchiveTest, SkinnedModelLoadsThroughTheResourceManagerAndDrawsInEveryPhase) {
    datakit::MdbSpec spec = modeltest::OneMeshModel();
    spec.nodes.resize(3);
    spec.nodes[1].parent = 0;
    spec.nodes[2].parent = 1;
    datakit::LinkMdbNodes(spec.nodes);
    spec.meshes[0].subMeshes[0].skinned = 1;
    spec.meshes[0].subMeshes[0].variant = 1;
    spec.materials.push_back(spec.materials[0]);
    spec.materials[1].blendMode = 2;
    spec.materials[1].name = -1;
    // Copied after the skinning fields are set, so both sub-meshes are skinned alike and differ
    // only in their material. The second material was likewise copied before the texture reference
    // was added and has none.
    spec.meshes[0].subMeshes.push_back(spec.meshes[0].subMeshes[0]);
    spec.meshes[0].subMeshes[1].material = 1;
    spec.textures.push_back({7, u"skin.dds"});
    datakit::MdbTextureRefSpec ref;
    ref.id = 7;
    spec.materials[0].textures.push_back(ref);
    Write("SOLDIER.RAB", {{u"skin.dds", u"TEXTURE", Dds()}, {u"Soldier.mdb", u"Model", datakit::WriteMdb(spec)}});

    tpk::res::ResourceManager* manager = tpk::res::ResourceManager::CreateInstance();
    ASSERT_NE(manager, nullptr);
    tpk::res::RegisterResourceLoaders(*manager);
    // The holder has to be in place before the request, as it is what keeps an archive loaded
    // through the manager open; the count of 1 after the flush is its reference.
    tpm::res::InstallArchiveHolder();
    manager->RequestLoad(u"app:/soldier.rab", 4, 0);
    manager->Flush();
    EXPECT_TRUE(manager->HasResource(u"app:/soldier.rab", 4, 0));
    EXPECT_EQ(ResourceArchive::ReferenceCount(u"app:/soldier.rab"), 1);
    {
        ResourceArchive archive;
        ASSERT_TRUE(archive.Open(u"app:/soldier.rab"));
        auto* model = dynamic_cast<ModelResource*>(archive.FindResource(u"Model", u"Soldier.mdb"));
        ASSERT_NE(model, nullptr);
        xgl::ren::Material& body = *model->materials.materials[0].material;
        EXPECT_TRUE(body.GetResource()->textures[body.FindTexture("diffuse")]->slots[0].Resource());

        tpm::ModelGpuData data;
        tpm::ModelInstance instance;
        data.InitializeNodes(model);
        ASSERT_TRUE(instance.Setup(archive, model, &data, nullptr));
        // Three holders: the resource manager, the local handle and the instance, which keeps a
        // handle of its own from Setup.
        EXPECT_EQ(ResourceArchive::ReferenceCount(u"app:/soldier.rab"), 3);
        data.CopyWorldMatricesToPalette();
        for (int32_t phase = 0; phase < 4; ++phase) {
            SCOPED_TRACE(phase);
            m_context.Unbind(xgl::gs::Context::kUnbindShaders);
            // The log is cleared after the unbinding, and the owner tag is reset, so each phase
            // draws from a bare context and the counts below belong to that one draw.
            Null().ClearCallLog();
            m_context.ownerTag = xgl::gs::Context::kNoOwner;
            instance.Draw(m_context, phase, data, false);
            // The opaque body, or in phase 2 the translucent sleeve.
            EXPECT_EQ(Calls("DrawIndexed(3,0,0)").size(), 1u);
            EXPECT_EQ(Bound(*instance.materials[1].material, "Forward_Skinning1"), phase == 2);
            EXPECT_EQ(Calls("UpdateSubresource(" + Ptr(data.bones.Current()->buffer.Get())).size(), 1u);
        }
        // Setting up with an empty handle makes the instance give up the archive and the model.
        instance.Setup(ResourceArchive(), nullptr, nullptr, nullptr);
    }
    // The handles of the block are gone by now, so the manager's reference is the last one and
    // freeing its group brings the count to 0.
    manager->FreeGroup(4);
    EXPECT_EQ(ResourceArchive::ReferenceCount(u"app:/soldier.rab"), 0);
    tpm::res::UninstallArchiveHolder();
    tpk::res::ResourceManager::DestroyInstance();
}

}  // namespace
