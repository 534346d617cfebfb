/*
 * Turns the leading bytes of an HCA stream into a header, derives playback positions from it and
 * verifies blocks before they are decoded. The strict parser and the quick probe share one chunk
 * reader. One table-driven CRC serves headers and blocks alike, since data followed by its own CRC
 * leaves 0. When input is refused, the resynchronisation offsets let the caller drop bytes and try
 * again.
 */
#include "formats/Hca.h"

#include <cstring>

#include "formats/ByteOrder.h"

namespace audio {

namespace {

using bytes::LoadBE16;
using bytes::LoadBE32;

// The CRC (polynomial 0x8005, first bit highest, no reflection) eight
// bytes a step: entries[k][b] is the register after byte b followed by k
// zero bytes, so the eight bytes' parts can be looked up side by side and
// combined. Built at compile time.
struct Crc16Tables {
    uint16_t entries[8][256];
    constexpr Crc16Tables() : entries() {
        for (uint32_t i = 0; i < 256; ++i) {
            // Example: i = 1 starts as 0x0100, reaches 0x8000 after seven shifts, and the eighth
            // folds in the polynomial, so entries[0][1] is 0x8005. Bits above 15 pile up but are
            // never tested, and the cast drops them.
            uint32_t crc = i << 8;
            for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x8005) : (crc << 1);
            entries[0][i] = static_cast<uint16_t>(crc);
        }
        // Row k is row k - 1 pushed through one more zero byte, so the rows must be filled in
        // ascending order.
        for (int k = 1; k < 8; ++k) {
            for (uint32_t i = 0; i < 256; ++i) {
                const uint32_t previous = entries[k - 1][i];
                entries[k][i] = static_cast<uint16_t>((previous << 8) ^ entries[0][previous >> 8]);
            }
        }
    }
};

constexpr Crc16Tables kCrc16;

// Tags are compared with bit 7 of every byte cleared.
constexpr uint32_t Tag(const char (&text)[5]) {
    return (uint32_t{static_cast<uint8_t>(text[0])} << 24) | (uint32_t{static_cast<uint8_t>(text[1])} << 16) |
           (uint32_t{static_cast<uint8_t>(text[2])} << 8) | uint32_t{static_cast<uint8_t>(text[3])};
}
uint32_t TagAt(const uint8_t* p) { return LoadBE32(p) & 0x7F7F7F7Fu; }

constexpr uint32_t kTagHca = Tag("HCA\0");
constexpr uint32_t kTagFmt = Tag("fmt\0");
constexpr uint32_t kTagComp = Tag("comp");
constexpr uint32_t kTagDec = Tag("dec\0");
constexpr uint32_t kTagAth = Tag("ath\0");
constexpr uint32_t kTagLoop = Tag("loop");
constexpr uint32_t kTagCiph = Tag("ciph");
constexpr uint32_t kTagRva = Tag("rva\0");
constexpr uint32_t kTagComm = Tag("comm");

constexpr size_t kFixedPart = 24;  // up to the "comp" or "dec" chunk

// Reads the chunks from "fmt" on. `limit` bounds every read: a chunk that
// does not fit before it is not there. False when the codec chunk is missing.
bool ReadChunks(const uint8_t* data, size_t limit, HcaHeader* h) {
    if (limit < kFixedPart + 4 || TagAt(data + 8) != kTagFmt) return false;
    h->channels = data[12];
    h->sampleRate = (uint32_t{data[13]} << 16) | (uint32_t{data[14]} << 8) | data[15];
    h->blockCount = LoadBE32(data + 16);
    h->samplesAddedAtStart = LoadBE16(data + 20);
    h->samplesAddedAtEnd = LoadBE16(data + 22);
    size_t p = kFixedPart;
    const uint32_t codec = TagAt(data + p);
    if (codec == kTagComp && p + 16 <= limit) {
        const uint8_t* c = data + p;
        h->blockSize = LoadBE16(c + 4);
        h->minResolution = c[6];
        h->maxResolution = c[7];
        h->trackCount = c[8];
        h->channelConfig = c[9];
        h->totalBands = c[10];
        h->baseBands = c[11];
        h->stereoBands = c[12];
        h->bandsPerHfrGroup = c[13];
        p += 16;
    } else if (codec == kTagDec && p + 12 <= limit) {
        const uint8_t* c = data + p;
        h->blockSize = LoadBE16(c + 4);
        h->minResolution = c[6];
        h->maxResolution = c[7];
        h->totalBands = uint32_t{c[8]} + 1;
        const uint32_t base = uint32_t{c[9]} + 1;
        h->trackCount = c[10] >> 4;
        if (h->trackCount == 0) h->trackCount = 1;
        h->channelConfig = c[10] & 0x0F;
        // A zero here means no stereo bands: all bands are base bands and the stored base count is
        // ignored.
        if (c[11] == 0) {
            h->baseBands = h->totalBands;
            h->stereoBands = 0;
        } else {
            // A base count above the total is left for the decoder's checks.
            h->baseBands = base;
            h->stereoBands = h->totalBands - base;
        }
        h->bandsPerHfrGroup = 0;
        p += 12;
    } else {
        return false;
    }
    // The position moves only past a chunk that was found. An absent chunk is passed over, but an
    // unknown one holds the position, so the fields of chunks behind it keep their defaults.
    auto has = [&](uint32_t tag, size_t size) { return p + size <= limit && TagAt(data + p) == tag; };
    if (has(kTagAth, 6)) {
        h->athType = LoadBE16(data + p + 4);
        p += 6;
    }
    if (has(kTagLoop, 16)) {
        h->hasLoop = true;
        h->loopStartBlock = LoadBE32(data + p + 4);
        h->loopEndBlock = LoadBE32(data + p + 8);
        h->loopStartOffset = LoadBE16(data + p + 12);
        h->loopEndPadding = LoadBE16(data + p + 14);
        p += 16;
    }
    if (has(kTagCiph, 6)) {
        h->cipherType = LoadBE16(data + p + 4);
        p += 6;
    }
    if (has(kTagRva, 8)) {
        const uint32_t bits = LoadBE32(data + p + 4);
        std::memcpy(&h->volume, &bits, sizeof(bits));
        p += 8;
    }
    if (has(kTagComm, 5)) h->commentPosition = static_cast<uint32_t>(p + 5);
    return true;
}

bool InRange(const HcaHeader& h) {
    if (h.channels < 1 || h.channels > kHcaMaxChannels) return false;
    if (h.sampleRate < 1 || h.sampleRate > 0x7FFFFF) return false;
    if (h.blockSize < 8 || h.blockSize > 0xFFFF) return false;
    if (h.minResolution < 0 || h.maxResolution >= 32 || h.maxResolution < h.minResolution) return false;
    // As signed values, counts of 0x80000000 and above turn negative and are refused below.
    const int32_t blocks = static_cast<int32_t>(h.blockCount);
    const int32_t loopStart = static_cast<int32_t>(h.loopStartBlock);
    const int32_t loopEnd = static_cast<int32_t>(h.loopEndBlock);
    if (blocks < 0 || loopStart < 0 || loopEnd < 0 || loopEnd < loopStart) return false;
    // Blocks are numbered from 0: with 10 blocks, a loop end of 9 passes and 10 fails. A count of
    // 0 skips this test.
    if (blocks > 0 && loopEnd >= blocks) return false;
    return h.cipherType == 0 || h.cipherType == 1 || h.cipherType == 56;
}

}  // namespace

