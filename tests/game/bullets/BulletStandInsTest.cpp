// The acid and flame stand-ins: every request is counted, kept only while a
// test records, and never more than the newest kMaxRecorded of them.
#include <gtest/gtest.h>

#include "game/bullets/BulletStandIns.h"

namespace bullet_stand_ins_test {

class BulletStandInsTest : public ::testing::Test {
protected:
    void SetUp() override { BulletStandIns::Clear(); }
    void TearDown() override {
        BulletStandIns::SetRecording(false);
        BulletStandIns::Clear();
    }
    // A request whose matrix carries n in its translation; its impact sound
    // named just before it, if any.
    static void Request(int n, const void* impact = nullptr) {
        tpk::mt::Matrix at = tpk::mt::kIdentityMatrix;
        at.SetRow(3, {static_cast<float>(n), 0.0f, 0.0f, 1.0f});
        BulletBase::InitParam record;
        if (impact) BulletStandIns::SetImpactSound(impact);
        BulletStandIns::Record(u"AcidBullet01", &at, record);
    }
};

TEST_F(BulletStandInsTest, WithoutRecordingOnlyTheCountGrows) {
    ASSERT_FALSE(BulletStandIns::IsRecording());
    const int sound = 0;
    for (int i = 0; i < 100; ++i) Request(i, &sound);
    EXPECT_EQ(BulletStandIns::Count(), 100u);
    EXPECT_TRUE(BulletStandIns::Calls().empty());
    // The impact sound named for a request that was not kept does not pass
    // on to the next, kept one.
    BulletStandIns::SetRecording(true);
    Request(100);
    ASSERT_EQ(BulletStandIns::Calls().size(), 1u);
    EXPECT_EQ(BulletStandIns::Calls()[0].impactSound, nullptr);
}

TEST_F(BulletStandInsTest, RecordingKeepsTheNewestRequestsUpToTheBound) {
    BulletStandIns::SetRecording(true);
    const int sound = 0;
    Request(0, &sound);
    ASSERT_EQ(BulletStandIns::Calls().size(), 1u);
    EXPECT_EQ(BulletStandIns::Calls()[0].className, u"AcidBullet01");
    EXPECT_EQ(BulletStandIns::Calls()[0].impactSound, &sound);
    Request(1);
    EXPECT_EQ(BulletStandIns::Calls()[1].impactSound, nullptr) << "the sound was taken by the request it was named for";
    const int total = static_cast<int>(BulletStandIns::kMaxRecorded) + 5;
    for (int i = 2; i < total; ++i) Request(i);
    EXPECT_EQ(BulletStandIns::Count(), static_cast<uint64_t>(total));
    ASSERT_EQ(BulletStandIns::Calls().size(), BulletStandIns::kMaxRecorded);
    EXPECT_FLOAT_EQ(BulletStandIns::Calls().front().world.GetRow(3).x, 5.0f);
    EXPECT_FLOAT_EQ(BulletStandIns::Calls().back().world.GetRow(3).x, static_cast<float>(total - 1));
    BulletStandIns::Clear();
    EXPECT_EQ(BulletStandIns::Count(), 0u);
    EXPECT_TRUE(BulletStandIns::Calls().empty());
    EXPECT_TRUE(BulletStandIns::IsRecording());
}

}  // namespace bullet_stand_ins_test
