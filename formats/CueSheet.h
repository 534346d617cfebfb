#pragma once
// A cue sheet (ACB) bound in place: one "@UTF" header row whose data cells
// hold the cue, cue-name and waveform tables, the playback tables (synths,
// sequences, tracks, commands, AISACs, graphs, auto-modulations, strings,
// cue links, block sequences, blocks, event tracks), the memory wave bank
// and, for banks with streamed waves, room for the stream bank and a copy
// of its header. Binding checks the format version, the target, every
// sub-table and the consistency with the registered settings; lookups answer
// cues by id, name and index, their information, and where a waveform's
// bytes lie.
//
// The bank's bytes must stay in memory, writable and unchanged by the
// caller, while bound: run-time cells are written back into them. One
// thread binds and clears; lookups may come from any thread meanwhile (the
// graph cache and the run-time cells are the playback thread's).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "formats/BoundTable.h"
#include "formats/WaveBank.h"

namespace audio {

class SoundSettings;

constexpr uint32_t kCueSheetOldestVersion = 0x00066000;
constexpr uint32_t kCueSheetNewestVersion = 0x01230000;

// What a cue index tells about its cue.
struct CueInfo {
    uint32_t id = 0;
    uint32_t kind = 0;              // the synth's or sequence's type, else 0
    const char* name = nullptr;     // none when no name row names the index
    const char* userText = nullptr;
    int64_t length = 0;             // -1 for a stored 0xFFFFFFFF
    uint16_t categories[16];        // category rows of the settings, 0xFFFF none
    int16_t cueLimit = -1;
    uint16_t blockCount = 0;
    uint8_t flag = 1;               // cue column 8
    const char* gameVariableName = "";
    uint16_t gameVariableId = 0xFFFF;
    float gameVariableValue = 0.0f;
    CueInfo() {
        for (uint16_t& c : categories) c = 0xFFFF;
    }
};

// One waveform row with its encoding code folded.
struct WaveformInfo {
    uint16_t id = 0;
    uint8_t encodingCode = 0;
    uint8_t encoding = 0;     // 2 HCA, 6 HCA-MX, ...
    uint8_t variant = 0;
    bool streaming = false;
    uint8_t channels = 0;
    bool looping = false;
    uint16_t samplingRate = 0;
    uint32_t samples = 0;
    const uint8_t* extension = nullptr;  // column 7 as data
    uint32_t extensionSize = 0;
    uint16_t streamValue = 0xFFFF;       // column 7 as u16
};

// Names of the encodings, as the kit's messages name them.
const char* EncodingName(uint8_t encoding);

class CueSheet {
public:
    CueSheet();
    ~CueSheet();
    CueSheet(const CueSheet&) = delete;
    CueSheet& operator=(const CueSheet&) = delete;

    // Binds the bank (an ordinary load). `settings` is the registered
    // settings file, or null when none is. False, with the kit's messages,
    // leaves the set without a cue sheet; "E2009120802:ACB File is already
    // set." when it holds one.
    bool Bind(uint8_t* data, size_t size, const SoundSettings* settings);
    // Forgets the cue sheet and destroys its wave banks.
    void Clear();
    bool HasCueSheet() const { return m_bound; }
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

    uint32_t Version() const { return m_version; }
    uint8_t BankKind() const { return m_bankKind; }
    const uint8_t* SettingsIdentity() const { return m_settingsIdentity; }
    const char* Name() const;
    float PlaybackFactor() const;

    // Cue lookups; each answers not found (-1 / false / 0) without a cue
    // sheet, after the kit's message.
    int32_t CueIndexFromId(uint32_t id) const;
    int32_t CueIndexFromName(const char* name) const;
    const char* CueNameFromIndex(uint32_t index) const;
    bool IsCueIndexValid(uint32_t index) const;
    uint32_t CueCount() const;
    bool GetCueInfo(uint32_t index, CueInfo* info) const;

    // What a cue plays: its reference kind and index (false: no such cue).
    bool CueReference(uint32_t index, uint8_t* kind, uint16_t* reference) const;
    uint32_t WaveformCount() const { return m_waveforms.Rows(); }
    bool GetWaveform(uint32_t row, WaveformInfo* info) const;
    // The target of a cue-link row: a cue id, or (id 0xFFFFFFFF) a name.
    bool CueLinkTarget(uint32_t row, uint32_t* id, const char** name) const;

    // The playback tables, for the playback side.
    const BoundTable& Cues() const { return m_cues; }
    const BoundTable& Synths() const { return m_synths; }
    const BoundTable& Sequences() const { return m_sequences; }
    const BoundTable& Tracks() const { return m_tracks; }
    const BoundTable& Commands() const { return m_commands; }
    const BoundTable& Aisacs() const { return m_aisacs; }
    BoundTable& Graphs() { return m_graphs; }
    const BoundTable& AutoModulations() const { return m_autoModulations; }
    const BoundTable& Strings() const { return m_strings; }
    const BoundTable& BlockSequences() const { return m_blockSequences; }
    const BoundTable& Blocks() const { return m_blocks; }
    const BoundTable& EventTracks() const { return m_eventTracks; }
    const BoundTable& GlobalAisacReferences() const { return m_globalAisacRefs; }
    // A parameter command blob by command row (null: none or out of range).
    const uint8_t* Command(uint16_t row, uint32_t* size) const;

    // Wave banks.
    WaveBank* MemoryWaveBank() const { return m_memoryBank.get(); }
    // True when the bank streams waves from a separate wave-bank file.
    bool HasStreamBankArea() const;
    // The copy of the stream bank's header (null: none, or older banks).
    const uint8_t* StreamHeaderCopy(uint32_t* size) const;
    WaveBank* StreamWaveBank() const { return m_streamBank.get(); }
    void AttachStreamWaveBank(std::unique_ptr<WaveBank> bank) { m_streamBank = std::move(bank); }

private:
    bool BindTables(const SoundSettings* settings);
    bool CheckSettings(const SoundSettings* settings) const;
    void FillFromCommand(uint16_t commandRow, CueInfo* info) const;

    bool m_bound = false;
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    const SoundSettings* m_settings = nullptr;  // registered while the sheet is bound
    uint32_t m_version = 0;
    uint8_t m_bankKind = 0;
    uint8_t m_settingsIdentity[16] = {};
    uint32_t m_streamAreaSize = 0;
    BoundTable m_header, m_cues, m_cueNames, m_waveforms, m_aisacs, m_graphs, m_globalAisacRefs, m_synths;
    BoundTable m_commands, m_tracks, m_sequences, m_column18, m_autoModulations, m_strings, m_cueLinks;
    BoundTable m_blockSequences, m_blocks, m_eventTracks, m_settingsReferences, m_column39;
    std::unique_ptr<WaveBank> m_memoryBank;
    std::unique_ptr<WaveBank> m_streamBank;
};

}  // namespace audio
