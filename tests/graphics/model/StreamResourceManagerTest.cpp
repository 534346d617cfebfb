#include "graphics/model/StreamResourceManager.h"

#include <gtest/gtest.h>

#include "platform/os/Os.h"
#include "tests/graphics/model/ModelTestSupport.h"
#include "tools/datakit/dds/DdsWriter.h"

namespace {

using modeltest::ModelFixture;
using xgl::ren::StreamResourceManager;

// An archive "S.RAB" whose entry "big.dds" is an 8 x 8 texture; the targets
// start as 4 x 4 textures.
class StreamResourceManagerTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        datakit::DdsSpec big;
        big.width = big.height = 8;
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
    void TearDown() override {
        m_archive.Reset();
        Streams().Stop();
        m_target.Release();
        ModelFixture::TearDown();
    }
    static StreamResourceManager& Streams() { return StreamResourceManager::Get(); }
    // Waits (bounded) until the stream thread has executed n requests.
    static bool WaitDone(size_t n) {
        for (int i = 0; i < 2000 && Streams().DoneCount() < n; ++i) pal::os::SleepMs(5);
        return Streams().DoneCount() == n;
    }

    xgl::gs::TextureFile m_target;
    tpk::ut::SmartPtr<StreamResourceManager::Archive> m_archive;
};

TEST_F(StreamResourceManagerTest, CopiesMadeBeforeCompletionDrawTheReplacement) {
    const xgl::gs::TextureBase copy = m_target;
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
    Streams().AddPause(-1);
    ASSERT_TRUE(WaitDone(2));
    const tpk::fs::PathKey key(u"APP:\\S.RAB@big.dds-stream");
    EXPECT_EQ(xgl::gs::TextureCache::Instance().Users(key), 2);
    Streams().FlushCompleted();
    Dev().WaitIdle();
    EXPECT_EQ(xgl::gs::TextureCache::Instance().Users(key), 0);
    EXPECT_EQ(second.Width(), 8u);
    second.Release();
}

TEST_F(StreamResourceManagerTest, ArchivesAreSharedWhileHeldAndMissingOnesGiveNone) {
    EXPECT_EQ(Streams().GetArchive(tpk::fs::PathKey(u"APP:\\S.RAB")).Get(), m_archive.Get());
    EXPECT_FALSE(Streams().GetArchive(tpk::fs::PathKey(u"app:/none.rab")));
    ASSERT_TRUE(m_dir.Write("BAD.RAB", std::string(8, 'x')));
    EXPECT_FALSE(Streams().GetArchive(tpk::fs::PathKey(u"app:/bad.rab")));
}

TEST_F(StreamResourceManagerTest, EntryThatIsNoTextureCompletesWithoutTouchingTheTarget) {
    ASSERT_TRUE(Streams().reqReplaceTexture(m_target, m_archive, u"junk.dds"));
    ASSERT_TRUE(WaitDone(1));
    Streams().FlushCompleted();
    Dev().WaitIdle();
    EXPECT_EQ(m_target.Width(), 4u);
    EXPECT_NE(m_target.ShaderView(), nullptr);
}

}  // namespace
