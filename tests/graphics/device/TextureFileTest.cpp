/*
 * Tests how textures loaded from DDS files are shared through a TextureCache. A load turns the
 * path into a key, finds or decodes the entry for it, and leaves a counted reference in the
 * TextureFile; when the last reference goes, the entry is erased and its GPU objects are handed to
 * the device for release. The tests watch this from outside, through the cache's counters, the
 * trace text and the null device's call log. Most use the fixture's private cache; the resource
 * manager test goes through TextureCache::Instance() and has to leave that empty. The threaded
 * tests hold a decode open, or run loads against drops, to reach the moments when an entry is
 * being made or erased.
 */
#include "graphics/device/TextureFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/fs/IoPathConverter.h"
#include "base/resource/ResourceManager.h"
#include "base/text/Utf.h"
#include "graphics/device/TextureResourceKind.h"
#include "tests/graphics/device/DeviceTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/dds/DdsWriter.h"

namespace gpu = pal::gpu;
using namespace xgl::gs;
using tpk::fs::PathKey;

namespace {

// rfind with position 0 can match just at the start of the string, so this is a prefix test, and
// each match adds 1 to the count.
size_t CountCalls(gpu::null::Control& null, const std::string& prefix) {
    size_t n = 0;
    for (const std::string& call : null.CallLog()) n += call.rfind(prefix, 0) == 0;
    return n;
}

// Files in a temporary folder reached through "APP:/" (keys are upper-cased,
// so files are written under upper-case names), a private texture cache.
class TextureFileTest : public devicetest::DeviceFixture {
protected:
    // The mount is spelled with a forward slash while cache keys use backslashes (the traces print
    // APP:\TEX\A.DDS), so the replacement is needed for a key to reach the folder.
    void SetUp() override {
        DeviceFixture::SetUp();
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
    }
    // The converter is a single shared instance. Left alive, it would carry a mount into the next
    // test that points at a folder m_dir has already deleted.
    void TearDown() override {
        tpk::fs::IoPathConverter::DestroyInstance();
        DeviceFixture::TearDown();
    }
    static std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
    static std::vector<uint8_t> Dds(datakit::DdsSpec spec = {}) { return datakit::WriteDds(spec); }

