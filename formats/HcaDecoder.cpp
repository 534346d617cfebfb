#include "formats/HcaDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "formats/FormatTrace.h"
#include "formats/KitMessage.h"

namespace audio {

namespace {

constexpr uint32_t kN = HcaDecoder::kCoefficients;
constexpr uint32_t kMaxBits[16] = {0, 2, 3, 3, 4, 4, 4, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Resolution by the coefficient's level p (0..56).
constexpr uint8_t kResolutionByLevel[57] = {
    14, 14, 14, 14, 14, 14, 13, 13, 13, 13, 13, 13, 12, 12, 12, 12, 12, 12, 11, 11,
    11, 11, 11, 11, 10, 10, 10, 10, 10, 10, 10, 9,  9,  9,  9,  9,  9,  8,  8,  8,
    8,  8,  8,  7,  6,  6,  5,  4,  4,  4,  3,  3,  3,  2,  2,  2,  2,
};

struct Code {
    uint8_t bits;
    int8_t value;
};

// Codes of resolutions 1 to 7, indexed by the MAXBITS bits peeked.
struct CodeTables {
    Code codes[8][16] = {};
    CodeTables() {
        auto fill = [this](int r, std::initializer_list<Code> list) {
            int v = 0;
            for (const Code& c : list) codes[r][v++] = c;
        };
        fill(1, {{1, 0}, {1, 0}, {2, 1}, {2, -1}});
        fill(2, {{2, 0}, {2, 0}, {2, 1}, {2, 1}, {2, -1}, {2, -1}, {3, 2}, {3, -2}});
        fill(3, {{2, 0}, {2, 0}, {3, 1}, {3, -1}, {3, 2}, {3, -2}, {3, 3}, {3, -3}});
        fill(4, {{3, 0}, {3, 0}, {3, 1}, {3, 1}, {3, -1}, {3, -1}, {3, 2}, {3, 2}, {3, -2}, {3, -2}, {3, 3}, {3, 3},
                 {3, -3}, {3, -3}, {4, 4}, {4, -4}});
        fill(5, {{3, 0}, {3, 0}, {3, 1}, {3, 1}, {3, -1}, {3, -1}, {3, 2}, {3, 2}, {3, -2}, {3, -2}, {4, 3}, {4, -3},
                 {4, 4}, {4, -4}, {4, 5}, {4, -5}});
        fill(6, {{3, 0}, {3, 0}, {3, 1}, {3, 1}, {3, -1}, {3, -1}, {4, 2}, {4, -2}, {4, 3}, {4, -3}, {4, 4}, {4, -4},
                 {4, 5}, {4, -5}, {4, 6}, {4, -6}});
        codes[7][0] = codes[7][1] = {3, 0};
        for (int v = 2; v < 16; ++v) codes[7][v] = {4, static_cast<int8_t>((v & 1) ? -(v / 2) : v / 2)};
    }
};

struct Tables {
    float scale[64];
    float step[16];
    float hfr[127];  // index delta + 63
    float intensity[16];
    float window[128];
    // Butterfly factors of the transform's second stage, per pass: the
    // cosine of each rotation and its sine with the block's sign.
    float rotationCos[7][64];
    float rotationSin[7][64];
    CodeTables codes;

    Tables() {
        for (int s = 0; s < 64; ++s) {
            scale[s] = static_cast<float>(std::sqrt(128.0) * std::pow(2.0, (s - 63) * 53.0 / 128.0));
        }
        step[0] = 0.0f;
        for (int r = 1; r < 8; ++r) step[r] = static_cast<float>(2.0 / (2 * r + 1));
        for (int r = 8; r < 16; ++r) step[r] = static_cast<float>(2.0 / ((1 << (r - 3)) - 1));
        for (int d = -63; d <= 63; ++d) {
            hfr[d + 63] = (d == -63 || d == 63) ? 0.0f : static_cast<float>(std::pow(2.0, 53.0 * d / 128.0));
        }
        for (int v = 0; v < 16; ++v) intensity[v] = v <= 14 ? static_cast<float>((14 - v) / 7.0) : 0.0f;
        BuildWindow();
        for (int p = 0; p < 7; ++p) {
            const int h = 1 << p;
            const int m = 64 >> p;
            for (int j = 0; j < m; ++j) {
                const double sigma = (__builtin_popcount(static_cast<unsigned>(j)) & 1) ? 1.0 : -1.0;
                for (int k = 0; k < h; ++k) {
                    const double theta = (2 * k + 1) * M_PI / (8.0 * h);
                    double c = std::cos(theta);
                    double s = sigma * std::sin(theta);
                    if (p == 0) {
                        c /= std::sqrt(128.0);
                        s /= std::sqrt(128.0);
                    }
                    rotationCos[p][j * h + k] = static_cast<float>(c);
                    rotationSin[p][j * h + k] = static_cast<float>(s);
                }
            }
        }
    }

    // A power-complementary window (W[i]^2 + W[127 - i]^2 = 1) through the
    // fixed rows 0-3 and 62-63 (the rows from 64 on follow from them). Its
    // squares are a monotone curve in log-odds space: exact at the fixed
    // rows, a shape-preserving cubic between them.
    void BuildWindow() {
        static constexpr int kRows[] = {0, 1, 2, 3, 62, 63};
        static constexpr double kValues[] = {0.000690534, 0.00197623, 0.00367386, 0.00572424, 0.682031, 0.698838};
        constexpr int kKnots = 8;
        double x[kKnots], y[kKnots];
        for (int k = 0; k < 6; ++k) {
            const double f = kValues[k] * kValues[k];
            x[k] = kRows[k] - 63.5;
            y[k] = std::log(f / (1.0 - f));
        }
        // The curve is odd about the middle: mirror the two rows next to it.
        x[6] = -x[5];
        y[6] = -y[5];
        x[7] = -x[4];
        y[7] = -y[4];
        double secant[kKnots - 1], slope[kKnots];
        for (int k = 0; k + 1 < kKnots; ++k) secant[k] = (y[k + 1] - y[k]) / (x[k + 1] - x[k]);
        slope[0] = secant[0];
        slope[kKnots - 1] = secant[kKnots - 2];
        for (int k = 1; k + 1 < kKnots; ++k) {
            const double h0 = x[k] - x[k - 1];
            const double h1 = x[k + 1] - x[k];
            slope[k] = 3.0 * (h0 + h1) / ((2.0 * h1 + h0) / secant[k - 1] + (h1 + 2.0 * h0) / secant[k]);
        }
        double half[64];
        for (int i = 0; i < 64; ++i) {
            const double u = i - 63.5;
            int k = 0;
            while (k + 2 < kKnots && u > x[k + 1]) ++k;
            const double h = x[k + 1] - x[k];
            const double t = (u - x[k]) / h;
            const double t2 = t * t, t3 = t2 * t;
            const double l = (2 * t3 - 3 * t2 + 1) * y[k] + (t3 - 2 * t2 + t) * h * slope[k] +
                             (-2 * t3 + 3 * t2) * y[k + 1] + (t3 - t2) * h * slope[k + 1];
            half[i] = std::sqrt(1.0 / (1.0 + std::exp(-l)));
        }
        for (int k = 0; k < 6; ++k) half[kRows[k]] = kValues[k];
        for (int i = 0; i < 64; ++i) {
            window[i] = static_cast<float>(half[i]);
            window[127 - i] = static_cast<float>(-std::sqrt(1.0 - half[i] * half[i]));
        }
    }
};

const Tables& T() {
    static const Tables tables;
    return tables;
}

int32_t ClampIndex(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

namespace hca {

float ScaleFactorGain(int32_t scaleFactor) { return T().scale[ClampIndex(scaleFactor, 0, 63)]; }
float ResolutionStep(int32_t resolution) { return T().step[ClampIndex(resolution, 0, 15)]; }
uint32_t ResolutionMaxBits(int32_t resolution) { return kMaxBits[ClampIndex(resolution, 0, 15)]; }
float HfrScale(int32_t delta) { return T().hfr[ClampIndex(delta, -63, 63) + 63]; }
float IntensityRatio(uint32_t value) { return T().intensity[value & 15]; }
const float* Window() { return T().window; }

int32_t CoefficientResolution(uint32_t noiseLevel, uint32_t boundary, uint32_t index, uint32_t scaleFactor) {
    if (scaleFactor == 0) return 0;
    const int32_t level = static_cast<int32_t>(noiseLevel * 256) - static_cast<int32_t>(boundary) +
                          static_cast<int32_t>(index);
    const int32_t p = (level >> 8) - ((5 * static_cast<int32_t>(scaleFactor)) >> 1) + 1;
    if (p < 0) return 15;
    if (p >= 57) return 1;
    return kResolutionByLevel[p];
}

void DecodeQuantized(int32_t resolution, uint32_t peeked, int32_t* value, uint32_t* bits) {
    const int32_t r = ClampIndex(resolution, 0, 15);
    if (r == 0) {
        *value = 0;
        *bits = 0;
    } else if (r <= 7) {
        const Code& c = T().codes.codes[r][peeked & 15];
        *value = c.value;
        *bits = c.bits;
    } else {
        int32_t v = static_cast<int32_t>(peeked >> 1);
        if (peeked & 1) v = -v;
        *value = v;
        *bits = kMaxBits[r] - (v == 0 ? 1 : 0);
    }
}

void Dct4(const float* in, float* out) {
    float work[2][kN];
    const float* source = in;
    int target = 0;
    for (int p = 0; p < 7; ++p) {
        const int m = 1 << p;
        const int h = 64 >> p;
        float* t = work[target];
        const float* s = source;
        for (int j = 0; j < m; ++j) {
            float* low = t + j * 2 * h;
            float* high = low + h;
            for (int k = 0; k < h; ++k) {
                const float a = *s++;
                const float b = *s++;
                low[k] = a + b;
                high[k] = a - b;
            }
        }
        source = t;
        target ^= 1;
    }
    const Tables& tables = T();
    for (int p = 0; p < 7; ++p) {
        const int h = 1 << p;
        const int m = 64 >> p;
        float* t = p == 6 ? out : work[target];
        const float* cosines = tables.rotationCos[p];
        const float* sines = tables.rotationSin[p];
        for (int j = 0; j < m; ++j) {
            const float* a = source + j * 2 * h;
            const float* b = a + h;
            float* low = t + j * 2 * h;
            float* high = low + 2 * h - 1;
            for (int k = 0; k < h; ++k) {
                const float s = cosines[j * h + k];
                const float c = sines[j * h + k];
                low[k] = a[k] * s - b[k] * c;
                high[-k] = a[k] * c + b[k] * s;
            }
        }
        source = t;
        target ^= 1;
    }
}

void InverseTransform(const float* spectrum, float* previous, float* out) {
    float d[kN];
    Dct4(spectrum, d);
    const float* w = T().window;
    float* p = previous;
    for (uint32_t i = 0; i < 64; ++i) {
        out[i] = w[i] * d[64 + i] + p[i];
        out[64 + i] = w[64 + i] * d[127 - i] - p[64 + i];
    }
    for (uint32_t i = 0; i < 64; ++i) {
        p[i] = w[127 - i] * d[63 - i];
        p[64 + i] = w[63 - i] * d[i];
    }
}

}  // namespace hca

struct HcaDecoder::Channel {
    float spectrum[kN] = {};
    float multiplier[kN] = {};
    uint8_t scaleFactors[kN] = {};
    uint8_t resolution[kN] = {};
    uint8_t intensity[8] = {};
    int32_t type = 0;
    uint32_t codedCount = 0;
    float previous[kN] = {};
};

HcaDecoder::HcaDecoder(uint32_t capacity, bool spectraOnly) : m_capacity(capacity), m_spectraOnly(spectraOnly) {
    std::memset(m_cipherTable, 0, sizeof(m_cipherTable));
}

HcaDecoder::~HcaDecoder() = default;

std::unique_ptr<HcaDecoder> HcaDecoder::Create(uint32_t channels, bool spectraOnly) {
    if (channels < 1 || channels > kHcaMaxChannels) {
        FormatTrace("HcaDecoder::Create: %u channels (1 to 16 allowed)", channels);
        return nullptr;
    }
    std::unique_ptr<HcaDecoder> decoder(new (std::nothrow) HcaDecoder(channels, spectraOnly));
    if (!decoder) return nullptr;
    decoder->m_channelData.reset(new (std::nothrow) Channel[channels]);
    if (!decoder->m_channelData) return nullptr;
    (void)T();
    decoder->Reset();
    return decoder;
}

void HcaDecoder::Reset() {
    for (uint32_t c = 0; c < m_capacity; ++c) m_channelData[c] = Channel{};
    m_hasHeader = false;
    m_header = HcaHeader{};
    m_channels = 0;
    m_blockState = 0;
    m_blockFailed = false;
    m_skip = 0;
    m_remaining = INT64_MAX;
}

bool HcaDecoder::SetCipherTable(const uint8_t* table, size_t size) {
    if (!table) {
        m_cipher = nullptr;
        return true;
    }
    if (!IsValidHcaCipherTable(table, size)) return false;
    std::memcpy(m_cipherTable, table, 256);
    m_cipher = m_cipherTable;
    return true;
}

bool HcaDecoder::SetTrim(int64_t skip, int64_t remaining) {
    if (skip < 0 || remaining < 0) return false;
    m_skip = skip;
    m_remaining = remaining;
    return true;
}

const float* HcaDecoder::Spectrum(uint32_t channel) const {
    return channel < m_capacity ? m_channelData[channel].spectrum : nullptr;
}

int32_t HcaDecoder::ChannelType(uint32_t channel) const {
    return channel < m_capacity ? m_channelData[channel].type : 0;
}

int32_t HcaDecoder::DecodeHeader(const uint8_t* piece1, size_t length1, const uint8_t* piece2, size_t length2,
                                 size_t* consumed) {
    *consumed = 0;
    if (!piece1) length1 = 0;
    if (!piece2) length2 = 0;
    std::vector<uint8_t> joined;
    const uint8_t* data = piece1;
    size_t length = length1;
    if (length2 > 0) {
        joined.reserve(length1 + length2);
        joined.insert(joined.end(), piece1, piece1 + length1);
        joined.insert(joined.end(), piece2, piece2 + length2);
        data = joined.data();
        length = joined.size();
    }
    if (length > 0 && (data[0] & 0x7F) != 'H') {
        *consumed = HcaHeaderResyncOffset(data, length);
        return kHcaDecoderNotHeader;
    }
    HcaHeader header;
    const int32_t parsed = ParseHeader(data, length, &header);
    if (parsed == kHcaHeaderNeedMore) return kHcaDecoderNeedMore;
    if (parsed != kHcaHeaderParsed) {
        *consumed = HcaHeaderResyncOffset(data, length);
        return kHcaDecoderNotHeader;
    }
    if (!SetUp(header)) return kHcaDecoderUnsupported;
    *consumed = header.headerSize;
    return kHcaDecoderHeaderOk;
}

bool HcaDecoder::SetUp(const HcaHeader& h) {
    if (h.minResolution != 1 || h.maxResolution != 15 || h.channels > m_capacity) {
        FormatTrace("HcaDecoder: unsupported stream (resolutions %d..%d, %u channels for %u)", h.minResolution,
                    h.maxResolution, h.channels, m_capacity);
        return false;
    }
    if (h.totalBands > kN || h.baseBands + h.stereoBands > h.totalBands) {
        FormatTrace("HcaDecoder: band counts out of range (total %u, base %u, stereo %u)", h.totalBands,
                    h.baseBands, h.stereoBands);
        return false;
    }
    if (h.cipherType != 0 && !m_cipher) {
        // The format carries no table for these types; decoding without one
        // gives loud noise, so the stream is refused and the voice stays silent.
        FormatTrace("HcaDecoder: cipher type %u without a substitution table; the stream is refused",
                    h.cipherType);
        return false;
    }
    m_header = h;
    m_channels = h.channels;
    m_hfrGroups = 0;
    const uint32_t hfrBands = h.totalBands - h.baseBands - h.stereoBands;
    if (h.bandsPerHfrGroup > 0) m_hfrGroups = (hfrBands + h.bandsPerHfrGroup - 1) / h.bandsPerHfrGroup;
    for (uint32_t c = 0; c < m_capacity; ++c) {
        m_channelData[c] = Channel{};
        m_channelData[c].type = 0;
    }
    const uint32_t tracks = h.trackCount == 0 ? 1 : h.trackCount;
    const uint32_t perTrack = m_channels / tracks;
    if (h.stereoBands > 0 && perTrack != 1) {
        static const int8_t kTypes[9][8] = {
            {}, {}, {1, 2}, {1, 2, 0}, {1, 2, 1, 2}, {1, 2, 0, 1, 2}, {1, 2, 0, 0, 1, 2}, {1, 2, 0, 0, 1, 2, 0},
            {1, 2, 0, 0, 1, 2, 1, 2},
        };
        int8_t types[8] = {};
        if (perTrack <= 8) std::memcpy(types, kTypes[perTrack], sizeof(types));
        if (perTrack == 4 && h.channelConfig != 0) {
            types[2] = 0;
            types[3] = 0;
        }
        if (perTrack == 5 && h.channelConfig > 2) {
            types[3] = 0;
            types[4] = 0;
        }
        for (uint32_t t = 0; t < tracks; ++t) {
            for (uint32_t i = 0; i < perTrack && i < 8; ++i) {
                const uint32_t c = t * perTrack + i;
                if (c < m_channels) m_channelData[c].type = types[i];
            }
        }
    }
    for (uint32_t c = 0; c < m_channels; ++c) {
        Channel& ch = m_channelData[c];
        ch.codedCount = ch.type == 2 ? h.baseBands : h.baseBands + h.stereoBands;
    }
    m_block.assign(h.blockSize + 8, 0);
    m_bitLimit = uint64_t{h.blockSize} * 8;
    m_blockState = 0;
    m_blockFailed = false;
    m_hasHeader = true;
    if (m_scratch.size() < kN * m_channels) m_scratch.assign(kN * m_channels, 0.0f);
    return true;
}

int32_t HcaDecoder::AcceptBlock(const uint8_t* piece1, size_t length1, const uint8_t* piece2, size_t length2,
                                size_t* consumed) {
    *consumed = 0;
    if (!m_hasHeader) return kHcaBlockNeedMore;
    const int32_t result =
        CheckBlock(piece1, length1, piece2, length2, m_header.blockSize, m_cipher, m_block.data(), consumed);
    if (result == kHcaBlockAccepted) {
        m_blockState = 1;
        m_blockFailed = false;
        m_headerUnpacked = false;
    }
    return result;
}

uint32_t HcaDecoder::Peek(uint32_t bits) const {
    if (bits == 0) return 0;
    // The buffer carries 8 zero bytes past the block, so a peek that starts
    // inside it never leaves the buffer; one past it reads zeros.
    if (m_bitPos >= m_bitLimit) return 0;
    const uint8_t* p = m_block.data() + (m_bitPos >> 3);
    const uint32_t word = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    return (word << (m_bitPos & 7)) >> (32 - bits);
}

uint32_t HcaDecoder::Read(uint32_t bits) {
    const uint32_t v = Peek(bits);
    m_bitPos += bits;
    return v;
}

void HcaDecoder::UnpackBlockHeader() {
    m_bitPos = 16;
    m_noiseLevel = Read(9);
    m_boundary = Read(7);
    for (uint32_t c = 0; c < m_channels; ++c) {
        Channel& ch = m_channelData[c];
        std::memset(ch.scaleFactors, 0, sizeof(ch.scaleFactors));
        const uint32_t w = Read(3);
        if (w != 0) {
            uint32_t value = Read(6);
            ch.scaleFactors[0] = static_cast<uint8_t>(value);
            const uint32_t escape = (1u << w) - 1;
            for (uint32_t i = 1; i < ch.codedCount; ++i) {
                if (w >= 6) {
                    value = Read(6);
                } else {
                    const uint32_t d = Read(w);
                    value = d == escape ? Read(6) : ((value + d - (escape >> 1)) & 0xFF);
                }
                ch.scaleFactors[i] = static_cast<uint8_t>(value);
            }
        }
        if (ch.type == 2) {
            if (Peek(4) < 15) {
                for (uint32_t s = 0; s < 8; ++s) ch.intensity[s] = static_cast<uint8_t>(Read(4));
            } else {
                ch.intensity[0] = 15;
            }
        } else {
            for (uint32_t g = 0; g < m_hfrGroups && ch.codedCount + g < kN; ++g) {
                ch.scaleFactors[ch.codedCount + g] = static_cast<uint8_t>(Read(6));
            }
        }
    }
    for (uint32_t c = 0; c < m_channels; ++c) {
        Channel& ch = m_channelData[c];
        for (uint32_t i = 0; i < kN; ++i) {
            const int32_t r =
                i < ch.codedCount ? hca::CoefficientResolution(m_noiseLevel, m_boundary, i, ch.scaleFactors[i]) : 0;
            ch.resolution[i] = static_cast<uint8_t>(r);
            ch.multiplier[i] = hca::ScaleFactorGain(ch.scaleFactors[i]) * hca::ResolutionStep(r);
        }
    }
    // Data declared beyond the block is not read: the block stays silent.
    m_blockFailed = m_bitPos > m_bitLimit;
    m_headerUnpacked = true;
}

void HcaDecoder::ReadCoefficients() {
    const Code(*codes)[16] = T().codes.codes;
    for (uint32_t c = 0; c < m_channels; ++c) {
        Channel& ch = m_channelData[c];
        for (uint32_t i = 0; i < ch.codedCount; ++i) {
            const uint32_t r = ch.resolution[i];
            if (r == 0) {
                ch.spectrum[i] = 0.0f;
                continue;
            }
            const uint32_t v = Peek(kMaxBits[r]);
            int32_t value;
            uint32_t bits;
            if (r <= 7) {
                value = codes[r][v].value;
                bits = codes[r][v].bits;
            } else {
                value = static_cast<int32_t>(v >> 1);
                if (v & 1) value = -value;
                bits = kMaxBits[r] - (value == 0 ? 1 : 0);
            }
            if (m_bitPos + bits <= m_bitLimit) m_bitPos += bits;
            ch.spectrum[i] = static_cast<float>(value) * ch.multiplier[i];
        }
        for (uint32_t i = ch.codedCount; i < kN; ++i) ch.spectrum[i] = 0.0f;
    }
}

void HcaDecoder::RebuildHighFrequencies() {
    if (m_header.bandsPerHfrGroup == 0) return;
    const uint32_t start = m_header.baseBands + m_header.stereoBands;
    for (uint32_t c = 0; c < m_channels; ++c) {
        Channel& ch = m_channelData[c];
        if (ch.type == 2) continue;
        uint32_t j = start;
        int32_t k = static_cast<int32_t>(start) - 1;
        for (uint32_t g = 0; g < m_hfrGroups; ++g) {
            const int32_t hfrScale = start + g < kN ? ch.scaleFactors[start + g] : 0;
            for (uint32_t b = 0; b < m_header.bandsPerHfrGroup && j < m_header.totalBands && k >= 0; ++b) {
                ch.spectrum[j] = hca::HfrScale(hfrScale - ch.scaleFactors[k]) * ch.spectrum[k];
                ++j;
                --k;
            }
        }
        ch.spectrum[kN - 1] = 0.0f;
    }
}

void HcaDecoder::ApplyIntensity() {
    if (m_header.stereoBands == 0) return;
    const uint32_t subframe = static_cast<uint32_t>(m_blockState - 2);
    for (uint32_t c = 0; c + 1 < m_channels; ++c) {
        Channel& primary = m_channelData[c];
        if (primary.type != 1) continue;
        Channel& secondary = m_channelData[c + 1];
        const float t = hca::IntensityRatio(secondary.intensity[subframe & 7]);
        for (uint32_t j = m_header.baseBands; j < m_header.totalBands; ++j) {
            const float x = primary.spectrum[j];
            primary.spectrum[j] = x * t;
            secondary.spectrum[j] = x * (2.0f - t);
        }
    }
}

void HcaDecoder::Transform(Channel& ch, float* out) { hca::InverseTransform(ch.spectrum, ch.previous, out); }

int32_t HcaDecoder::DecodeSubframe(float* const* planes, uint32_t planeCount, uint32_t room) {
    if (NeedsBlock() || !m_hasHeader) return -1;
    if (planes && (planeCount < m_channels || room < kN || m_spectraOnly)) return -1;
    enum class Mode { Output, Prime, SpectraOnly, Skip };
    Mode mode;
    int64_t produced = 0;
    if (m_skip < 1 && m_remaining > 127) {
        mode = planes ? Mode::Output : Mode::SpectraOnly;
    } else if (m_remaining <= 0) {
        m_blockState = 11;
        return 0;
    } else if (m_skip < 128) {
        mode = planes ? Mode::Output : Mode::SpectraOnly;
    } else if (m_skip < 257) {
        mode = planes ? Mode::Prime : Mode::SpectraOnly;
    } else if (m_skip < 1153) {
        mode = Mode::SpectraOnly;
    } else {
        mode = Mode::Skip;
    }
    // A block skipped from its start counts as unpacked; should a later
    // subframe of it need decoding, its header is unpacked then.
    if (mode != Mode::Skip && !m_headerUnpacked) UnpackBlockHeader();
    if (m_blockState == 1) m_blockState = 2;
    if (mode != Mode::Skip) {
        if (m_blockFailed) {
            for (uint32_t c = 0; c < m_channels; ++c) std::memset(m_channelData[c].spectrum, 0, sizeof(float) * kN);
        } else {
            ReadCoefficients();
            RebuildHighFrequencies();
            ApplyIntensity();
        }
    }
    if (mode == Mode::Output || mode == Mode::Prime) {
        for (uint32_t c = 0; c < m_channels; ++c) {
            float* out = mode == Mode::Output ? planes[c] : m_scratch.data() + c * kN;
            Transform(m_channelData[c], out);
        }
    }
    if (m_skip < 1 && m_remaining > 127) {
        m_remaining -= kN;
        produced = kN;
    } else if (m_skip < 128) {
        const int64_t end = std::min<int64_t>(m_skip + m_remaining, kN);
        if (planes) {
            produced = end - m_skip;
            if (m_skip > 0) {
                for (uint32_t c = 0; c < m_channels; ++c) {
                    std::memmove(planes[c], planes[c] + m_skip, sizeof(float) * static_cast<size_t>(produced));
                }
                m_skip = 0;
            }
        } else {
            produced = end;
        }
        m_remaining -= produced;
    } else {
        m_skip -= kN;
    }
    if (++m_blockState >= 10) m_blockState = 11;
    return static_cast<int32_t>(produced);
}

std::unique_ptr<HcaCodec> HcaCodec::Create(uint32_t maxChannels) {
    std::unique_ptr<HcaDecoder> decoder = HcaDecoder::Create(maxChannels, false);
    if (!decoder) return nullptr;
    return std::unique_ptr<HcaCodec>(new (std::nothrow) HcaCodec(std::move(decoder)));
}

void HcaCodec::Reset() {
    m_decoder->Reset();
    m_headerDecoded = false;
    m_stopLooping = false;
    m_startSample = 0;
    m_loopLength = 0;
}

bool HcaCodec::HasEnded() const { return m_headerDecoded && m_decoder->HasEnded() && m_loopLength <= 0; }

HcaCodec::Step HcaCodec::Decode(const uint8_t* piece1, size_t length1, const uint8_t* piece2, size_t length2,
                                float* const* planes, uint32_t planeCount, uint32_t room) {
    Step step;
    if (room < HcaDecoder::kCoefficients) return step;
    if (!piece1) length1 = 0;
    if (!piece2) length2 = 0;
    if (!m_headerDecoded) {
        size_t consumed = 0;
        const int32_t result = m_decoder->DecodeHeader(piece1, length1, piece2, length2, &consumed);
        if (result == kHcaDecoderNeedMore) return step;
        if (result != kHcaDecoderHeaderOk) {
            ReportKitMessage("E2009100101:Failed to decode HCA header.");
            step.result = kKitInvalidParameter;
            return step;
        }
        step.consumed = consumed;
        m_headerDecoded = true;
        const HcaHeader& h = m_decoder->Header();
        const int64_t d = h.samplesAddedAtStart;
        int64_t u = m_startSample;
        m_loopLength = 0;
        if (h.hasLoop && !m_stopLooping) {
            m_loopLength = (int64_t{h.loopEndBlock} - h.loopStartBlock + 1) * kHcaSamplesPerBlock -
                           h.loopEndPadding - h.loopStartOffset;
            if (m_loopLength < 0) m_loopLength = 0;
        }
        const int64_t t = m_loopLength;
        const int64_t v = int64_t{h.loopStartBlock} * kHcaSamplesPerBlock + h.loopStartOffset - d;
        if (t > 0 && u >= t + v) u = v + (u - v) % t;
        const int64_t skip = d + u % kHcaSamplesPerBlock;
        const int64_t end = t > 0 ? (int64_t{h.loopEndBlock} + 1) * kHcaSamplesPerBlock - h.loopEndPadding
                                  : int64_t{h.blockCount} * kHcaSamplesPerBlock - h.samplesAddedAtEnd;
        const int64_t remaining = end - skip - kHcaSamplesPerBlock * (u / kHcaSamplesPerBlock);
        m_decoder->SetTrim(skip, remaining < 0 ? 0 : remaining);
        m_startSample = 0;
        step.feedFromBlock = u / kHcaSamplesPerBlock;
        return step;
    }
    if (m_decoder->HasEnded()) {
        const bool headerNext = length1 > 0 ? (piece1[0] & 0x7F) == 'H' : (length2 > 0 && (piece2[0] & 0x7F) == 'H');
        if (headerNext) {
            m_headerDecoded = false;
            return step;
        }
        if (m_loopLength <= 0) return step;
        const HcaHeader& h = m_decoder->Header();
        m_decoder->SetTrim(h.loopStartOffset, m_loopLength);
        step.feedFromBlock = h.loopStartBlock;
        return step;
    }
    if (m_decoder->NeedsBlock()) {
        size_t consumed = 0;
        const int32_t result = m_decoder->AcceptBlock(piece1, length1, piece2, length2, &consumed);
        step.consumed = consumed;
        if (result != kHcaBlockAccepted) return step;
    }
    float* shifted[kHcaMaxChannels];
    const uint32_t channels = m_decoder->Header().channels;
    if (!planes || planeCount < channels) return step;
    while (!m_decoder->NeedsBlock() && room - step.produced >= HcaDecoder::kCoefficients) {
        for (uint32_t c = 0; c < channels; ++c) shifted[c] = planes[c] + step.produced;
        const int32_t n = m_decoder->DecodeSubframe(shifted, channels, room - step.produced);
        if (n < 0) break;
        step.produced += static_cast<uint32_t>(n);
    }
    return step;
}

}  // namespace audio
