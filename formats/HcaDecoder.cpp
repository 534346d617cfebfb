#include "formats/HcaDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "formats/ByteOrder.h"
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

}  // namespace

namespace hca {

struct Code {
    uint8_t bits;
    int8_t value;
};

// Codes of resolutions 1 to 7, indexed by the MAXBITS bits peeked.
struct CodeTables {
    Code codes[16][16] = {};  // resolutions 8 to 15 are read plain; their rows stay empty
    // Per resolution: the peeked values below this take one bit less than
    // the most (the short codes come first in every table; the plain codes
    // of 0, 0 and -0, are the short ones from resolution 8 on).
    uint8_t shortBelow[16] = {};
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
        for (int r = 1; r < 16; ++r) {
            if (r >= 8) {
                shortBelow[r] = 2;
                continue;
            }
            while (shortBelow[r] < (1u << kMaxBits[r]) && codes[r][shortBelow[r]].bits < kMaxBits[r]) ++shortBelow[r];
        }
    }
};

struct Tables {
    float scale[64];
    float step[16];
    float hfr[127];  // index delta + 63
    float intensity[16];
    alignas(16) float window[128];
    alignas(16) float windowReversed[128];  // window[127 - i]
    // Butterfly factors of the transform's second stage, per pass: the
    // cosine of each rotation and its sine with the block's sign.
    alignas(16) float rotationCos[7][64];
    alignas(16) float rotationSin[7][64];
    // The factors of passes 0 to 3, which stay within blocks of 16 values,
    // for two groups of four such blocks: [pass][group][i][lane] is factor
    // i of block 4 x group + lane.
    alignas(16) float blockCos[4][2][8][4];
    alignas(16) float blockSin[4][2][8][4];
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
        for (int p = 0; p < 4; ++p)
            for (int group = 0; group < 2; ++group)
                for (int i = 0; i < 8; ++i)
                    for (int lane = 0; lane < 4; ++lane) {
                        blockCos[p][group][i][lane] = rotationCos[p][8 * (4 * group + lane) + i];
                        blockSin[p][group][i][lane] = rotationSin[p][8 * (4 * group + lane) + i];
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
        for (int i = 0; i < 128; ++i) windowReversed[i] = window[127 - i];
    }
};

}  // namespace hca

