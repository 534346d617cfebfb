/*
 * Tests the cache that lets handles to one file share one loaded buffer, and the path key that
 * identifies the file. A handle's Open looks the normalised path up in the cache, loads the file
 * if there is no entry and adds a reference; the last Release removes the entry. The fixture
 * mounts a temporary folder under APP:/ so that keys can be turned back into host paths. A fake
 * file implementation with a gate holds reads open, which makes the overlap of threads in the
 * concurrency test certain.
 */
#include "base/fs/FileBufferCache.h"

#include <gtest/gtest.h>

#include <atomic>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "tests/base/fs/FakeIo.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace tpk::fs;

TEST(PathKeyTest, NormalisesAndHashes) {
    struct Case {
        const char16_t* path;
        const char16_t* text;
        uint32_t hash;
    };
    // The hash is the plain sum of the normalised units, so a/b gives 65 + 92 + 66 = 223. Two
    // units of 0xFFFF give 0x1FFFE, which shows that the sum is not cut to 16 bits.
    const Case kCases[] = {
        {u"", u"", 0},
        {u"a/b", u"A\\B", 'A' + '\\' + 'B'},
        {u"APP:\\x.tpo", u"APP:\\X.TPO", 'A' + 'P' + 'P' + ':' + '\\' + 'X' + '.' + 'T' + 'P' + 'O'},
        // Only a to z change case.
        {u"\u00e9z", u"\u00e9Z", 0xE9 + 'Z'},
        {u"\uffff\uffff", u"\uffff\uffff", 0x1FFFE},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(c.path));
        PathKey key(c.path);
        EXPECT_EQ(key.Text(), c.text);
        EXPECT_EQ(key.Hash(), c.hash);
    }
    // The hash orders first: "B" (66) sorts before "AA" (130).
    EXPECT_TRUE(PathKey(u"b") < PathKey(u"aa"));
    EXPECT_FALSE(PathKey(u"aa") < PathKey(u"b"));
    // Equal hashes fall back to the text.
    EXPECT_TRUE(PathKey(u"ab") < PathKey(u"ba"));
    EXPECT_TRUE(PathKey(u"app:/a.tpo") == PathKey(u"APP:\\A.TPO"));
}

// Files in a temporary folder reached through "APP:/" (keys are upper-cased).
class FileBufferCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        IoPathConverter* converter = IoPathConverter::CreateInstance();
        // Keys contain backslashes while the mount is spelled with a slash. The replacement turns
        // APP:\A.TPO into APP:/A.TPO, which then matches the mount. Files in these tests have
        // upper-case names to match the keys.
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
    }
    void TearDown() override { IoPathConverter::DestroyInstance(); }

    testsupport::TempDir m_dir;
    FileBufferCacheBase m_cache;
};

TEST_F(FileBufferCacheTest, SpellingsOfOnePathShareOneEntry) {
    ASSERT_TRUE(m_dir.Write("A.TPO", std::string("tpo!")));
    testsupport::TraceCapture trace;
    FileBufferHandle first;
    FileBufferHandle second;
    ASSERT_TRUE(first.Open(u"app:/a.tpo", m_cache));
    ASSERT_TRUE(second.Open(u"APP:\\A.TPO", m_cache));
    // Equal pointers prove that the second open got the same buffer and not an equal copy.
    EXPECT_EQ(first.Data(), second.Data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.Data()), first.Size()), "tpo!");
    EXPECT_EQ(m_cache.EntryCount(), 1u);
    EXPECT_EQ(m_cache.ReferenceCount(u"app:/a.tpo"), 2);
    EXPECT_TRUE(trace.Contains("FileBufferCacheBase(new : APP:\\A.TPO)"));

    // Copying a handle adds a reference without going through Open; the delete line may appear
    // only when the third and last one is released.
    FileBufferHandle copy = second;
    EXPECT_EQ(m_cache.ReferenceCount(u"app:/a.tpo"), 3);
    copy.Release();
    first.Release();
    EXPECT_EQ(m_cache.ReferenceCount(u"app:/a.tpo"), 1);
    EXPECT_FALSE(trace.Contains("FileBufferCacheBase(delete"));
    second.Release();
    EXPECT_EQ(m_cache.EntryCount(), 0u);
    EXPECT_TRUE(trace.Contains("FileBufferCacheBase(delete : APP:\\A.TPO)"));
    // Releasing an empty handle does nothing.
    second.Release();
    EXPECT_FALSE(second.IsValid());
    EXPECT_EQ(second.Data(), nullptr);
}

