#pragma once
// The HCA audio stream: a big-endian header of tagged chunks ("HCA", "fmt",
// "comp" or "dec", then optionally "ath", "loop", "ciph", "rva", "comm" in
// that order) closed by a CRC-16, followed by fixed-size blocks of 1024
// samples per channel, each opening with the sync word 0xFFFF and closing
// with its own CRC-16. This file holds the header parser, the quick probe,
// the stream information derived from a header and the block check; the
// decoding of a block is HcaDecoder's. Stateless apart from constant tables:
// any thread. Sizes are bytes, positions and counts samples unless named.
#include <cstddef>
#include <cstdint>

namespace audio {

// CRC-16 with polynomial 0x8005, initial value 0, bits not reflected and no
// final XOR ("123456789" gives 0xFEE8). A header or block is intact when the
// CRC over all its bytes, its stored CRC included, is 0.
uint16_t HcaCrc16(const uint8_t* data, size_t length, uint16_t crc = 0);

constexpr uint32_t kHcaSamplesPerBlock = 1024;
constexpr uint32_t kHcaSamplesPerSubframe = 128;
constexpr uint32_t kHcaMaxChannels = 16;
constexpr uint16_t kHcaMinVersion = 0x0102;
constexpr uint16_t kHcaMaxVersion = 0x0200;

// Stream identifiers of HcaStreamInfo.
constexpr int32_t kHcaFormatHca = 3;
constexpr int32_t kHcaFormatHcaMx = 4;

// A parsed header. Without a "loop" chunk the loop fields are 0, 0, 0 and an
// end padding of 1024.
struct HcaHeader {
    uint16_t version = 0;
    uint32_t headerSize = 0;
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t blockCount = 0;
    uint32_t samplesAddedAtStart = 0;
    uint32_t samplesAddedAtEnd = 0;
    uint32_t blockSize = 0;
    int32_t minResolution = 0;
    int32_t maxResolution = 0;
    uint32_t totalBands = 0;
    uint32_t baseBands = 0;
    uint32_t stereoBands = 0;
    uint32_t bandsPerHfrGroup = 0;
    uint32_t trackCount = 0;
    uint32_t channelConfig = 0;
    bool hasLoop = false;
    uint32_t loopStartBlock = 0;
    uint32_t loopEndBlock = 0;
    uint32_t loopStartOffset = 0;
    uint32_t loopEndPadding = kHcaSamplesPerBlock;
    uint32_t athType = 0;
    uint32_t cipherType = 0;
    float volume = 1.0f;
    uint32_t commentPosition = 0;  // offset of the comment text; 0: no "comm" chunk
};

// Results of ParseHeader.
enum HcaParseResult : int32_t {
    kHcaHeaderParsed = 0,
    kHcaHeaderNeedMore = 1,
    kHcaHeaderInvalid = 2,
    kHcaHeaderUnsupportedVersion = 3,
};

// Parses and checks a header: at least 8 bytes and the tag "HCA", a version
// within 0x0102..0x0200, then at least the header size, a CRC of 0 and the
// value ranges. Tags are compared with bit 7 of each byte cleared. Fills
// `header` only on kHcaHeaderParsed.
int32_t ParseHeader(const uint8_t* data, size_t length, HcaHeader* header);

// What the playback side learns of a stream from its header. Byte positions
// count from the stream's first byte.
struct HcaStreamInfo {
    int32_t format = kHcaFormatHca;
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t headerSize = 0;  // also where the first block begins
    uint32_t blockSize = 0;
    uint32_t samplesPerBlock = kHcaSamplesPerBlock;
    int32_t totalSamples = 0;  // blocks x 1024 less what was added, 32-bit arithmetic
    uint32_t bitRate = 0;      // bits per second, 32-bit arithmetic
    bool looping = false;
    uint64_t loopStartByte = 0;
    uint64_t loopEndByte = 0;
    int32_t loopStartSample = 0;
    int32_t loopEndSample = 0;
    float volume = 1.0f;
};

HcaStreamInfo StreamInfoFromHeader(const HcaHeader& header, int32_t format = kHcaFormatHca);

// A quick read of at least 64 bytes: the "HCA", "fmt" and "comp"/"dec" tags
// and the optional chunks, without the version, the CRC or the value ranges.
// 0 with the information and the header size, or -2.
int32_t Probe(const uint8_t* data, size_t length, HcaStreamInfo* info, uint32_t* headerSize,
              int32_t format = kHcaFormatHca);

// Where to look for a header again after data that is not one: one past the
// first byte whose low 7 bits are 'H', or the length when there is none.
size_t HcaHeaderResyncOffset(const uint8_t* data, size_t length);

// Results of CheckBlock (and HcaDecoder::AcceptBlock).
enum HcaBlockResult : int32_t {
    kHcaBlockAccepted = 0,
    kHcaBlockNeedMore = 9,
    kHcaBlockNotBlock = 10,  // the first byte is not 0xFF
    kHcaBlockCrcError = 11,
    kHcaBlockSyncError = 12,
};

// Checks one block that may arrive in two pieces and copies it into `out`
// (blockSize bytes), each byte through `cipher` (256 entries) when one is
// given. On success `consumed` is the block size; on a refusal it is the
// resynchronisation offset (one past the first 0xFF after the first byte, or
// the length of both pieces), and on kHcaBlockNeedMore 0.
int32_t CheckBlock(const uint8_t* piece1, size_t length1, const uint8_t* piece2, size_t length2, uint32_t blockSize,
                   const uint8_t* cipher, uint8_t* out, size_t* consumed);

// A substitution table is usable when it has exactly 256 entries, entry 0 is
// 0 and entry 255 is 0xFF (the sync word passes unchanged).
bool IsValidHcaCipherTable(const uint8_t* table, size_t size);

}  // namespace audio