namespace {

using hca::Code;
using hca::Tables;

const Tables& T() {
    static const Tables tables;
    return tables;
}

// Four floats as one value: the transform's passes work on four lanes at a
// time. Every lane does exactly the operations the scalar passes did, in
// the same order, so the results are the same to the bit.
typedef float V4 __attribute__((vector_size(16)));

inline V4 Load4(const float* p) {
    V4 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}
inline void Store4(float* p, V4 v) { std::memcpy(p, &v, sizeof(v)); }
inline V4 Even(V4 x, V4 y) { return __builtin_shufflevector(x, y, 0, 2, 4, 6); }
inline V4 Odd(V4 x, V4 y) { return __builtin_shufflevector(x, y, 1, 3, 5, 7); }
inline V4 Reversed(V4 x) { return __builtin_shufflevector(x, x, 3, 2, 1, 0); }

// One pass of the first stage over blocks of 2h values (h at least 4): the
// neighbours' sums into the block's first half, their differences into its
// second.
void SumPass(const float* source, float* t, int h) {
    for (int j = 0; j < 64 / h; ++j) {
        const float* s = source + j * 2 * h;
        float* low = t + j * 2 * h;
        float* high = low + h;
        for (int k = 0; k < h; k += 4) {
            const V4 x = Load4(s + 2 * k), y = Load4(s + 2 * k + 4);
            const V4 a = Even(x, y), b = Odd(x, y);
            Store4(low + k, a + b);
            Store4(high + k, a - b);
        }
    }
}

// One pass of the second stage over blocks of 2h values (h at least 4):
// the block's halves rotated pairwise, the second half's results reversed.
void RotatePass(const float* source, float* t, int h, const float* cosines, const float* sines) {
    for (int j = 0; j < 64 / h; ++j) {
        const float* a = source + j * 2 * h;
        const float* b = a + h;
        float* low = t + j * 2 * h;
        float* high = low + 2 * h - 4;
        for (int k = 0; k < h; k += 4) {
            const V4 x = Load4(a + k), y = Load4(b + k);
            const V4 c = Load4(cosines + j * h + k), s = Load4(sines + j * h + k);
            Store4(low + k, x * c - y * s);
            Store4(high - k, Reversed(x * s + y * c));
        }
    }
}

// out[k] holds lane k of a, b, c and d.
inline void Transpose4(V4 a, V4 b, V4 c, V4 d, V4* out) {
    const V4 ab0 = __builtin_shufflevector(a, b, 0, 4, 1, 5), ab1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const V4 cd0 = __builtin_shufflevector(c, d, 0, 4, 1, 5), cd1 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    out[0] = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
    out[1] = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
    out[2] = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
    out[3] = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
}

// A first-stage pass over a block of 16 values (one vector each) in blocks
// of 2H.
template <int H>
inline void SumStep(V4 (&x)[16]) {
    V4 y[16];
    for (int j = 0; j < 16 / (2 * H); ++j) {
        for (int k = 0; k < H; ++k) {
            const V4 a = x[j * 2 * H + 2 * k], b = x[j * 2 * H + 2 * k + 1];
            y[j * 2 * H + k] = a + b;
            y[j * 2 * H + H + k] = a - b;
        }
    }
    for (int i = 0; i < 16; ++i) x[i] = y[i];
}

// A second-stage pass over a block of 16 values in blocks of 2H; factor i
// of the block's pass is factors[i] (one lane a block).
template <int H>
inline void RotateStep(V4 (&x)[16], const float (*cosines)[4], const float (*sines)[4]) {
    V4 y[16];
    for (int j = 0; j < 16 / (2 * H); ++j) {
        for (int k = 0; k < H; ++k) {
            const V4 a = x[j * 2 * H + k], b = x[j * 2 * H + H + k];
            const V4 c = Load4(cosines[j * H + k]), s = Load4(sines[j * H + k]);
            y[j * 2 * H + k] = a * c - b * s;
            y[j * 2 * H + 2 * H - 1 - k] = a * s + b * c;
        }
    }
    for (int i = 0; i < 16; ++i) x[i] = y[i];
}

// D[n] = 1/8 x sum X[k] cos(pi (n + 1/2)(k + 1/2) / 128), in two stages of
// seven passes: sums and differences of neighbours into halves, then the
// rotations (the first pass's factors carry the 1/sqrt(128) scale). The
// first stage's last four passes and the second stage's first four keep
// within blocks of 16 values, so each block goes through those eight in
// registers.
void Dct4With(const Tables& tables, const float* in, float* out) {
    alignas(16) float work[2][kN];
    SumPass(in, work[0], 64);
    SumPass(work[0], work[1], 32);
    SumPass(work[1], work[0], 16);
    // Four blocks side by side, one block a lane: each of the eight passes
    // is then plain arithmetic between whole vectors.
    for (int group = 0; group < 2; ++group) {
        V4 x[16];
        const float* s = work[0] + group * 64;
        for (int q = 0; q < 4; ++q)
            Transpose4(Load4(s + 4 * q), Load4(s + 16 + 4 * q), Load4(s + 32 + 4 * q), Load4(s + 48 + 4 * q),
                       &x[4 * q]);
        SumStep<8>(x);
        SumStep<4>(x);
        SumStep<2>(x);
        SumStep<1>(x);
        RotateStep<1>(x, tables.blockCos[0][group], tables.blockSin[0][group]);
        RotateStep<2>(x, tables.blockCos[1][group], tables.blockSin[1][group]);
        RotateStep<4>(x, tables.blockCos[2][group], tables.blockSin[2][group]);
        RotateStep<8>(x, tables.blockCos[3][group], tables.blockSin[3][group]);
        float* t = work[1] + group * 64;
        for (int q = 0; q < 4; ++q) {
            V4 rows[4];
            Transpose4(x[4 * q], x[4 * q + 1], x[4 * q + 2], x[4 * q + 3], rows);
            for (int b = 0; b < 4; ++b) Store4(t + 16 * b + 4 * q, rows[b]);
        }
    }
    RotatePass(work[1], work[0], 16, tables.rotationCos[4], tables.rotationSin[4]);
    RotatePass(work[0], work[1], 32, tables.rotationCos[5], tables.rotationSin[5]);
    RotatePass(work[1], out, 64, tables.rotationCos[6], tables.rotationSin[6]);
}

// The transform and the windowed overlap with the channel's previous half.
void InverseTransformWith(const Tables& tables, const float* spectrum, float* previous, float* out) {
    alignas(16) float d[kN];
    Dct4With(tables, spectrum, d);
    const float* w = tables.window;
    const float* wr = tables.windowReversed;
    float* p = previous;
    for (uint32_t i = 0; i < 64; i += 4) {
        Store4(out + i, Load4(w + i) * Load4(d + 64 + i) + Load4(p + i));
        Store4(out + 64 + i, Load4(w + 64 + i) * Reversed(Load4(d + 124 - i)) - Load4(p + 64 + i));
    }
    for (uint32_t i = 0; i < 64; i += 4) {
        Store4(p + i, Load4(wr + i) * Reversed(Load4(d + 60 - i)));
        Store4(p + 64 + i, Load4(wr + 64 + i) * Load4(d + i));
    }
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

void Dct4(const float* in, float* out) { Dct4With(T(), in, out); }

void InverseTransform(const float* spectrum, float* previous, float* out) {
    InverseTransformWith(T(), spectrum, previous, out);
}

}  // namespace hca

// A coefficient that takes bits: where it goes, its resolution and the bits
// its reader peeks.
struct Coded {
    uint8_t index;
    uint8_t resolution;
    uint8_t maxBits;
    uint8_t shortBelow;  // peeked values below this take maxBits - 1 bits
};

struct HcaDecoder::Channel {
    float spectrum[kN] = {};
    float multiplier[kN] = {};
    uint8_t scaleFactors[kN] = {};
    uint8_t resolution[kN] = {};
    Coded coded[kN] = {};       // the coded coefficients of a resolution above 0, in order
    uint32_t codedNonzero = 0;  // entries of `coded`
    uint8_t zeros[kN] = {};     // the other coefficients, silent in every subframe of the block
    uint32_t zeroCount = 0;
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
    decoder->m_tables = &T();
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

void HcaDecoder::UnpackBlockHeader() {
    // A reader of its own, the position kept in a register: a peek that
    // starts inside the block never leaves the buffer (8 zero bytes follow
    // it), one past it reads zeros, and every read moves on.
    const uint8_t* data = m_block.data();
    const uint64_t limit = m_bitLimit;
    uint64_t position = 16;
    auto peek = [&](uint32_t bits) -> uint32_t {
        return position < limit ? (bytes::LoadBE32(data + (position >> 3)) << (position & 7)) >> (32 - bits) : 0;
    };
    auto read = [&](uint32_t bits) -> uint32_t {
        const uint32_t v = peek(bits);
        position += bits;
        return v;
    };
    m_noiseLevel = read(9);
    m_boundary = read(7);
    for (uint32_t c = 0; c < m_channels; ++c) {
        Channel& ch = m_channelData[c];
        uint8_t* scale = ch.scaleFactors;
        const uint32_t w = read(3);
        uint32_t written = 0;
        if (w != 0) {
            uint32_t value = read(6);
            scale[0] = static_cast<uint8_t>(value);
            const uint32_t escape = (1u << w) - 1;
            for (uint32_t i = 1; i < ch.codedCount; ++i) {
                if (w >= 6) {
                    value = read(6);
                } else {
                    const uint32_t d = read(w);
                    value = d == escape ? read(6) : ((value + d - (escape >> 1)) & 0xFF);
                }
                scale[i] = static_cast<uint8_t>(value);
            }
            written = ch.codedCount;
        }
        if (ch.type == 2) {
            if (peek(4) < 15) {
                for (uint32_t s = 0; s < 8; ++s) ch.intensity[s] = static_cast<uint8_t>(read(4));
            } else {
                ch.intensity[0] = 15;
            }
        } else {
            for (uint32_t g = 0; g < m_hfrGroups && ch.codedCount + g < kN; ++g) {
                // Unwritten coded factors before the groups are 0.
                for (; written < ch.codedCount; ++written) scale[written] = 0;
                scale[ch.codedCount + g] = static_cast<uint8_t>(read(6));
                written = ch.codedCount + g + 1;
            }
        }
        std::memset(scale + written, 0, kN - written);
    }
    m_bitPos = position;
    const Tables& tables = *m_tables;
    for (uint32_t c = 0; c < m_channels; ++c) {
        Channel& ch = m_channelData[c];
        ch.codedNonzero = 0;
        ch.zeroCount = 0;
        for (uint32_t i = 0; i < kN; ++i) {
            const int32_t r =
                i < ch.codedCount ? hca::CoefficientResolution(m_noiseLevel, m_boundary, i, ch.scaleFactors[i]) : 0;
            ch.resolution[i] = static_cast<uint8_t>(r);
            ch.multiplier[i] = tables.scale[std::min<uint32_t>(ch.scaleFactors[i], 63)] * tables.step[r];
            if (r != 0) {
                ch.coded[ch.codedNonzero++] = {static_cast<uint8_t>(i), static_cast<uint8_t>(r),
                                               static_cast<uint8_t>(kMaxBits[r]), tables.codes.shortBelow[r]};
            } else {
                ch.zeros[ch.zeroCount++] = static_cast<uint8_t>(i);
            }
        }
    }
    // Data declared beyond the block is not read: the block stays silent.
    m_blockFailed = m_bitPos > m_bitLimit;
    m_headerUnpacked = true;
}

void HcaDecoder::ReadCoefficients() {
    const Code(*codes)[16] = m_tables->codes.codes;
    const uint8_t* data = m_block.data();
    const uint64_t limit = m_bitLimit;
    uint64_t position = m_bitPos;
    for (uint32_t c = 0; c < m_channels; ++c) {
        Channel& ch = m_channelData[c];
        float* spectrum = ch.spectrum;
        for (uint32_t z = 0; z < ch.zeroCount; ++z) spectrum[ch.zeros[z]] = 0.0f;
        // Only coefficients of a resolution above 0 take bits.
        const uint32_t count = ch.codedNonzero;
        uint32_t n = 0;
        // Well inside the block, 57 bits at a time from one load: a code
        // takes at most 12, and none can reach the block's end.
        while (n < count && position + 64 <= limit) {
            const uint64_t word = bytes::LoadBE64(data + (position >> 3)) << (position & 7);
            uint32_t used = 0;
            do {
                const Coded d = ch.coded[n];
                const uint32_t v = static_cast<uint32_t>((word << used) >> (64 - d.maxBits));
                // Every code is maxBits long or one shorter, the shorter ones
                // below the resolution's threshold: the bit count needs no
                // table, which keeps the table's load out of the chain from
                // one code to the next.
                used += d.maxBits - (v < d.shortBelow ? 1 : 0);
                int32_t value;
                if (d.resolution <= 7) {
                    value = codes[d.resolution][v].value;
                } else {
                    const int32_t negative = -static_cast<int32_t>(v & 1);
                    value = (static_cast<int32_t>(v >> 1) ^ negative) - negative;
                }
                spectrum[d.index] = static_cast<float>(value) * ch.multiplier[d.index];
            } while (++n < count && used <= 45);
            position += used;
        }
        // Near the block's end: a peek past it reads zeros and a code that
        // would end past it takes no bits.
        for (; n < count; ++n) {
            const uint32_t i = ch.coded[n].index;
            const uint32_t r = ch.coded[n].resolution;
            const uint32_t maxBits = ch.coded[n].maxBits;
            // The buffer carries 8 zero bytes past the block, so a peek that
            // starts inside it never leaves the buffer.
            const uint32_t v = position < limit
                                   ? (bytes::LoadBE32(data + (position >> 3)) << (position & 7)) >> (32 - maxBits)
                                   : 0;
            int32_t value;
            uint32_t bits;
            if (r <= 7) {
                value = codes[r][v].value;
                bits = codes[r][v].bits;
            } else {
                const int32_t negative = -static_cast<int32_t>(v & 1);
                value = (static_cast<int32_t>(v >> 1) ^ negative) - negative;
                bits = maxBits - (v < 2 ? 1 : 0);
            }
            if (position + bits <= limit) position += bits;
            spectrum[i] = static_cast<float>(value) * ch.multiplier[i];
        }
    }
    m_bitPos = position;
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

void HcaDecoder::Transform(Channel& ch, float* out) { InverseTransformWith(*m_tables, ch.spectrum, ch.previous, out); }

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
