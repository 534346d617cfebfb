#pragma once
// Writers of the sound-bank files: wave banks (AFS2, or the older CPK
// layout), wave-name lists in either byte order, cue sheets with their
// playback tables and wave banks, and global sound settings files. Each
// writes what the description says, column by column at the positions the
// readers use, so tests can also describe damaged or unusual banks.
// Single-threaded; used by tests, tools and the sample data.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/common/ByteWriter.h"

namespace datakit {

using Guid = std::array<uint8_t, 16>;

// ---- Wave banks ----

struct WaveEntry {
    uint32_t id = 0;
    std::vector<uint8_t> bytes{};
};

struct Afs2Options {
    char magic[5] = "AFS2";
    uint16_t alignment = 32;
    uint8_t offsetWidth = 4;
    uint8_t idWidth = 2;
};

// Entries in the given order (ids should ascend); each entry's region starts
// where the previous one ended and its data at the next multiple of the
// alignment.
std::vector<uint8_t> WriteAfs2(const std::vector<WaveEntry>& entries, const Afs2Options& options = {});
// The bytes of an AFS2 bank's header alone (what a cue sheet keeps a copy of).
std::vector<uint8_t> Afs2HeaderOf(const std::vector<uint8_t>& bank);
// A wave bank in the CPK layout: entries found by id.
std::vector<uint8_t> WriteCpkWaveBank(const std::vector<WaveEntry>& entries);

// ---- Wave-name lists ----

struct WaveName {
    std::string name{};  // code page 932
    uint16_t waveId = 0;
};

// Names are sorted by the writer (byte order, a prefix first).
std::vector<uint8_t> WriteWaveNameList(std::vector<WaveName> names, Endian endian, uint32_t version = 0x100);

// ---- Cue sheets ----

struct AcbCue {
    uint32_t id = 0;
    std::string name{};            // empty: no name row
    uint8_t kind = 1;            // reference kind (1 waveform, 2 synth, 3 sequence, 5 cue link, 8 block sequence)
    uint16_t reference = 0;
    std::string userText{};
    uint32_t length = 0;
};

struct AcbWaveform {
    uint16_t waveId = 0;
    uint8_t encoding = 2;        // 2 HCA, 6 HCA-MX
    bool streaming = false;
    uint8_t channels = 1;
    bool loop = false;
    uint16_t samplingRate = 48000;
    uint32_t samples = 0;
};

struct AcbSynth {
    uint8_t type = 0;
    std::vector<std::pair<uint16_t, uint16_t>> items{};  // {reference kind, index}
    uint16_t command = 0xFFFF;
    std::string voiceLimitGroup{};
};

struct AcbSequence {
    uint8_t type = 0;
    std::vector<uint16_t> tracks{};
    uint16_t command = 0xFFFF;
};

struct AcbGraph {
    uint16_t target = 0;
    std::vector<float> x{};
    std::vector<int16_t> y{};
    float lastInput = -1.0e30f;
    float lastOutput = 0.0f;
};

struct AcbAisac {
    uint8_t type = 0;
    uint16_t controlId = 0;      // as stored
    float value = 0.0f;
    uint16_t autoModulation = 0xFFFF;
    std::vector<uint16_t> graphs{};
};

struct AcbCueLink {
    uint32_t cueId = 0xFFFFFFFF;
    uint16_t stringRow = 0;
};

struct AcbSettingsReference {
    uint8_t kind = 0;
    std::string first{};
    std::string second{};
    uint32_t number = 0;
};

struct AcbSpec {
    uint32_t version = 0x01230000;
    uint8_t bankKind = 0;
    uint8_t target = 0;
    Guid settingsIdentity{};     // all zero: none recorded
    Guid identity{};
    std::string name{};
    float playbackFactor = 1.0f;
    std::vector<AcbCue> cues{};    // in table order (ids should ascend)
    bool cueNameTable = true;
    std::vector<AcbWaveform> waveforms{};
    std::vector<AcbSynth> synths{};
    std::vector<AcbSequence> sequences{};
    std::vector<std::vector<uint8_t>> commands{};  // command blobs by row
    std::vector<AcbAisac> aisacs{};
    std::vector<AcbGraph> graphs{};
    std::vector<std::string> strings{};
    std::vector<AcbCueLink> cueLinks{};
    std::vector<AcbSettingsReference> settingsReferences{};
    std::vector<uint8_t> memoryWaveBank{};         // header column 21
    // Streamed waves: room for the stream bank and, from 0x00600000 on, a
    // copy of its header (empty: none written).
    bool streamBank = false;
    uint32_t streamAreaSize = 256;
    std::vector<uint8_t> streamHeaderCopy{};
    uint16_t workRecords = 0;    // header column 24
    uint16_t workNodes = 0;      // header column 25
    uint32_t workAreaSize = 0;   // 0: exactly what the counts need
};

std::vector<uint8_t> WriteAcb(const AcbSpec& spec);

// A parameter command listing category ids (opcode 65).
std::vector<uint8_t> CategoryCommand(const std::vector<uint32_t>& categoryIds);

// ---- Global sound settings ----

struct AcfCategory {
    uint32_t id = 0;
    uint16_t group = 0;
    std::string name{};            // empty: no name row
};

struct AcfGameVariable {
    uint16_t id = 0;
    std::string name{};
    float value = 0.0f;
};

struct AcfSelector {
    std::string name{};
    std::vector<std::string> labels{};
};

struct AcfBus {
    uint16_t number = 0;
    std::string name{};
    float parameters[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    uint16_t firstEffect = 0;
    uint8_t effectCount = 0;
    uint16_t firstSend = 0;
    uint8_t sendCount = 0;
};

struct AcfEffect {
    uint8_t code = 0;
    std::vector<uint8_t> parameters{};
    int16_t kind = -1;           // -1: no kind column (3-column table)
};

struct AcfSpec {
    uint32_t version = 0x01110000;
    uint8_t kind = 0;
    uint8_t target = 0;
    Guid identity{};
    std::string name{};
    uint8_t categoriesPerPlayback = 4;
    std::vector<std::pair<std::string, uint8_t>> voiceLimitGroups{};  // name, limit
    std::vector<AcfCategory> categories{};      // ids should ascend
    std::vector<AcfGameVariable> gameVariables{};  // ids should ascend
    std::vector<std::pair<std::string, uint16_t>> aisacControls{};  // name, id
    std::vector<std::string> globalAisacs{};    // names; rows of an empty AISAC table
    std::vector<AcfSelector> selectors{};
    std::vector<AcfBus> buses{};
    int busColumns = 11;                      // 10: no bus-name column
    std::vector<AcfEffect> effects{};
    std::vector<std::string> dspSettings{};     // names; each uses the buses 0..n-1
};

std::vector<uint8_t> WriteAcf(const AcfSpec& spec);

}  // namespace datakit
