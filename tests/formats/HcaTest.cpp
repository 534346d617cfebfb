/*
 * Checks the HCA header parser, the stream information drawn from it, the CRC-16, the resync
 * search and the block checker on bytes built in memory. Header tests start from the valid Spec,
 * change fields, serialise them with WriteHcaHeader and read them back through Parse, so a result
 * can be traced to the fields changed. Tests that alter finished bytes must call Reseal when they
 * want to get past the CRC to a later check. Block tests take a finished block from HcaBitWriter,
 * damage it in a chosen way, and look at both the result code and the number of bytes to skip. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "formats/Hca.h"
#include "tools/datakit/hca/HcaWriter.h"

using audio::HcaHeader;
using datakit::HcaHeaderSpec;
using datakit::WriteHcaHeader;

namespace {

// A plain mono header of 4 blocks of 256 bytes.
HcaHeaderSpec Spec() {
    // Every value here has to pass the parser's checks, because the tests treat this header as the
    // accepted baseline. Base bands equal total bands, which leaves no bands over for stereo.
    HcaHeaderSpec spec;
    HcaHeader& f = spec.fields;
    f.channels = 1;
    f.sampleRate = 48000;
    f.blockCount = 4;
    f.blockSize = 256;
    f.minResolution = 1;
    f.maxResolution = 15;
    f.trackCount = 1;
    f.totalBands = 128;
    f.baseBands = 128;
    return spec;
}

// A caller interested only in the result code may omit the header; the fields then go to a local
// that is dropped.
int32_t Parse(const std::vector<uint8_t>& bytes, HcaHeader* header = nullptr) {
    HcaHeader ignored;
    return audio::ParseHeader(bytes.data(), bytes.size(), header ? header : &ignored);
}

// Rewrites the header CRC after an edit.
void Reseal(std::vector<uint8_t>& header) {
    // The CRC covers everything but the last two bytes, which hold it high byte first. The vector
    // must therefore end exactly where the header ends: with padding behind it, the CRC would land
    // in the wrong place.
    const uint16_t crc = audio::HcaCrc16(header.data(), header.size() - 2);
    header[header.size() - 2] = static_cast<uint8_t>(crc >> 8);
    header[header.size() - 1] = static_cast<uint8_t>(crc);
}

}  // namespace

TEST(HcaCrc, CheckValueAndSelfCheck) {
    const char* text = "123456789";
    EXPECT_EQ(audio::HcaCrc16(reinterpret_cast<const uint8_t*>(text), 9), 0xFEE8);
    // Appending the CRC big-endian makes the whole check to zero.
    std::vector<uint8_t> data(text, text + 9);
    data.push_back(0xFE);
    data.push_back(0xE8);
    EXPECT_EQ(audio::HcaCrc16(data.data(), data.size()), 0);
}

// Eight bytes a step must give what the definition gives bit by bit, for
// every length around the step and from any starting register.
TEST(HcaCrc, AgreesWithTheBitwiseDefinitionAtEveryLength) {
    // Lengths 0 to 41 cover zero to five whole steps of eight, with every remainder from 0 to 7 at
    // least once.
    std::vector<uint8_t> data(41);
    uint32_t seed = 12345;
    for (uint8_t& b : data) {
        seed = seed * 1664525u + 1013904223u;
        // The fixed seed makes a failure repeatable. The top byte is taken because the low bits of
        // such a generator repeat after a short period.
        b = static_cast<uint8_t>(seed >> 24);
    }
    for (uint16_t start : {uint16_t{0}, uint16_t{0xA5C3}}) {
        for (size_t length = 0; length <= data.size(); ++length) {
            uint32_t crc = start;
            for (size_t i = 0; i < length; ++i) {
                crc ^= uint32_t{data[i]} << 8;
                for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x8005) : (crc << 1);
                // The register is kept in 32 bits, so bits shifted past bit 15 pile up above it
                // and must be cleared before the comparison with a 16-bit result.
                crc &= 0xFFFF;
            }
            EXPECT_EQ(audio::HcaCrc16(data.data(), length, start), crc) << "length " << length << " from " << start;
        }
    }
}

// Both edges of the accepted range are tested from each side. The trace prints the version in
// decimal, so 0x0201 shows up as 513.
TEST(HcaHeader, VersionGates) {
    struct Case {
        uint16_t version;
        int32_t result;
    } const kCases[] = {
        {0x0101, audio::kHcaHeaderUnsupportedVersion},
        {0x0102, audio::kHcaHeaderParsed},
        {0x0200, audio::kHcaHeaderParsed},
        {0x0201, audio::kHcaHeaderUnsupportedVersion},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.version);
        HcaHeaderSpec spec = Spec();
        spec.version = c.version;
        EXPECT_EQ(Parse(WriteHcaHeader(spec)), c.result);
    }
}

TEST(HcaHeader, FieldsOfEveryChunkAndHighTagBits) {
    for (bool high : {false, true}) {
        SCOPED_TRACE(high);
        HcaHeaderSpec spec = Spec();
        spec.highTagBits = high;
        spec.ath = true;
        spec.fields.athType = 1;
        spec.fields.hasLoop = true;
        spec.fields.loopStartBlock = 1;
        // Block numbers count from 0, so 3 is the last of the four blocks in Spec.
        spec.fields.loopEndBlock = 3;
        spec.fields.loopStartOffset = 16;
        spec.fields.loopEndPadding = 32;
        spec.fields.volume = 0.5f;
        spec.comment = "hello";
        spec.padding = 3;
        const std::vector<uint8_t> bytes = WriteHcaHeader(spec);
        HcaHeader h;
        ASSERT_EQ(Parse(bytes, &h), audio::kHcaHeaderParsed);
        // The size has to include the optional chunks and the three padding bytes, since block
        // data is located from it.
        EXPECT_EQ(h.headerSize, bytes.size());
        EXPECT_EQ(h.channels, 1u);
        EXPECT_EQ(h.sampleRate, 48000u);
        EXPECT_EQ(h.blockSize, 256u);
        EXPECT_TRUE(h.hasLoop);
        EXPECT_EQ(h.loopStartBlock, 1u);
        EXPECT_EQ(h.loopEndBlock, 3u);
        EXPECT_EQ(h.loopStartOffset, 16u);
        EXPECT_EQ(h.loopEndPadding, 32u);
        EXPECT_EQ(h.volume, 0.5f);
        // Offset 0 is the start of the header itself, so it can't be the place of a comment.
        ASSERT_NE(h.commentPosition, 0u);
        EXPECT_EQ(std::memcmp(bytes.data() + h.commentPosition, "hello", 5), 0);
    }
}

TEST(HcaHeader, DecChunkBandCounts) {
    // Stereo type 0 ignores the stored base count and gives all 128 bands to the base. Type 1
    // keeps the 50 base bands and leaves 128 - 50 = 78 for stereo.
    struct Case {
        const char* name;
        uint8_t stereoType;
        uint32_t total, base;  // as stored plus one
        uint32_t wantBase, wantStereo;
    } const kCases[] = {
        {"stereo type 0", 0, 128, 50, 128, 0},
        {"stereo type 1", 1, 128, 50, 50, 78},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HcaHeaderSpec spec = Spec();
        spec.dec = true;
        spec.decStereoType = c.stereoType;
        spec.fields.totalBands = c.total;
        spec.fields.baseBands = c.base;
        spec.fields.trackCount = 0;
        HcaHeader h;
        ASSERT_EQ(Parse(WriteHcaHeader(spec), &h), audio::kHcaHeaderParsed);
        EXPECT_EQ(h.totalBands, c.total);
        EXPECT_EQ(h.baseBands, c.wantBase);
        EXPECT_EQ(h.stereoBands, c.wantStereo);
        EXPECT_EQ(h.bandsPerHfrGroup, 0u);
        EXPECT_EQ(h.trackCount, 1u);  // 0 is read as 1
    }
}

TEST(HcaHeader, OptionalChunksOnlyInOrder) {
    HcaHeaderSpec spec = Spec();
    spec.fields.hasLoop = true;
    spec.fields.loopEndBlock = 2;
    spec.comment = "x";
    spec.loopAfterComment = true;
    HcaHeader h;
    ASSERT_EQ(Parse(WriteHcaHeader(spec), &h), audio::kHcaHeaderParsed);
    // A loop chunk behind the comment is passed over without an error: the header still parses,
    // but as one without a loop.
    EXPECT_FALSE(h.hasLoop);
    // With no loop read, the end padding comes out as 1024, not 0.
    EXPECT_EQ(h.loopEndPadding, 1024u);
}

TEST(HcaHeader, RangesAndTruncation) {
    // Most limits are tested as a pair, one value on each side. The loop end is an index and must
    // be below the block count, so 5 fails with 5 blocks; a block count of 0 lifts that limit, and
    // the same loop end passes.
    struct Case {
        const char* name;
        void (*edit)(HcaHeaderSpec&);
        int32_t result;
    } const kCases[] = {
        {"0 blocks, loop end 5", [](HcaHeaderSpec& s) { s.fields.blockCount = 0, s.fields.hasLoop = true, s.fields.loopEndBlock = 5; }, audio::kHcaHeaderParsed},
        {"5 blocks, loop end 5", [](HcaHeaderSpec& s) { s.fields.blockCount = 5, s.fields.hasLoop = true, s.fields.loopEndBlock = 5; }, audio::kHcaHeaderInvalid},
        {"loop end before start", [](HcaHeaderSpec& s) { s.fields.hasLoop = true, s.fields.loopStartBlock = 2, s.fields.loopEndBlock = 1; }, audio::kHcaHeaderInvalid},
        {"0 channels", [](HcaHeaderSpec& s) { s.fields.channels = 0; }, audio::kHcaHeaderInvalid},
        {"17 channels", [](HcaHeaderSpec& s) { s.fields.channels = 17; }, audio::kHcaHeaderInvalid},
        {"16 channels", [](HcaHeaderSpec& s) { s.fields.channels = 16; }, audio::kHcaHeaderParsed},
        {"rate 0", [](HcaHeaderSpec& s) { s.fields.sampleRate = 0; }, audio::kHcaHeaderInvalid},
        {"block size 7", [](HcaHeaderSpec& s) { s.fields.blockSize = 7; }, audio::kHcaHeaderInvalid},
        {"block size 8", [](HcaHeaderSpec& s) { s.fields.blockSize = 8; }, audio::kHcaHeaderParsed},
        {"resolutions 5..4", [](HcaHeaderSpec& s) { s.fields.minResolution = 5, s.fields.maxResolution = 4; }, audio::kHcaHeaderInvalid},
        {"resolution 32", [](HcaHeaderSpec& s) { s.fields.maxResolution = 32; }, audio::kHcaHeaderInvalid},
        {"cipher 56", [](HcaHeaderSpec& s) { s.fields.cipherType = 56; }, audio::kHcaHeaderParsed},
        {"cipher 2", [](HcaHeaderSpec& s) { s.fields.cipherType = 2; }, audio::kHcaHeaderInvalid},
        {"block count above 2^31", [](HcaHeaderSpec& s) { s.fields.blockCount = 0x80000000u; }, audio::kHcaHeaderInvalid},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HcaHeaderSpec spec = Spec();
        c.edit(spec);
        EXPECT_EQ(Parse(WriteHcaHeader(spec)), c.result);
    }
    std::vector<uint8_t> bytes = WriteHcaHeader(Spec());
    EXPECT_EQ(audio::ParseHeader(bytes.data(), 7, nullptr), audio::kHcaHeaderNeedMore);
    // One missing byte gives "need more" and not "invalid", so a caller can tell a short read from
    // a bad header.
    EXPECT_EQ(audio::ParseHeader(bytes.data(), bytes.size() - 1, nullptr), audio::kHcaHeaderNeedMore);
    bytes[13] ^= 1;  // sample rate changed under the CRC
    EXPECT_EQ(Parse(bytes), audio::kHcaHeaderInvalid);
    // The flipped bit adds 65536 to the rate, giving 113536, which is still in range. Once the CRC
    // matches again the header parses, which shows that the CRC alone caused the refusal.
    Reseal(bytes);
    EXPECT_EQ(Parse(bytes), audio::kHcaHeaderParsed);
    bytes[24] = 'x';  // neither "comp" nor "dec"
    Reseal(bytes);
    EXPECT_EQ(Parse(bytes), audio::kHcaHeaderInvalid);
}

TEST(HcaHeader, StreamInformation) {
    HcaHeaderSpec spec = Spec();
    spec.fields.blockCount = 10;
    spec.fields.samplesAddedAtStart = 1024;
    spec.fields.samplesAddedAtEnd = 500;
    spec.fields.hasLoop = true;
    spec.fields.loopStartBlock = 2;
    spec.fields.loopStartOffset = 100;
    spec.fields.loopEndBlock = 6;
    spec.fields.loopEndPadding = 24;
    const std::vector<uint8_t> bytes = WriteHcaHeader(spec);
    HcaHeader h;
    ASSERT_EQ(Parse(bytes, &h), audio::kHcaHeaderParsed);
    const audio::HcaStreamInfo info = audio::StreamInfoFromHeader(h);
    EXPECT_EQ(info.format, 3);
    // Ten blocks of 1024 samples less the 1024 added at the start and the 500 at the end: 10240 -
    // 1524 = 8716.
    EXPECT_EQ(info.totalSamples, 8716);
    // A block holds 256 * 8 bits for 1024 samples, which reduces to 256 / 128 bits a sample, or
    // 96000 bits a second here.
    EXPECT_EQ(info.bitRate, 48000u * 256 / 128);
    EXPECT_TRUE(info.looping);
    EXPECT_EQ(info.loopStartByte, 2u * 256 + h.headerSize);
    // The loop's end block is inclusive, so the end byte lies behind block 6, at 7 blocks.
    EXPECT_EQ(info.loopEndByte, 7u * 256 + h.headerSize);
    // Loop points are counted after the samples added at the start are removed: the start is 2048
    // + 100 - 1024 = 1124 and the end 7168 - 24 - 1024 = 6120.
    EXPECT_EQ(info.loopStartSample, 2 * 1024 + 100 - 1024);
    EXPECT_EQ(info.loopEndSample, 7 * 1024 - 24 - 1024);

    // The probe reads the same fields without the version, CRC or range checks.
    std::vector<uint8_t> probed = bytes;
    // The probe refuses fewer than 64 bytes, as the last check shows, so a shorter header is
    // filled up with zeros.
    probed.resize(std::max<size_t>(probed.size(), 64), 0);
    probed[5] = 0x99;  // version 0x0299
    // Indexed by the header's own size, because the CRC no longer sits at the end once the vector
    // has been padded.
    probed[bytes.size() - 1] ^= 0xFF;
    audio::HcaStreamInfo probe;
    uint32_t headerSize = 0;
    ASSERT_EQ(audio::Probe(probed.data(), probed.size(), &probe, &headerSize, audio::kHcaFormatHcaMx), 0);
    EXPECT_EQ(headerSize, h.headerSize);
    EXPECT_EQ(probe.format, 4);
    EXPECT_EQ(probe.totalSamples, 8716);
    EXPECT_EQ(probe.loopEndByte, info.loopEndByte);
    EXPECT_EQ(audio::Probe(probed.data(), 63, &probe, &headerSize), -2);
}

TEST(HcaHeader, ResyncOffsetSkipsToTheNextH) {
    const uint8_t data[] = {'H', 'x', 'y', 'H' | 0x80, 'H'};
    // The search begins after the first byte, so the H at 0 is not found again, and it ignores the
    // high bit, so it stops at 3 and not at 4. With no match the answer is the full length.
    EXPECT_EQ(audio::HcaHeaderResyncOffset(data, sizeof(data)), 3u);
    const uint8_t none[] = {'a', 'b'};
    EXPECT_EQ(audio::HcaHeaderResyncOffset(none, sizeof(none)), 2u);
}

TEST(HcaBlock, Checks) {
    datakit::HcaBitWriter bits;
    bits.Put(0x1234, 16);
    const std::vector<uint8_t> good = bits.FinishBlock(32);
    ASSERT_EQ(good.size(), 32u);
    uint8_t out[32];
    // A value no check expects, so the test notices if the count is left unwritten.
    size_t consumed = 99;
    EXPECT_EQ(audio::CheckBlock(good.data(), good.size(), nullptr, 0, 32, nullptr, out, &consumed),
              audio::kHcaBlockAccepted);
    EXPECT_EQ(consumed, 32u);
    EXPECT_EQ(std::memcmp(out, good.data(), 32), 0);
    // The same block in two pieces, joined in the copy.
    std::memset(out, 0, sizeof(out));
    EXPECT_EQ(audio::CheckBlock(good.data(), 5, good.data() + 5, 27, 32, nullptr, out, &consumed),
              audio::kHcaBlockAccepted);
    EXPECT_EQ(std::memcmp(out, good.data(), 32), 0);
    EXPECT_EQ(audio::CheckBlock(good.data(), 31, nullptr, 0, 32, nullptr, out, &consumed),
              audio::kHcaBlockNeedMore);
    // Nothing is consumed from an incomplete block; the same bytes must be offered again with more
    // behind them.
    EXPECT_EQ(consumed, 0u);

    std::vector<uint8_t> crc = good;
    crc[31] ^= 1;
    crc[20] = 0xFF;  // the next 0xFF after the first byte
    EXPECT_EQ(audio::CheckBlock(crc.data(), crc.size(), nullptr, 0, 32, nullptr, out, &consumed),
              audio::kHcaBlockCrcError);
    // The skip ends at the first 0xFF after byte 0. Byte 1 already is one, so the 0xFF at 20 is
    // not reached.
    EXPECT_EQ(consumed, 1u);  // byte 1 of the sync word

    // A valid CRC over a block whose second byte is 0xFE.
    datakit::HcaBitWriter plain;
    std::vector<uint8_t> sync = plain.FinishBlock(32);
    sync[1] = 0xFE;
    sync[10] = 0xFF;
    // The CRC is computed again after the edits so that only the sync word is wrong; otherwise the
    // block could fail as a CRC error.
    const uint16_t value = audio::HcaCrc16(sync.data(), 30);
    sync[30] = static_cast<uint8_t>(value >> 8);
    sync[31] = static_cast<uint8_t>(value);
    EXPECT_EQ(audio::CheckBlock(sync.data(), sync.size(), nullptr, 0, 32, nullptr, out, &consumed),
              audio::kHcaBlockSyncError);
    // With byte 1 no longer 0xFF, the search runs on to the one placed at 10.
    EXPECT_EQ(consumed, 10u);

    std::vector<uint8_t> notBlock(40, 0x11);
    notBlock[7] = 0xFF;
    EXPECT_EQ(audio::CheckBlock(notBlock.data(), notBlock.size(), nullptr, 0, 32, nullptr, out, &consumed),
              audio::kHcaBlockNotBlock);
    EXPECT_EQ(consumed, 7u);
}

TEST(HcaBlock, CipherTableAppliesToEveryByte) {
    uint8_t table[256];
    // An identity table with two entries swapped is still one-to-one, and it leaves the 0xFF sync
    // bytes unchanged.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    table[0x12] = 0x34;
    table[0x34] = 0x12;
    EXPECT_TRUE(audio::IsValidHcaCipherTable(table, 256));
    EXPECT_FALSE(audio::IsValidHcaCipherTable(table, 255));
    datakit::HcaBitWriter bits;
    bits.Put(0x12, 8);
    const std::vector<uint8_t> block = bits.FinishBlock(16);
    uint8_t out[16];
    size_t consumed = 0;
    ASSERT_EQ(audio::CheckBlock(block.data(), block.size(), nullptr, 0, 16, table, out, &consumed),
              audio::kHcaBlockAccepted);
    // The payload starts at byte 2, behind the sync word. The block is accepted although this byte
    // changes, so the CRC is checked on the stored bytes and not on the translated ones.
    EXPECT_EQ(out[2], 0x34);
    // 0xFE now appears twice and 0xFF not at all, so the table is no longer one-to-one.
    table[255] = 0xFE;
    EXPECT_FALSE(audio::IsValidHcaCipherTable(table, 256));
}