    testsupport::TempDir m_dir;
    TextureCache m_cache;
};

TEST_F(TextureFileTest, PathsDifferingInCaseOrSlashesShareOneDecodedEntry) {
    ASSERT_TRUE(m_dir.Write("TEX/A.DDS", Bytes(Dds())));
    testsupport::TraceCapture trace;
    // Fixture start-up may have logged creations of its own, so the log is cleared before calls
    // are counted.
    Null().ClearCallLog();
    TextureFile first, second;
    ASSERT_TRUE(first.Load(u"app:/tex/a.dds", m_cache));
    ASSERT_TRUE(second.Load(u"APP:\\TEX\\A.DDS", m_cache));
    EXPECT_EQ(CountCalls(Null(), "CreateTexture2D"), 1u);
    EXPECT_EQ(m_cache.EntryCount(), 1u);
    EXPECT_EQ(m_cache.Users(u"app:/tex/a.dds"), 2);
    EXPECT_EQ(first.ShaderView(), second.ShaderView());
    EXPECT_NE(first.ShaderView(), nullptr);
    EXPECT_EQ(first.Width(), 4u);
    // The trace prints the key and not the caller's spelling: the first load asked for
    // app:/tex/a.dds.
    EXPECT_TRUE(trace.Contains("TextureFile(new : APP:\\TEX\\A.DDS)"));

    first.Release();
    EXPECT_EQ(m_cache.Users(u"app:/tex/a.dds"), 1);
    second.Release();
    EXPECT_EQ(m_cache.EntryCount(), 0u);
    EXPECT_TRUE(trace.Contains("TextureFile(delete : APP:\\TEX\\A.DDS)"));
}

TEST_F(TextureFileTest, CopyKeepsTheEntryAfterTheOriginalGoes) {
    const std::vector<uint8_t> dds = Dds();
    auto original = std::make_unique<TextureFile>();
    ASSERT_TRUE(original->LoadFromMemory(Dev(), u"app:/b.dds", dds.data(), dds.size(), m_cache));
    // The copy counts as a user of its own, so the entry outlives the object that loaded it.
    TextureFile copy(*original);
    EXPECT_EQ(m_cache.Users(u"app:/b.dds"), 2);
    original.reset();
    EXPECT_EQ(m_cache.Users(u"app:/b.dds"), 1);
    EXPECT_NE(copy.ShaderView(), nullptr);

    TextureFile assigned;
    assigned = copy;
    EXPECT_EQ(m_cache.Users(u"app:/b.dds"), 2);
    // Assigning through a reference performs a self-assignment without writing assigned =
    // assigned, which compilers may warn about. The count has to stay at 2: one for copy, one for
    // assigned.
    const TextureFile& self = assigned;
    assigned = self;
    EXPECT_EQ(m_cache.Users(u"app:/b.dds"), 2);
}

TEST_F(TextureFileTest, FailedLoadsLeaveNoEntryAndAreRetried) {
    struct Case {
        const char* name;
        std::string fileBytes;  // empty: no file
    };
    datakit::DdsSpec shortSpec;
    shortSpec.trimBytes = 1;
    // The order matters because the cases share the path C.DDS: the missing file has to come
    // first, before a later case writes one there.
    const Case kCases[] = {
        {"missing file", ""},
        {"not a DDS file", std::string(200, 'x')},
        {"one byte short", Bytes(Dds(shortSpec))},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        if (!c.fileBytes.empty()) {
            ASSERT_TRUE(m_dir.Write("C.DDS", c.fileBytes));
        }
        TextureFile texture;
        EXPECT_FALSE(texture.Load(u"app:/c.dds", m_cache));
        // Neither an entry nor a pending load may stay behind, because the next case and the final
        // good load ask for the same key.
        EXPECT_EQ(m_cache.EntryCount(), 0u);
        EXPECT_EQ(m_cache.LoadingCount(), 0u);
        EXPECT_EQ(texture.ShaderView(), nullptr);
    }
    ASSERT_TRUE(m_dir.Write("C.DDS", Bytes(Dds())));
    TextureFile texture;
    EXPECT_TRUE(texture.Load(u"app:/c.dds", m_cache));
    EXPECT_EQ(m_cache.Users(u"app:/c.dds"), 1);
}

TEST_F(TextureFileTest, SecondThreadWaitsForTheFirstDecodeAndShares) {
    // Lets the test hold a decode open: the loader sets started once it is running, then blocks
    // until the test sets release. decodes counts how often the loader ran.
    struct Gate {
        pal::os::Event started{true};
        pal::os::Event release{true};
        std::atomic<int> decodes{0};
        gpu::Device* device = nullptr;
    } gate;
    gate.device = Dev().GetGpuDevice();
    // The lambda captures nothing; its state arrives through the context pointer passed to
    // GetOrCreate.
    const TextureCache::Loader slowLoader = [](void* context, TextureFileEntry& entry) {
        auto* g = static_cast<Gate*>(context);
        g->decodes.fetch_add(1);
        g->started.Set();
        g->release.Wait();
        gpu::Texture2DDesc d;
        d.Width = d.Height = 4;
        d.MipLevels = d.ArraySize = 1;
        d.Format = gpu::Format::R8G8B8A8_Unorm;
        d.BindFlags = gpu::kBindShaderResource;
        gpu::Texture2D* texture = nullptr;
        if (gpu::Failed(g->device->CreateTexture2D(d, nullptr, &texture))) return false;
        // Attach takes over the reference that CreateTexture2D returned, without adding another.
        entry.texture.Attach(texture);
        return true;
    };
    TextureFileHandle firstHandle, secondHandle;
    std::atomic<int> creatorsLeft{2};
    std::thread first([&] {
        firstHandle = m_cache.GetOrCreate(u"app:/d.dds", slowLoader, &gate);
        --creatorsLeft;
    });
    // From here the first thread is known to be inside the loader, so the other two threads start
    // while the entry is still being made.
    gate.started.Wait();
    // Takes and drops the entry while the creators finish: an entry whose
    // creator's reference is not yet counted would be erased under it.
    std::thread dropper([&] {
        while (creatorsLeft.load() > 0) m_cache.Find(u"app:/d.dds").Release();
    });
    std::thread second([&] {
        secondHandle = m_cache.GetOrCreate(u"app:/d.dds", slowLoader, &gate);
        --creatorsLeft;
    });
    // The second thread may get to the cache before or after the decode ends. Either way one
    // decode is enough, since firstHandle keeps the finished entry alive.
    gate.release.Set();
    first.join();
    second.join();
    dropper.join();
    EXPECT_EQ(gate.decodes.load(), 1);
    ASSERT_TRUE(firstHandle);
    EXPECT_EQ(firstHandle.Entry(), secondHandle.Entry());
    EXPECT_EQ(m_cache.Users(u"app:/d.dds"), 2);
    EXPECT_EQ(m_cache.LoadingCount(), 0u);
}

TEST_F(TextureFileTest, ThreadsLoadingAndDroppingPathsAlwaysGetTheirTexture) {
    // Each loader thread loads and drops its own two paths in turn, so every
    // round decodes an entry and erases it again, and now and then shares a
    // third path with the others; its partner takes and drops the same paths
    // as fast as it can.
    const std::vector<uint8_t> dds = Dds();
    constexpr int kLoaders = 4;
    constexpr int kRounds = 750;
    static const char16_t* const kPaths[] = {u"app:/s/a0.dds", u"app:/s/a1.dds", u"app:/s/b0.dds",
                                             u"app:/s/b1.dds", u"app:/s/c0.dds", u"app:/s/c1.dds",
                                             u"app:/s/d0.dds", u"app:/s/d1.dds", u"app:/s/all.dds"};
    std::atomic<int> loadersLeft{kLoaders};
    std::atomic<int> failures{0};
    std::atomic<int> taken{0};
    testsupport::RunTogether(2 * kLoaders, [&](int thread) {
        // Threads 0 to 3 load and threads 4 to 7 are their partners: thread 5 works on the paths
        // of loader 1, at indices 2 and 3. Index 8, which is 2 * kLoaders, is the shared path.
        const int loader = thread % kLoaders;
        if (thread >= kLoaders) {
            for (uint32_t i = 0; loadersLeft.load() > 0; ++i) {
                TextureFileHandle handle = m_cache.Find(kPaths[2 * loader + i % 2]);
                // An empty handle is normal, as the entry may be gone at that moment. A handle
                // without a view would mean that an unfinished entry had been given out.
                if (handle && !handle.Entry()->view) ++failures;
                taken += handle ? 1 : 0;
            }
            return;
        }
        for (int round = 0; round < kRounds; ++round) {
            const bool shared = round % 8 == 0;
            TextureFile texture;
            if (!texture.LoadFromMemory(Dev(), kPaths[shared ? 2 * kLoaders : 2 * loader + round % 2], dds.data(),
                                        dds.size(), m_cache) ||
                !texture.ShaderView()) {
                ++failures;
                // A failed round goes on with the next one. Leaving the thread here would skip the
                // decrement of loadersLeft, and the partners would spin forever.
                continue;
            }
            if (shared) {
                TextureFile copy(texture);
                if (copy.ShaderView() != texture.ShaderView()) ++failures;
            }
        }
        --loadersLeft;
    });
    EXPECT_EQ(failures.load(), 0);
    // Shows that the partners really met live entries; otherwise the test could pass without the
    // threads ever having competed.
    EXPECT_GT(taken.load(), 0);
    EXPECT_EQ(m_cache.EntryCount(), 0u);
    EXPECT_EQ(m_cache.LoadingCount(), 0u);
    // Dropped GPU objects wait in the device's release queue, so it is drained before the count is
    // read.
    Dev().WaitIdle();
    EXPECT_EQ(Dev().PendingReleaseCount(), 0u);
}

TEST_F(TextureFileTest, FailedLoadOnALoaderThreadReportsNoView) {
    ASSERT_TRUE(m_dir.Write("F.DDS", Bytes(Dds())));
    TextureFile texture;
    ASSERT_TRUE(texture.Load(u"app:/f.dds", m_cache));
    ASSERT_NE(texture.ShaderView(), nullptr);
    bool loaded = true;
    // Joined at once, so texture and loaded are used by one thread at a time. loaded starts as
    // true so that the false can come only from the load.
    std::thread([&] { loaded = texture.Load(u"app:/missing.dds", m_cache); }).join();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(texture.ShaderView(), nullptr);
    EXPECT_EQ(texture.Width(), 0u);
    // The failed load also gave up the earlier F.DDS entry, of which this texture was the sole
    // user.
    EXPECT_EQ(m_cache.EntryCount(), 0u);
}

TEST_F(TextureFileTest, CacheGoneBeforeItsUsersReportsThemAndStaysSafe) {
    const std::vector<uint8_t> dds = Dds();
    TextureFile survivor;
    // Declared outside the inner scope because the message is written when the cache is destroyed
    // at its end.
    testsupport::TraceCapture trace;
    {
        TextureCache cache;
        ASSERT_TRUE(survivor.LoadFromMemory(Dev(), u"app:/e.dds", dds.data(), dds.size(), cache));
    }
    EXPECT_TRUE(trace.Contains("TextureFile( error ref count : 1 APP:\\E.DDS)"));
    EXPECT_NE(survivor.ShaderView(), nullptr);
    survivor.Release();
}

// The ".dds" resource kind loads through the process's texture cache and
// holds the texture while its group is recorded.
TEST_F(TextureFileTest, ResourceManagerLoadsKitMadeFilesIntoTheCache) {
    struct Case {
        const char* file;
        datakit::DdsSpec spec;
        const char* creator;
        size_t views;  // the whole texture's, and one per slice of an array
    };
    datakit::DdsSpec bc3;
    bc3.pixelFormat = datakit::ddsformat::FourCC("DXT5");
    bc3.blockBytes = 16;
    bc3.width = bc3.height = 8;
    bc3.mipCount = 2;
    datakit::DdsSpec cube;
    cube.caps2 = 0xFE00;
    datakit::DdsSpec volume;
    volume.depth = 2;
    datakit::DdsSpec array;
    array.dx10 = true;
    array.arraySize = 3;
    const Case kCases[] = {
        {"RGBA.DDS", datakit::DdsSpec{}, "CreateTexture2D", 1},
        {"BC3.DDS", bc3, "CreateTexture2D", 1},
        {"CUBE.DDS", cube, "CreateTexture2D", 1},
        {"VOLUME.DDS", volume, "CreateTexture3D", 1},
        {"ARRAY.DDS", array, "CreateTexture2D", 4},
    };
    tpk::res::ResourceManager* manager = tpk::res::ResourceManager::CreateInstance();
    ASSERT_NE(manager, nullptr);
    // Loaders are registered before the texture holder is installed, and the end of the test
    // undoes this in reverse: group freed, holder uninstalled, manager destroyed.
    tpk::res::RegisterResourceLoaders(*manager);
    TextureResourceHolder::Install();
    TextureCache& cache = TextureCache::Instance();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(m_dir.Write(c.file, Bytes(datakit::WriteDds(c.spec))));
        Null().ClearCallLog();
        const std::u16string path = u"app:/" + tpk::text::Utf8ToUtf16(c.file);
        manager->RequestLoad(path.c_str(), 4, 0);
        manager->Flush();
        EXPECT_TRUE(manager->HasResource(path.c_str(), 4, 0));
        EXPECT_EQ(cache.Users(path.c_str()), 1);
        EXPECT_EQ(CountCalls(Null(), c.creator), 1u);
        // The array of 3 slices needs 1 + 3 = 4 views, while the cube is expected to get a single
        // view.
        EXPECT_EQ(CountCalls(Null(), "CreateShaderResourceView"), c.views);
    }
    manager->FreeGroup(4);
    EXPECT_EQ(cache.EntryCount(), 0u);
    TextureResourceHolder::Uninstall();
    tpk::res::ResourceManager::DestroyInstance();
}

}  // namespace