TEST_F(FileBufferCacheTest, ConcurrentOpensReadTheFileOnce) {
    ASSERT_TRUE(m_dir.Write("SHARED.BIN", std::string(100000, 's')));
    fstest::ScopedFakeIo fake;
    constexpr int kThreads = 6;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        fstest::Control().opens = 0;
        fstest::Control().readsStarted = 0;
        // Held reads keep the first load under way until every other thread
        // waits for it too (or, were the path not locked, reads for itself).
        fstest::Control().gate.Reset();
        // Sized before the threads start, so each thread writes to its own slot and the vectors do
        // not move under them.
        std::vector<FileBufferHandle> handles(kThreads);
        std::vector<int> ids(kThreads);
        std::atomic<int> running{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                // The id is stored before running is raised. Once the main thread has seen all six
                // increments, it can read the whole list.
                ids[i] = testsupport::CurrentThreadId();
                ++running;
                handles[i].Open(u"app:/shared.bin", m_cache);
            });
        }
        // The first load's reader thread reaches the gate; the threads that
        // opened are then all asleep, in the load or waiting for it.
        while (running.load() < kThreads || fstest::Control().readsStarted.load() == 0) std::this_thread::yield();
        EXPECT_TRUE(testsupport::WaitUntilAsleep(ids));
        // Five threads are asleep without having started a read of their own, so the load really
        // is shared and not merely fast.
        EXPECT_EQ(fstest::Control().readsStarted.load(), 1);
        // Has to come before the joins: the loading thread waits for the gate, and joining it
        // first would never end. The gate stays open once set, so later reads pass too.
        fstest::Control().gate.Set();
        for (auto& t : threads) t.join();
        EXPECT_EQ(fstest::Control().opens.load(), 1);
        for (const auto& h : handles) {
            ASSERT_TRUE(h.IsValid());
            EXPECT_EQ(h.Data(), handles[0].Data());
            EXPECT_EQ(h.Size(), 100000u);
        }
        EXPECT_EQ(m_cache.ReferenceCount(u"app:/shared.bin"), kThreads);
        EXPECT_EQ(m_cache.PathLockCount(), 0u);
        // Dropping the six references empties the cache, so the next round has to load the file
        // again.
        handles.clear();
        EXPECT_EQ(m_cache.EntryCount(), 0u);
    }
}

TEST_F(FileBufferCacheTest, UnreadablePathsLeaveNothingBehind) {
    // The explicit length keeps the zero bytes, where a plain literal would end after four
    // characters. The result is a compressed-file header that declares 0x100, or 256, bytes with
    // no stream behind it, so the file opens but cannot be expanded.
    ASSERT_TRUE(m_dir.Write("BAD.CMP", std::string("CMPL\0\0\1\0", 8)));
    const char16_t* kPaths[] = {u"app:/missing.tpo", u"app:/bad.cmp"};
    for (const char16_t* path : kPaths) {
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(path));
        FileBufferHandle handle;
        EXPECT_FALSE(handle.Open(path, m_cache));
        EXPECT_FALSE(handle.IsValid());
        EXPECT_EQ(m_cache.EntryCount(), 0u);
        EXPECT_EQ(m_cache.PathLockCount(), 0u);
    }
    // A failed open drops what the handle held before.
    ASSERT_TRUE(m_dir.Write("OK.TPO", std::string("ok")));
    FileBufferHandle handle;
    ASSERT_TRUE(handle.Open(u"app:/ok.tpo", m_cache));
    // The handle gives up ok.tpo even though the new open fails, and as it was the last reference,
    // the entry goes too.
    EXPECT_FALSE(handle.Open(u"app:/missing.tpo", m_cache));
    EXPECT_EQ(m_cache.EntryCount(), 0u);
}

TEST_F(FileBufferCacheTest, AReleasedPathIsReadAgain) {
    ASSERT_TRUE(m_dir.Write("V.TPO", std::string("one")));
    FileBufferHandle handle;
    ASSERT_TRUE(handle.Open(u"app:/v.tpo", m_cache));
    // The new content is one byte longer, so Size alone tells whether a handle sees the cached
    // copy or the file as it is now.
    ASSERT_TRUE(m_dir.Write("V.TPO", std::string("two!")));
    FileBufferHandle again;
    ASSERT_TRUE(again.Open(u"app:/v.tpo", m_cache));
    EXPECT_EQ(again.Size(), 3u);  // still the cached copy
    // Both handles have to let go before the next open; one remaining reference would keep the old
    // 3 bytes in the cache.
    handle.Release();
    again.Release();
    ASSERT_TRUE(handle.Open(u"app:/v.tpo", m_cache));
    EXPECT_EQ(handle.Size(), 4u);
}

TEST_F(FileBufferCacheTest, HandlesHeldAtExitAreTracedAndStayUsable) {
    ASSERT_TRUE(m_dir.Write("LEAK.TPO", std::string("kept")));
    ASSERT_TRUE(m_dir.Write("GONE.TPO", std::string("gone")));
    auto cache = std::make_unique<FileBufferCacheBase>();
    FileBufferHandle kept;
    FileBufferHandle other;
    ASSERT_TRUE(kept.Open(u"app:/leak.tpo", *cache));
    FileBufferHandle copy = kept;
    {
        // This entry ends with the block, before the cache does, so GONE.TPO must not appear among
        // the leftovers.
        FileBufferHandle released;
        ASSERT_TRUE(released.Open(u"app:/gone.tpo", *cache));
    }
    // Starts after the opens, so their lines are not captured and the list can be compared as a
    // whole. The one line expected names the path and its count of 2, for kept and its copy.
    testsupport::TraceCapture trace;
    cache.reset();
    EXPECT_EQ(trace.Lines(), std::vector<std::string>{"FileBufferCacheBase(error : APP:\\LEAK.TPO : 2)\n"});
    // The bytes outlive the cache until the last handle lets go.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept.Data()), kept.Size()), "kept");
    // Copying and releasing have to work with the cache gone, so the count and the bytes cannot
    // depend on it. After two releases, other still holds the 4 bytes.
    other = copy;
    copy.Release();
    kept.Release();
    EXPECT_EQ(other.Size(), 4u);
    other.Release();
}

}  // namespace
