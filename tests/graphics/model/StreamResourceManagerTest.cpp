/*
 * Follows a texture replacement from request to swap: reqReplaceTexture queues it, the stream
 * thread reads the archive entry and counts it as done, and FlushCompleted on the test thread puts
 * the result into the target. The fixture writes the archive, loads a 4 x 4 target and starts the
 * shared manager, so widths of 4 and 8 tell whether a swap has happened. Tests wait on DoneCount
 * before they flush, and on the device before they look at the swapped result. A file with a gate
 * in its Read lets one test hold the stream thread in the middle of a request.
 */
#include "graphics/model/StreamResourceManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/os/Os.h"
#include "tests/graphics/model/ModelTestSupport.h"
#include "tools/datakit/dds/DdsWriter.h"

namespace {

using modeltest::ModelFixture;
using xgl::ren::StreamResourceManager;

// Archive bytes in memory whose reads, once armed, stop at a gate: the
// stream thread can be held inside a request's entry read.
struct ReadGate {
    // Stays false while the archive is opened, so the reads made for that pass straight through.
    std::atomic<bool> armed{false};
    // Counts the reads that arrived while armed, including those still waiting at the gate.
    std::atomic<int> entered{0};
    pal::os::Event inside{true, false};
    pal::os::Event open{true, false};
};

class GatedFile final : public tpk::fs::SsaFile {
public:
    GatedFile(const std::vector<uint8_t>& bytes, ReadGate& gate)
        : m_memory(tpk::fs::CreateMemorySsaFile(bytes.data(), bytes.size())), m_gate(gate) {}
    bool Open(const std::u16string& path) override { return m_memory->Open(path); }
    // Sets inside before waiting on open, so a test that sees inside knows the calling thread is
    // already in the read. The bytes are fetched only after the gate has opened.
    bool Read(void* out, uint32_t size) override {
        if (m_gate.armed) {
            m_gate.entered.fetch_add(1);
            m_gate.inside.Set();
            m_gate.open.Wait(10000);  // a safety net only: the test opens it
        }
        return m_memory->Read(out, size);
    }
    bool Seek(uint64_t offset) override { return m_memory->Seek(offset); }
    int64_t GetSize() override { return m_memory->GetSize(); }

private:
    std::unique_ptr<tpk::fs::SsaFile> m_memory;
    // Held by reference: the gate must outlive every read made through this file.
    ReadGate& m_gate;
};

// An archive "S.RAB" whose entry "big.dds" is an 8 x 8 texture; the targets
// start as 4 x 4 textures.
class StreamResourceManagerTest : public ModelFixture {
protected:
    // The base set-up comes first because the device and the directory written to belong to it.
    // The manager must be running before a test queues anything.
    void SetUp() override {
        ModelFixture::SetUp();
        datakit::DdsSpec big;
        big.width = big.height = 8;
        // junk.dds is labelled as a texture but holds 40 bytes of value 7, which is no DDS header.
        // A request for it is accepted, and only making a texture from it fails.
        const std::vector<uint8_t> archive =
            datakit::WriteModelArchive({{u"big.dds", u"TEXTURE", datakit::WriteDds(big), 1},
                                        {u"junk.dds", u"TEXTURE", std::vector<uint8_t>(40, 7), 1}});
        ASSERT_TRUE(m_dir.Write("S.RAB", std::string(archive.begin(), archive.end())));
        const std::vector<uint8_t> small = datakit::WriteDds(datakit::DdsSpec{});
        ASSERT_TRUE(m_target.LoadFromMemory(Dev(), tpk::fs::PathKey(u"app:/small.dds"), small.data(), small.size()));
        ASSERT_TRUE(Streams().Start());
        m_archive = Streams().GetArchive(tpk::fs::PathKey(u"app:/s.rab"));
        ASSERT_TRUE(m_archive);
    }
    // The stream thread is stopped before the target is released and before the base takes the
    // device down, so no request can still be working for either of them.
    void TearDown() override {
        m_archive.Reset();
        Streams().Stop();
        m_target.Release();
        ModelFixture::TearDown();
    }
    static StreamResourceManager& Streams() { return StreamResourceManager::Get(); }
    // The archive without the junk entry, as plain bytes for a GatedFile instead of a file on
    // disk.
    static std::vector<uint8_t> ArchiveBytes() {
        datakit::DdsSpec big;
        big.width = big.height = 8;
        return datakit::WriteModelArchive({{u"big.dds", u"TEXTURE", datakit::WriteDds(big), 1}});
    }
    // Waits (bounded) until the stream thread has executed n requests.
    static bool WaitDone(size_t n) {
        // Gives up after 2000 sleeps of 5 ms, about 10 seconds. The final test is for equality, so
        // more than n finished requests fail as well.
        for (int i = 0; i < 2000 && Streams().DoneCount() < n; ++i) pal::os::SleepMs(5);
        return Streams().DoneCount() == n;
    }