uint16_t HcaCrc16(const uint8_t* data, size_t length, uint16_t crc) {
    const auto& t = kCrc16.entries;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        const uint8_t* p = data + i;
        // The old register overlaps the first two bytes, so it is XORed into them; the rest enter
        // alone. Each byte uses the row for the bytes that follow it in the step: 7 for p[0], 0
        // for p[7].
        crc = static_cast<uint16_t>(t[7][(crc >> 8) ^ p[0]] ^ t[6][(crc & 0xFF) ^ p[1]] ^ t[5][p[2]] ^ t[4][p[3]] ^
                                    t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    }
    for (; i < length; ++i) crc = static_cast<uint16_t>((crc << 8) ^ t[0][(crc >> 8) ^ data[i]]);
    return crc;
}

int32_t ParseHeader(const uint8_t* data, size_t length, HcaHeader* header) {
    if (!data || length < 8) return kHcaHeaderNeedMore;
    if (TagAt(data) != kTagHca) return kHcaHeaderInvalid;
    const uint16_t version = LoadBE16(data + 4);
    if (version < kHcaMinVersion || version > kHcaMaxVersion) return kHcaHeaderUnsupportedVersion;
    const uint32_t size = LoadBE16(data + 6);
    // Asked only after tag and version pass, so foreign data is refused at once rather than
    // waiting for a meaningless size.
    if (length < size) return kHcaHeaderNeedMore;
    if (size < kFixedPart + 2 || HcaCrc16(data, size) != 0) return kHcaHeaderInvalid;
    HcaHeader h;
    h.version = version;
    h.headerSize = size;
    // The CRC closes the header: no chunk reaches into it.
    if (!ReadChunks(data, size - 2, &h) || !InRange(h)) return kHcaHeaderInvalid;
    if (header) *header = h;
    return kHcaHeaderParsed;
}

