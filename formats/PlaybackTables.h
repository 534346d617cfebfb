#pragma once
// Row readers shared by the cue sheets and the global sound settings: AISAC
// rows, graphs with their cached last input and output, synth reference
// lists, auto-modulations and the command blobs (runs of {u16 opcode, byte
// n, n operand bytes}, big-endian). All positions and defaults are those of
// the bank layouts; an index beyond its table reads as nothing. Used by the
// thread that owns the bank; graph evaluation writes into the bank's bytes.
#include <cstdint>

#include "formats/BoundTable.h"

namespace audio {

// AISAC references: below 0x4000 a row of the bank's own AISAC table; with
// bit 15 a row of the settings' global AISAC table; otherwise a row of the
// settings' second AISAC table.
enum class AisacSource { Bank, Global, Second };
struct AisacReference {
    AisacSource source = AisacSource::Bank;
    uint32_t row = 0;
};
AisacReference ResolveAisacReference(uint16_t reference);

// Column 2 of an AISAC row with the stored ranges folded (10000-19999 less
// 9000, 20000-29999 less 18000, 30000-32767 less 27000; bit 15 kept).
uint16_t AisacControlId(const BoundTable& aisac, uint32_t row);
uint16_t FoldAisacControlId(uint16_t stored);

// The divisor of a graph's y values for its target parameter.
float GraphDivisor(uint16_t target);
// Point count of a graph row (the smaller of its x and y lists).
uint32_t GraphPointCount(const BoundTable& graph, uint32_t row);
// The curve at `x`: the cached output when `x` equals the cached input;
// otherwise the interpolated value, written back as the new cache. A graph
// without points answers its first y (0 when there is none).
float EvaluateGraph(BoundTable& graph, uint32_t row, float x);

// Items of a synth's reference list (8-byte items for synth type 2, else 4).
uint32_t SynthItemCount(const BoundTable& synth, uint32_t row);
bool SynthItem(const BoundTable& synth, uint32_t row, uint32_t item, uint16_t* kind, uint16_t* index);

// The u16 rows of a list cell (track lists, block lists, local AISAC lists).
uint32_t RowListCount(const BoundTable& table, uint32_t row, int column);
uint16_t RowListItem(const BoundTable& table, uint32_t row, int column, uint32_t item);

// One command of a command blob.
struct Command {
    uint16_t opcode = 0;
    uint8_t size = 0;
    const uint8_t* operands = nullptr;
};

// Walks the commands of a blob; stops at opcode 0 (when asked) or where a
// command would run past the blob.
class CommandReader {
public:
    CommandReader(const uint8_t* blob, uint32_t size, bool endAtZero) : m_p(blob), m_end(blob + size), m_endAtZero(endAtZero) {}
    bool Next(Command* command);

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
    bool m_endAtZero;
};

// Command opcodes the readers interpret.
constexpr uint16_t kCommandCategories = 65;       // operands: u32 category ids
constexpr uint16_t kCommandGameVariableId = 91;   // operand: u16 id
constexpr uint16_t kCommandGameVariableName = 92; // operand: u16 string-table row

// Reference kinds of cues and synth items.
constexpr uint8_t kRefNone = 0;
constexpr uint8_t kRefWaveform = 1;
constexpr uint8_t kRefSynth = 2;
constexpr uint8_t kRefSequence = 3;
constexpr uint8_t kRefCueLink = 5;
constexpr uint8_t kRefBlockSequence = 8;

}  // namespace audio