    xgl::gs::TextureFile m_target;
    tpk::ut::SmartPtr<StreamResourceManager::Archive> m_archive;
};

// The copy is taken before the request, yet shows the new size and view after the flush: the swap
// happens in what copy and target share, not in the target object alone.
TEST_F(StreamResourceManagerTest, CopiesMadeBeforeCompletionDrawTheReplacement) {
    const xgl::gs::TextureBase copy = m_target;
    // An entry the archive lacks is refused at once and never counts as done, which is why one
    // finished request is expected below.
    EXPECT_FALSE(Streams().reqReplaceTexture(m_target, m_archive, u"missing.dds"));
    ASSERT_TRUE(Streams().reqReplaceTexture(m_target, m_archive, u"big.dds"));
    ASSERT_TRUE(WaitDone(1));
    EXPECT_EQ(copy.Width(), 4u);  // nothing swapped before the render thread completes it
    Streams().FlushCompleted();
    Dev().WaitIdle();
    EXPECT_EQ(Streams().DoneCount(), 0u);
    EXPECT_EQ(copy.Width(), 8u);
    EXPECT_EQ(m_target.Width(), 8u);
    EXPECT_EQ(copy.ShaderView(), m_target.ShaderView());
}

// Both targets ask for the same entry while streaming is paused, so both requests must still be
// queued after the wait. Once they have run, they count as two users of one cache key.
TEST_F(StreamResourceManagerTest, PausedStreamingStartsNothingAndRequestsForOneEntryShareOneKey) {
    xgl::gs::TextureFile second;
    const std::vector<uint8_t> small = datakit::WriteDds(datakit::DdsSpec{});
    ASSERT_TRUE(second.LoadFromMemory(Dev(), tpk::fs::PathKey(u"app:/other.dds"), small.data(), small.size()));
    Streams().AddPause(1);
    ASSERT_TRUE(Streams().reqReplaceTexture(m_target, m_archive, u"big.dds"));
    ASSERT_TRUE(Streams().reqReplaceTexture(second, m_archive, u"big.dds"));
    pal::os::SleepMs(60);  // several polls of the paused thread
    EXPECT_EQ(Streams().QueuedCount(), 2u);
    EXPECT_EQ(Streams().DoneCount(), 0u);
    // Pauses are added up: the +1 above is balanced by this -1, and the thread goes on.
    Streams().AddPause(-1);
    ASSERT_TRUE(WaitDone(2));
    // The key is made of the archive path, an @, the entry name and the suffix -stream. Its users
    // drop from 2 to 0 with the flush.
    const tpk::fs::PathKey key(u"APP:\\S.RAB@big.dds-stream");
    EXPECT_EQ(xgl::gs::TextureCache::Instance().Users(key), 2);
    Streams().FlushCompleted();
    Dev().WaitIdle();
    EXPECT_EQ(xgl::gs::TextureCache::Instance().Users(key), 0);
    EXPECT_EQ(second.Width(), 8u);
    second.Release();
}

// The other spelling, with capitals and a backslash, must give the very object the fixture holds.
// A file that exists but contains only eight x characters gives none, just like a missing one.
TEST_F(StreamResourceManagerTest, ArchivesAreSharedWhileHeldAndMissingOnesGiveNone) {
    EXPECT_EQ(Streams().GetArchive(tpk::fs::PathKey(u"APP:\\S.RAB")).Get(), m_archive.Get());
    EXPECT_FALSE(Streams().GetArchive(tpk::fs::PathKey(u"app:/none.rab")));
    ASSERT_TRUE(m_dir.Write("BAD.RAB", std::string(8, 'x')));
    EXPECT_FALSE(Streams().GetArchive(tpk::fs::PathKey(u"app:/bad.rab")));
}

// Clear while the stream thread is inside a request: Clear does not wait for
// it, the request finishes on its own reference to the archive, and a request
// queued behind it is gone.
TEST_F(StreamResourceManagerTest, ClearDuringARunningRequestDropsTheQueueWithoutWaitingForIt) {
    const std::vector<uint8_t> bytes = ArchiveBytes();
    ReadGate gate;
    // The factory is in place for one GetArchive call only, so no other archive reads through the
    // gate.
    Streams().SetFileFactory([&] { return std::make_unique<GatedFile>(bytes, gate); });
    auto gated = Streams().GetArchive(tpk::fs::PathKey(u"app:/gated.rab"));
    Streams().SetFileFactory(nullptr);
    ASSERT_TRUE(gated);
    // Armed only now: opening the archive ran on this thread, and a read stopped there would have
    // had nobody to open the gate.
    gate.armed = true;
    xgl::gs::TextureFile second;
    const std::vector<uint8_t> small = datakit::WriteDds(datakit::DdsSpec{});
    ASSERT_TRUE(second.LoadFromMemory(Dev(), tpk::fs::PathKey(u"app:/second.dds"), small.data(), small.size()));
    ASSERT_TRUE(Streams().reqReplaceTexture(m_target, gated, u"big.dds"));
    // The second request is queued only once the first is known to be inside its read, which makes
    // one surely running and the other surely waiting.
    ASSERT_TRUE(gate.inside.Wait(10000));
    ASSERT_TRUE(Streams().reqReplaceTexture(second, gated, u"big.dds"));
    gated.Reset();

    std::atomic<bool> cleared{false};
    // Clear gets its own thread so that this one stays free to watch the flag and then open the
    // gate.
    std::thread clearer([&] {
        Streams().Clear();
        cleared = true;
    });
    for (int i = 0; i < 2000 && !cleared; ++i) pal::os::SleepMs(5);
    EXPECT_TRUE(cleared.load()) << "Clear waited for the running request";
    gate.open.Set();
    clearer.join();
    EXPECT_EQ(Streams().QueuedCount(), 0u);
    ASSERT_TRUE(WaitDone(1));
    // One armed read in all: the dropped request never reached the file.
    EXPECT_EQ(gate.entered.load(), 1);
    Streams().FlushCompleted();
    Dev().WaitIdle();
    EXPECT_EQ(m_target.Width(), 8u);
    EXPECT_EQ(second.Width(), 4u);
    second.Release();
}

// A request that fails on its data still counts as done, so waiting for it ends. The flush then
// leaves the target with its old 4 x 4 texture and a valid view.
TEST_F(StreamResourceManagerTest, EntryThatIsNoTextureCompletesWithoutTouchingTheTarget) {
    ASSERT_TRUE(Streams().reqReplaceTexture(m_target, m_archive, u"junk.dds"));
    ASSERT_TRUE(WaitDone(1));
    Streams().FlushCompleted();
    Dev().WaitIdle();
    EXPECT_EQ(m_target.Width(), 4u);
    EXPECT_NE(m_target.ShaderView(), nullptr);
}

}  // namespace
