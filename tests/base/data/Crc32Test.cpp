#include "base/data/Crc32.h"

#include <gtest/gtest.h>

namespace {

// Entry i the other way round: i bit-reversed, eight MSB-first steps with the
// unreflected polynomial, the result bit-reversed.
uint32_t Reflect(uint32_t v, int bits) {
    uint32_t r = 0;
    for (int i = 0; i < bits; ++i) r |= ((v >> i) & 1u) << (bits - 1 - i);
    return r;
}

uint32_t MsbFirstEntry(uint32_t i) {
    uint32_t reg = Reflect(i, 8) << 24;
    for (int step = 0; step < 8; ++step) reg = (reg & 0x80000000u) ? (reg << 1) ^ 0x04C11DB7u : reg << 1;
    return Reflect(reg, 32);
}

TEST(Crc32, TableMatchesUnreflectedDerivation) {
    uint32_t table[256];
    EXPECT_EQ(table, tpk::BuildCrc32Table(table));
    EXPECT_EQ(0x00000000u, table[0]);
    EXPECT_EQ(0x77073096u, table[1]);
    EXPECT_EQ(0x2D02EF8Du, table[255]);
    for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(MsbFirstEntry(i), table[i]) << i;
}

TEST(Crc32, KnownChecksums) {
    uint32_t table[256];
    tpk::BuildCrc32Table(table);
    EXPECT_EQ(0xCBF43926u, tpk::Crc32(table, "123456789", 9));
    EXPECT_EQ(0xCBF43926u, tpk::Crc32("123456789", 9));
    EXPECT_EQ(0u, tpk::Crc32(table, "", 0));
    EXPECT_EQ(0x414FA339u, tpk::Crc32("The quick brown fox jumps over the lazy dog", 43));
}

}  // namespace
