/*
 * Checks that a constant buffer collects writes in a CPU-side shadow and uploads them at the next
 * bind, and that a repeated bind sends nothing. The tests count calls in the null backend's log
 * and compare the bytes that reached the native buffer.
 */
#include "graphics/render/ShadowedConstantBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/math/Matrix.h"
#include "tests/graphics/render/RenderTestSupport.h"

namespace gpu = pal::gpu;
using xgl::gs::ShadowedConstantBuffer;

namespace {

class ShadowedConstantBufferTest : public rendertest::RenderFixture {
protected:
    // Reads the native buffer and not the shadow, so it shows what was really uploaded or given at
    // creation.
    static std::vector<uint8_t> Contents(const xgl::gs::ConstantBuffer& buffer) {
        std::vector<uint8_t> bytes;
        Null().ReadContents(buffer.Current()->buffer.Get(), 0, &bytes);
        return bytes;
    }
};

TEST_F(ShadowedConstantBufferTest, TwoWritesBeforeABindUploadOnceWithTheLastValue) {
    ShadowedConstantBuffer buffer;
    ASSERT_TRUE(buffer.Create(&Dev(), 32, nullptr));
    const float a = 1.0f, b = 2.0f;
    ASSERT_TRUE(buffer.Write(4, &a, 4));
    ASSERT_TRUE(buffer.Write(4, &b, 4));
    Null().ClearCallLog();
    buffer.Bind(m_context, 4, 2);
    buffer.Bind(m_context, 4, 2);
    // The first bind uploads the shadow and clears the dirty mark; the second finds neither new
    // bytes nor a changed slot.
    EXPECT_EQ(Calls("UpdateSubresource").size(), 1u);
    EXPECT_EQ(Calls("SetConstantBuffers(4,2,1)").size(), 1u);
    float stored = 0;
    std::memcpy(&stored, Contents(buffer).data() + 4, 4);
    EXPECT_EQ(stored, 2.0f);
    EXPECT_FALSE(buffer.IsDirty());
}

TEST_F(ShadowedConstantBufferTest, ACleanBufferWithoutInitialBytesIsZeroAndNotUploaded) {
    ShadowedConstantBuffer buffer;
    ASSERT_TRUE(buffer.Create(&Dev(), 16, nullptr));
    EXPECT_EQ(std::vector<uint8_t>(buffer.Shadow(), buffer.Shadow() + 16), std::vector<uint8_t>(16, 0));
    buffer.Bind(m_context, 0, 3);
    EXPECT_TRUE(Calls("UpdateSubresource").empty());
    const uint8_t big[20] = {};
    // 20 bytes do not fit into 16, so the write is refused.
    EXPECT_FALSE(buffer.Write(0, big, sizeof(big)));
}

TEST_F(ShadowedConstantBufferTest, ACopyHasItsOwnNativeBufferWithTheSameBytes) {
    const uint8_t initial[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ShadowedConstantBuffer source;
    ASSERT_TRUE(source.Create(&Dev(), 16, initial));
    ShadowedConstantBuffer copy(source);
    ASSERT_NE(copy.Current(), nullptr);
    EXPECT_NE(copy.Current()->buffer.Get(), source.Current()->buffer.Get());
    EXPECT_EQ(Contents(copy), std::vector<uint8_t>(initial, initial + 16));
    const uint8_t x = 99;
    copy.Write(0, &x, 1);
    // Only the copy's shadow takes the 99; the source keeps its first byte.
    EXPECT_EQ(source.Shadow()[0], 1);
}

TEST_F(ShadowedConstantBufferTest, TransformIsWrittenTransposedAndSlotOneBoundOnce) {
    xgl::gs::TransformConstantBuffer transform;
    ASSERT_TRUE(transform.Create(&Dev()));
    tpk::mt::Matrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = static_cast<float>(r * 4 + c);
    transform.Set(m_context, m);
    transform.Set(m_context, m);
    // Each Set uploads, even for an equal matrix, while the slot is bound only the first time.
    EXPECT_EQ(Calls("UpdateSubresource").size(), 2u);
    EXPECT_EQ(Calls("SetConstantBuffers(0,1,1)").size(), 1u);
    float stored[4][4];
    const auto bytes = Contents(transform);
    ASSERT_EQ(bytes.size(), 64u);
    std::memcpy(stored, bytes.data(), 64);
    // Elements hold r * 4 + c, so a transposed upload has 4 here and 11 below, where an
    // untransposed one would have 1 and 14.
    EXPECT_EQ(stored[0][1], m.m[1][0]);
    EXPECT_EQ(stored[3][2], m.m[2][3]);
}

}  // namespace
