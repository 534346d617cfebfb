// How objects are named on the wire: an object key as one integer item, a
// unique key as its four words without the local number, and their texts.
#include <gtest/gtest.h>

#include "base/data/SerialStream.h"
#include "game/objects/sync/ObjectKeys.h"

namespace object_keys_test {

TEST(ObjectKeysTest, AUniqueKeyTravelsAsFourItemsWithoutItsNumber) {
    const net::UniqueKey key{5, 0x1234, 0xFFFFFFFFu, 7, 42};
    tpk::SerialStream written;
    ASSERT_TRUE(net::WriteUniqueKey(key, written));
    tpk::SerialStream read(written.Data(), written.Size());
    EXPECT_EQ(read.ReadInt(), 5);
    EXPECT_EQ(read.ReadInt(), 0x1234);
    EXPECT_EQ(read.ReadInt(), -1) << "the words go as signed 32-bit values";
    EXPECT_EQ(read.ReadInt(), 7);
    EXPECT_FALSE(read.IsFailed());
    EXPECT_EQ(read.Cursor(), read.Size()) << "n is not written";
    EXPECT_EQ(key.ToString(), "0x5,0x1234,0xffffffff,0x7(42)");

    tpk::SerialStream one;
    ASSERT_TRUE(net::WriteObjectKey(101, one));
    tpk::SerialStream back(one.Data(), one.Size());
    EXPECT_EQ(back.ReadInt(), 101);
    EXPECT_EQ(back.Cursor(), back.Size());

    struct Case {
        int32_t key;
        const char* text;
    };
    const Case kCases[] = {{255, "0xff"}, {0, "0x0"}, {-1, "0xffffffff"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(net::FormatObjectKey(c.key), c.text);
    }
}

}  // namespace object_keys_test
