#include "formats/PlaybackTables.h"

#include <cstring>

#include "formats/ByteOrder.h"

namespace audio {

namespace {

// Graph columns.
constexpr int kGraphTarget = 0;
constexpr int kGraphX = 1;
constexpr int kGraphY = 2;
constexpr int kGraphLastInput = 4;
constexpr int kGraphLastOutput = 5;

float BitsToFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

}  // namespace

AisacReference ResolveAisacReference(uint16_t reference) {
    if (reference < 0x4000) return {AisacSource::Bank, reference};
    if (reference & 0x8000) return {AisacSource::Global, static_cast<uint32_t>(reference & 0x7FFF)};
    return {AisacSource::Second, static_cast<uint32_t>(reference & 0x3FFF)};
}

uint16_t FoldAisacControlId(uint16_t stored) {
    const uint16_t high = stored & 0x8000;
    uint16_t low = stored & 0x7FFF;
    if (low >= 30000) {
        low = static_cast<uint16_t>(low - 27000);
    } else if (low >= 20000) {
        low = static_cast<uint16_t>(low - 18000);
    } else if (low >= 10000) {
        low = static_cast<uint16_t>(low - 9000);
    }
    return static_cast<uint16_t>(high | low);
}

uint16_t AisacControlId(const BoundTable& aisac, uint32_t row) { return FoldAisacControlId(aisac.U16(row, 2)); }

float GraphDivisor(uint16_t target) {
    switch (target) {
        case 2: case 36: case 37: case 41: case 42: return 1.0f;
        case 6: return 100.0f;
        case 15: return 10.0f;
        case 38: return 1000.0f;
        default: return (target >= 43 && target <= 51) ? 100.0f : 10000.0f;
    }
}

uint32_t GraphPointCount(const BoundTable& graph, uint32_t row) {
    uint32_t xs = 0, ys = 0;
    graph.Data(row, kGraphX, &xs);
    graph.Data(row, kGraphY, &ys);
    const uint32_t nx = xs / 4, ny = ys / 2;
    return nx < ny ? nx : ny;
}

float EvaluateGraph(BoundTable& graph, uint32_t row, float x) {
    if (row >= graph.Rows()) return 0.0f;
    const float lastInput = BitsToFloat(graph.U32(row, kGraphLastInput));
    if (graph.Has(kGraphLastInput) && graph.Has(kGraphLastOutput) && lastInput == x) {
        return BitsToFloat(graph.U32(row, kGraphLastOutput));
    }
    uint32_t xs = 0, ys = 0;
    const uint8_t* px = graph.Data(row, kGraphX, &xs);
    const uint8_t* py = graph.Data(row, kGraphY, &ys);
    const float divisor = GraphDivisor(graph.U16(row, kGraphTarget));
    const uint32_t points = GraphPointCount(graph, row);
    auto pointX = [&](uint32_t i) { return BitsToFloat(bytes::LoadBE32(px + 4 * i)); };
    auto pointY = [&](uint32_t i) {
        return static_cast<float>(static_cast<int16_t>(bytes::LoadBE16(py + 2 * i))) / divisor;
    };
    float y;
    if (points == 0) {
        y = (py && ys >= 2) ? pointY(0) : 0.0f;
    } else {
        uint32_t i = 0;
        while (i < points && pointX(i) < x) ++i;
        if (i == points) {
            y = pointY(points - 1);
        } else if (i == 0) {
            y = pointY(0);
        } else {
            const float x0 = pointX(i - 1), x1 = pointX(i);
            const float y0 = pointY(i - 1), y1 = pointY(i);
            y = x1 > x0 ? y0 + (y1 - y0) * (x - x0) / (x1 - x0) : y1;
        }
    }
    graph.WriteF32(row, kGraphLastInput, x);
    graph.WriteF32(row, kGraphLastOutput, y);
    return y;
}

uint32_t SynthItemCount(const BoundTable& synth, uint32_t row) {
    uint32_t size = 0;
    synth.Data(row, 3, &size);
    return size / (synth.U8(row, 0) == 2 ? 8 : 4);
}

bool SynthItem(const BoundTable& synth, uint32_t row, uint32_t item, uint16_t* kind, uint16_t* index) {
    uint32_t size = 0;
    const uint8_t* list = synth.Data(row, 3, &size);
    const uint32_t stride = synth.U8(row, 0) == 2 ? 8 : 4;
    if (!list || item >= size / stride) return false;
    *kind = bytes::LoadBE16(list + item * stride);
    *index = bytes::LoadBE16(list + item * stride + 2);
    return true;
}

uint32_t RowListCount(const BoundTable& table, uint32_t row, int column) {
    uint32_t size = 0;
    table.Data(row, column, &size);
    return size / 2;
}

uint16_t RowListItem(const BoundTable& table, uint32_t row, int column, uint32_t item) {
    uint32_t size = 0;
    const uint8_t* list = table.Data(row, column, &size);
    if (!list || item >= size / 2) return 0xFFFF;
    return bytes::LoadBE16(list + 2 * item);
}

bool CommandReader::Next(Command* command) {
    if (!m_p || m_end - m_p < 3) return false;
    const uint16_t opcode = bytes::LoadBE16(m_p);
    const uint8_t size = m_p[2];
    if (opcode == 0 && m_endAtZero) return false;
    if (m_end - (m_p + 3) < size) return false;
    command->opcode = opcode;
    command->size = size;
    command->operands = m_p + 3;
    m_p += 3 + size;
    return true;
}

}  // namespace audio
