#pragma once
// The global sound settings file (ACF) bound in place: one "@UTF" header row
// whose data cells hold the sub-tables (voice-limit groups, categories and
// their names, AISAC controls and global AISACs with their graphs, game
// variables, selectors and labels, and the DSP side: settings, buses,
// effects, sends, snapshots), each addressed by column position and gated
// by the file's format version. Answers the lookups that cue sheets and the
// playback side make by name, id or row, with the kit's messages.
//
// The loaded file must stay in memory, writable, while bound. Binding and
// clearing happen on the thread that registers the settings; lookups may
// come from any thread while the settings stay registered.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/BoundTable.h"

namespace audio {

constexpr uint32_t kSettingsOldestVersion = 0x00046000;
constexpr uint32_t kSettingsNewestVersion = 0x01110000;

// What the library was configured with; the category check replaces the
// counts with the actual ones after a successful bind.
struct SettingsLimits {
    bool libraryInitialized = true;
    int32_t maxCategories = 64;
    int32_t maxCategoryGroups = 16;
    int32_t categoriesPerPlayback = 4;
};

struct GameVariableInfo {
    const char* name = "";
    uint16_t id = 0xFFFF;
    float value = 0.0f;
};

struct DspSettingInfo {
    const char* name = nullptr;
    uint16_t busRow = 0;
    uint8_t busCount = 0;
    uint16_t secondRow = 0;
    uint8_t secondCount = 0;
    uint16_t snapshotRow = 0;
    uint16_t snapshotCount = 0;  // rows of the range, its first being the setting itself
};

struct DspSnapshotInfo {
    const char* name = nullptr;
    uint16_t busRow = 0;
    uint8_t busCount = 0;
    uint16_t secondRow = 0;
    uint8_t secondCount = 0;
};

struct BusInfo {
    uint16_t number = 0;
    const char* name = nullptr;  // from the bus-name table, else "BUS<number>"
    char numberedName[8] = {};
    float parameters[4] = {};
    uint16_t effects[8];
    uint8_t effectCount = 0;
    uint16_t sends[8];
    uint8_t sendCount = 0;
};

struct SendInfo {
    uint8_t type = 0;        // the engine's numbering: file types 0, 1, 2 read 2, 1, 0
    float level = 0.0f;
    uint16_t destination = 0;
    uint16_t secondDestination = 0;
};

class SoundSettings {
public:
    // Binds the file. False (nothing bound, with the kit's message of the
    // first failed check) when it is empty, older than 0x00046000, for
    // another target, asks for more categories per playback than `limits`,
    // or any table that its version gates in is not a table.
    bool Bind(uint8_t* data, size_t size, const SettingsLimits& limits);
    // After a bind: the category rows and groups against the limits, which
    // then take the actual counts. False with the kit's message.
    bool CheckCategories(SettingsLimits* limits) const;
    void Clear();
    bool IsBound() const { return m_bound; }

    uint32_t Version() const { return m_version; }
    const uint8_t* Identity() const { return m_identity; }  // 16 bytes
    const char* Name() const;
    uint8_t CategoriesPerPlayback() const { return m_categoriesPerPlayback; }

    // Voice-limit groups: rows and the limit of each, in row order.
    int32_t VoiceLimitGroupByName(const char* name) const;
    bool HasVoiceLimitGroup(const char* name) const;
    std::vector<uint32_t> VoiceLimits() const;

    // Categories: -1 when not found (with the kit's message).
    int32_t CategoryIndexById(uint32_t id) const;
    int32_t CategoryIndexByName(const char* name) const;
    bool HasNamedCategory(uint32_t id) const;
    uint32_t CategoryCount() const { return m_categories.Rows(); }
    uint32_t CategoryId(uint32_t row) const { return m_categories.U32(row, 0); }
    uint32_t CategoryGroup(uint32_t row) const { return m_categories.U16(row, 1); }
    const char* CategoryName(uint32_t row) const;
    // The category's parameter command blob (null: none).
    const uint8_t* CategoryCommand(uint32_t row, uint32_t* size) const;

    bool HasAisacControl(const char* name) const;
    int32_t GlobalAisacByName(const char* name) const;
    bool HasGlobalAisac(const char* name) const;
    const BoundTable& GlobalAisacs() const { return m_globalAisacs; }
    const BoundTable& SecondAisacs() const { return m_secondAisacs; }
    BoundTable& Graphs() { return m_graphs; }

    bool GameVariableById(uint16_t id, GameVariableInfo* info) const;
    bool GameVariableByName(const char* name, GameVariableInfo* info) const;
    bool HasGameVariable(const char* name) const;
    bool HasGameVariableId(uint16_t id) const;

    int32_t SelectorByName(const char* name) const;
    bool HasSelector(const char* name) const;
    // The selector's row and the label's position among its labels.
    bool SelectorLabel(const char* selector, const char* label, int32_t* selectorRow, int32_t* position) const;
    bool HasSelectorLabel(const char* selector, const char* label) const;

    int32_t BusByName(const char* name) const;
    bool HasBus(const char* name) const;
    bool BusByRow(uint32_t row, BusInfo* info) const;
    bool SendByRow(uint32_t row, SendInfo* info) const;
    bool DspSettingByName(const char* name, DspSettingInfo* info) const;
    bool DspSnapshotByIndex(uint32_t index, DspSnapshotInfo* info) const;
    int32_t SnapshotOfSetting(const char* setting, const char* snapshot) const;

    // The engine's effect number of a DSP-effect row and its parameters
    // decoded into `slots` (room in bytes). Returns the bytes filled, 0 when
    // the row cannot be read or the room is too small (with the message).
    uint32_t EffectParameters(uint32_t row, int32_t* effect, uint32_t* slots, uint32_t room) const;
    // Kind and code of an effect row (kind 0 codes stay as stored); false
    // for a code above 114 without a kind column.
    bool EffectKind(uint32_t row, uint8_t* kind, uint8_t* code) const;

private:
    bool BindAll(uint8_t* data, size_t size, const SettingsLimits& limits);
    bool BindIf(uint32_t gate, int column, int maxColumns, BoundTable* table);
    // Position of a label among a selector's labels, or -1.
    int32_t LabelPosition(uint32_t selectorRow, const char* label) const;

    bool m_bound = false;
    uint32_t m_version = 0;
    uint8_t m_identity[16] = {};
    uint8_t m_categoriesPerPlayback = 4;
    BoundTable m_header;
    BoundTable m_voiceLimitGroups, m_workCells, m_dspSettings, m_buses, m_effects, m_sends;
    BoundTable m_aisacNames, m_globalAisacs, m_graphs, m_globalAisacNames, m_autoModulations;
    BoundTable m_categories, m_categoryNames, m_commands, m_categoryAttachments;
    BoundTable m_secondAisacs, m_gameVariables, m_gameVariableNames, m_snapshots;
    BoundTable m_selectors, m_selectorLabels, m_column36, m_busNames, m_busSendMap;
};

}  // namespace audio