HcaStreamInfo StreamInfoFromHeader(const HcaHeader& h, int32_t format) {
    HcaStreamInfo info;
    info.format = format;
    info.channels = h.channels;
    info.sampleRate = h.sampleRate;
    info.headerSize = h.headerSize;
    info.blockSize = h.blockSize;
    // Example: 10 blocks with 128 samples added at the start and 100 at the end give 10240 - 228 =
    // 10012.
    info.totalSamples =
        static_cast<int32_t>(h.blockCount * kHcaSamplesPerBlock - h.samplesAddedAtStart - h.samplesAddedAtEnd);
    // A block's blockSize x 8 bits last 1024 samples, hence the 128: 48000 Hz with 512-byte blocks
    // gives 192000.
    info.bitRate = h.sampleRate * h.blockSize / 128u;
    info.looping = h.hasLoop;
    info.loopStartByte = uint64_t{h.loopStartBlock} * h.blockSize + h.headerSize;
    // The end block belongs to the loop, so this is the byte after it: block 9 of 512 bytes behind
    // a 96-byte header gives 5216.
    info.loopEndByte = (uint64_t{h.loopEndBlock} + 1) * h.blockSize + h.headerSize;
    info.loopStartSample =
        static_cast<int32_t>(h.loopStartBlock * kHcaSamplesPerBlock + h.loopStartOffset - h.samplesAddedAtStart);
    // One past the last looped sample. Without a "loop" chunk the default padding of 1024 cancels
    // the one block, leaving minus the samples added at the start.
    info.loopEndSample = static_cast<int32_t>((h.loopEndBlock + 1) * kHcaSamplesPerBlock - h.loopEndPadding -
                                              h.samplesAddedAtStart);
    info.volume = h.volume;
    return info;
}

int32_t Probe(const uint8_t* data, size_t length, HcaStreamInfo* info, uint32_t* headerSize, int32_t format) {
    if (!data || length < 64 || TagAt(data) != kTagHca) return -2;
    HcaHeader h;
    h.version = LoadBE16(data + 4);
    h.headerSize = LoadBE16(data + 6);
    // The data may stop before the header does; the smaller bound then makes cut-off optional
    // chunks look absent.
    const size_t limit = h.headerSize < length ? h.headerSize : length;
    if (!ReadChunks(data, limit, &h)) return -2;
    if (info) *info = StreamInfoFromHeader(h, format);
    if (headerSize) *headerSize = h.headerSize;
    return 0;
}

size_t HcaHeaderResyncOffset(const uint8_t* data, size_t length) {
    // The byte at the start is the one that failed: the search begins after it.
    for (size_t i = 1; i < length; ++i) {
        // Returns the position of the match itself, so the data left after dropping this many
        // bytes starts on a possible header.
        if ((data[i] & 0x7F) == 'H') return i;
    }
    return length;
}

int32_t CheckBlock(const uint8_t* piece1, size_t length1, const uint8_t* piece2, size_t length2, uint32_t blockSize,
                   const uint8_t* cipher, uint8_t* out, size_t* consumed) {
    if (!piece1) length1 = 0;
    if (!piece2) length2 = 0;
    const size_t total = length1 + length2;
    auto at = [&](size_t i) { return i < length1 ? piece1[i] : piece2[i - length1]; };
    auto resync = [&]() {
        // Starts at 1, so a refusal drops at least one byte and the caller cannot meet the same
        // position again.
        for (size_t i = 1; i < total; ++i) {
            if (at(i) == 0xFF) return i;
        }
        return total;
    };
    *consumed = 0;
    if (total == 0) return kHcaBlockNeedMore;
    // Tested even on a partial block, so misaligned data is refused without waiting for blockSize
    // bytes.
    if (at(0) != 0xFF) {
        *consumed = resync();
        return kHcaBlockNotBlock;
    }
    if (total < blockSize) return kHcaBlockNeedMore;
    const size_t first = length1 < blockSize ? length1 : blockSize;
    uint16_t crc = HcaCrc16(piece1, first);
    if (first < blockSize) crc = HcaCrc16(piece2, blockSize - first, crc);
    if (crc != 0) {
        *consumed = resync();
        return kHcaBlockCrcError;
    }
    // The CRC covers the bytes as stored, so substitution comes after it. `out` is written only
    // once the CRC matches, yet a sync error below still leaves the block's bytes in it.
    if (cipher) {
        for (size_t i = 0; i < blockSize; ++i) out[i] = cipher[at(i)];
    } else {
        std::memcpy(out, piece1, first);
        if (first < blockSize) std::memcpy(out + first, piece2, blockSize - first);
    }
    if (out[0] != 0xFF || out[1] != 0xFF) {
        *consumed = resync();
        return kHcaBlockSyncError;
    }
    *consumed = blockSize;
    return kHcaBlockAccepted;
}

// Only the two ends are checked; other entries may repeat. CheckBlock indexes the table with any
// byte value, hence the full 256.
bool IsValidHcaCipherTable(const uint8_t* table, size_t size) {
    return table && size == 256 && table[0] == 0 && table[255] == 0xFF;
}

}  // namespace audio
