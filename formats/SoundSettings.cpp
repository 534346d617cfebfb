#include "formats/SoundSettings.h"

#include <cstdio>
#include <cstring>

#include "formats/ByteOrder.h"
#include "formats/KitMessage.h"

namespace audio {

namespace {

// Finds a name in column 0 of a name-sorted table; the row or -1.
int32_t FindName(const BoundTable& table, const char* name) {
    if (!name) return -1;
    return SearchSortedRows(table.Rows(), [&](uint32_t row) { return CompareBankNames(table.Str(row, 0), name); });
}

float SettingsFloatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

}  // namespace

bool SoundSettings::Bind(uint8_t* data, size_t size, const SettingsLimits& limits) {
    Clear();
    if (!data || size == 0) {
        ReportKitMessage("E2013022705:The buffer size of ACF is zero.");
        return false;
    }
    if (!BindAll(data, size, limits)) {
        Clear();
        return false;
    }
    m_bound = true;
    return true;
}

bool SoundSettings::BindIf(uint32_t gate, int column, int maxColumns, BoundTable* table) {
    table->Clear();
    if (m_version < gate) return true;
    // A table column bound at this version must hold a table, empty or not.
    return m_header.BindChild(0, column, maxColumns, table);
}

bool SoundSettings::BindAll(uint8_t* data, size_t size, const SettingsLimits& limits) {
    if (!m_header.Bind(data, size, 64) || m_header.Rows() < 1) return false;
    m_version = m_header.U32(0, 2);
    if (m_version < kSettingsOldestVersion) {
        ReportKitMessage("E2010031601:ACF file is made by older format.");
        return false;
    }
    uint32_t identitySize = 0;
    const uint8_t* identity = m_header.Data(0, 5, &identitySize);
    if (identity && identitySize >= 16) std::memcpy(m_identity, identity, 16);
    m_categoriesPerPlayback = m_version >= 0x00870000 ? m_header.U8(0, 31, 4) : 4;
    if (limits.libraryInitialized && m_categoriesPerPlayback > limits.categoriesPerPlayback) {
        ReportKitMessage(
            "E2012112101:The number of categories per playback(%d) is over specified "
            "CriAtomExConfig.categories_per_playback.",
            m_categoriesPerPlayback);
        return false;
    }
    if (!BindIf(0, 6, 2, &m_voiceLimitGroups) || !BindIf(0, 7, 1, &m_workCells)) return false;
    const uint8_t target = m_header.U8(0, 4);
    if (target != 0 && target != 6) {
        ReportKitMessage(
            "E2014031001:This ACF file is for 32bit environment. Cannot use the data for 32bit environment in "
            "64bit environment.");
        return false;
    }
    struct Gated {
        uint32_t gate;
        int column;
        int maxColumns;
        BoundTable* table;
    } const kTables[] = {
        {0, 8, 7, &m_dspSettings},         {0, 9, 11, &m_buses},
        {0, 10, 4, &m_effects},            {0, 11, 5, &m_sends},
        {0, 12, 2, &m_aisacNames},         {0, 13, 11, &m_globalAisacs},
        {0, 14, 6, &m_graphs},             {0, 15, 2, &m_globalAisacNames},
        {0, 16, 4, &m_autoModulations},    {0, 17, 7, &m_categories},
        {0, 18, 2, &m_categoryNames},      {0x00060000, 19, 1, &m_commands},
        {0x00060000, 20, 9, &m_categoryAttachments}, {0x00800000, 25, 11, &m_secondAisacs},
        {0x00840000, 27, 2, &m_gameVariables},       {0x00840000, 28, 2, &m_gameVariableNames},
        {0x00850000, 30, 5, &m_snapshots},           {0x01050000, 34, 3, &m_selectors},
        {0x01050000, 35, 1, &m_selectorLabels},      {0x01060000, 36, 2, &m_column36},
        {0x01090000, 38, 1, &m_busNames},            {0x01110000, 40, 1, &m_busSendMap},
    };
    for (const Gated& t : kTables) {
        if (!BindIf(t.gate, t.column, t.maxColumns, t.table)) return false;
    }
    if (m_version >= 0x00070000 && m_header.Has(22)) {
        // The run-time work area: 2 x A records of 24 bytes and B nodes of
        // 16, after up to 7 bytes of alignment.
        uint32_t areaSize = 0;
        uint8_t* area = m_header.Data(0, 22, &areaSize);
        const uint64_t a = m_header.Columns() > 22 ? m_header.U16(0, 23) : 0;
        const uint64_t b = m_header.Columns() > 22 ? m_header.U16(0, 24) : 0;
        const uint64_t needed = 7 + (2 * a + 1) * 24 + 16 * b;
        if (a + b > 0 && (!area || areaSize < needed)) {
            ReportKitMessage("E2010030613:Invalid ACF data.");
            return false;
        }
        if (area) std::memset(area, 0, areaSize);
    }
    // The voice-limit list is built in the first work cell: a count, a
    // pointer and one limit per group after up to 7 bytes of alignment.
    if (m_voiceLimitGroups.Rows() > 0) {
        uint32_t cellSize = 0;
        m_workCells.Data(0, 0, &cellSize);
        if (cellSize < 7 + 16 + 4 * uint64_t{m_voiceLimitGroups.Rows()}) {
            ReportKitMessage("E2010030613:Invalid ACF data.");
            return false;
        }
    }
    return true;
}

bool SoundSettings::CheckCategories(SettingsLimits* limits) const {
    const uint32_t rows = m_categories.Rows();
    uint32_t groups = 0;
    for (uint32_t row = 0; row < rows; ++row) {
        const uint32_t g = CategoryGroup(row) + 1u;
        if (g > groups) groups = g;
    }
    if (static_cast<int64_t>(rows) > limits->maxCategories) {
        ReportKitMessage("E2010051300:Too many categories. (Increase max_categories of CriAtomExConfig.)");
        return false;
    }
    if (static_cast<int64_t>(groups) > limits->maxCategoryGroups) {
        ReportKitMessage("E2010051302:Too many category groups. (Increase max_categories of CriAtomExConfig.)");
        return false;
    }
    limits->maxCategories = static_cast<int32_t>(rows);
    limits->maxCategoryGroups = static_cast<int32_t>(groups);
    return true;
}

void SoundSettings::Clear() {
    m_bound = false;
    m_version = 0;
    std::memset(m_identity, 0, sizeof(m_identity));
    m_categoriesPerPlayback = 4;
    for (BoundTable* t : {&m_header, &m_voiceLimitGroups, &m_workCells, &m_dspSettings, &m_buses, &m_effects,
                          &m_sends, &m_aisacNames, &m_globalAisacs, &m_graphs, &m_globalAisacNames,
                          &m_autoModulations, &m_categories, &m_categoryNames, &m_commands,
                          &m_categoryAttachments, &m_secondAisacs, &m_gameVariables, &m_gameVariableNames,
                          &m_snapshots, &m_selectors, &m_selectorLabels, &m_column36, &m_busNames,
                          &m_busSendMap}) {
        t->Clear();
    }
}

const char* SoundSettings::Name() const {
    const char* name = m_version >= 0x00830000 ? m_header.Str(0, 26) : nullptr;
    return name ? name : "";
}

int32_t SoundSettings::VoiceLimitGroupByName(const char* name) const {
    const int32_t row = FindName(m_voiceLimitGroups, name);
    if (row < 0) ReportKitMessage("E2013013002:Specified voice limit group name '%s' is not found.", name ? name : "");
    return row;
}

bool SoundSettings::HasVoiceLimitGroup(const char* name) const {
    if (FindName(m_voiceLimitGroups, name) >= 0) return true;
    ReportKitMessage("E2013080822:Specified voice limit group name '%s' is not found.", name ? name : "");
    return false;
}

std::vector<uint32_t> SoundSettings::VoiceLimits() const {
    std::vector<uint32_t> limits;
    for (uint32_t row = 0; row < m_voiceLimitGroups.Rows(); ++row) limits.push_back(m_voiceLimitGroups.U8(row, 1));
    return limits;
}

int32_t SoundSettings::CategoryIndexById(uint32_t id) const {
    const int32_t row = SearchSortedRows(m_categories.Rows(), [&](uint32_t r) {
        return static_cast<int32_t>(m_categories.U32(r, 0) - id);
    });
    if (row < 0) ReportKitMessage("E2013013001:Specified category id '%d' is not found.", static_cast<int32_t>(id));
    return row;
}

int32_t SoundSettings::CategoryIndexByName(const char* name) const {
    const int32_t row = FindName(m_categoryNames, name);
    return row < 0 ? -1 : m_categoryNames.U16(static_cast<uint32_t>(row), 1);
}

const char* SoundSettings::CategoryName(uint32_t row) const {
    for (uint32_t i = 0; i < m_categoryNames.Rows(); ++i) {
        if (m_categoryNames.U16(i, 1) == row) return m_categoryNames.Str(i, 0);
    }
    return nullptr;
}

bool SoundSettings::HasNamedCategory(uint32_t id) const {
    const int32_t row = SearchSortedRows(m_categories.Rows(), [&](uint32_t r) {
        return static_cast<int32_t>(m_categories.U32(r, 0) - id);
    });
    return row >= 0 && CategoryName(static_cast<uint32_t>(row)) != nullptr;
}

const uint8_t* SoundSettings::CategoryCommand(uint32_t row, uint32_t* size) const {
    *size = 0;
    const uint16_t command = m_categories.U16(row, 2, 0xFFFF);
    if (row >= m_categories.Rows() || command == 0xFFFF || command >= m_commands.Rows()) return nullptr;
    return m_commands.Data(command, 0, size);
}

bool SoundSettings::HasAisacControl(const char* name) const {
    if (FindName(m_aisacNames, name) >= 0) return true;
    ReportKitMessage("W2013080813:Specified aisac control '%s' is not found.", name ? name : "");
    return false;
}

int32_t SoundSettings::GlobalAisacByName(const char* name) const {
    const int32_t row = FindName(m_globalAisacNames, name);
    return row < 0 ? -1 : m_globalAisacNames.U16(static_cast<uint32_t>(row), 1);
}

bool SoundSettings::HasGlobalAisac(const char* name) const {
    if (FindName(m_globalAisacNames, name) >= 0) return true;
    ReportKitMessage("W2013080812:Specified global aisac '%s' is not found.", name ? name : "");
    return false;
}

bool SoundSettings::GameVariableById(uint16_t id, GameVariableInfo* info) const {
    const int32_t row = SearchSortedRows(m_gameVariables.Rows(), [&](uint32_t r) {
        return static_cast<int32_t>(m_gameVariables.U16(r, 0)) - static_cast<int32_t>(id);
    });
    if (row < 0) return false;
    info->id = id;
    info->value = m_gameVariables.F32(static_cast<uint32_t>(row), 1);
    info->name = "";
    for (uint32_t i = 0; i < m_gameVariableNames.Rows(); ++i) {
        if (m_gameVariableNames.U16(i, 1) == static_cast<uint32_t>(row)) {
            const char* name = m_gameVariableNames.Str(i, 0);
            info->name = name ? name : "";
        }
    }
    return true;
}

bool SoundSettings::GameVariableByName(const char* name, GameVariableInfo* info) const {
    const int32_t nameRow = FindName(m_gameVariableNames, name);
    if (nameRow < 0) return false;
    const uint16_t row = m_gameVariableNames.U16(static_cast<uint32_t>(nameRow), 1);
    if (row >= m_gameVariables.Rows()) return false;
    info->name = m_gameVariableNames.Str(static_cast<uint32_t>(nameRow), 0);
    info->id = m_gameVariables.U16(row, 0);
    info->value = m_gameVariables.F32(row, 1);
    return true;
}

bool SoundSettings::HasGameVariable(const char* name) const { return FindName(m_gameVariableNames, name) >= 0; }

bool SoundSettings::HasGameVariableId(uint16_t id) const {
    GameVariableInfo info;
    return GameVariableById(id, &info);
}

int32_t SoundSettings::SelectorByName(const char* name) const {
    const int32_t row = FindName(m_selectors, name);
    if (row < 0) ReportKitMessage("E2013081350:Specified selector '%s' is not found.", name ? name : "");
    return row;
}

bool SoundSettings::HasSelector(const char* name) const {
    if (FindName(m_selectors, name) >= 0) return true;
    ReportKitMessage("E2013080922:Specified selector '%s' is not found.", name ? name : "");
    return false;
}

int32_t SoundSettings::LabelPosition(uint32_t selectorRow, const char* label) const {
    const uint32_t first = m_selectors.U16(selectorRow, 2);
    const uint32_t count = m_selectors.U16(selectorRow, 1);
    for (uint32_t i = 0; i < count; ++i) {
        if (first + i < m_selectorLabels.Rows() && CompareBankNames(m_selectorLabels.Str(first + i, 0), label) == 0) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool SoundSettings::SelectorLabel(const char* selector, const char* label, int32_t* selectorRow,
                                  int32_t* position) const {
    const int32_t row = FindName(m_selectors, selector);
    if (row < 0) {
        ReportKitMessage("E2013080942:Specified selector '%s' is not found.", selector ? selector : "");
        return false;
    }
    const int32_t at = LabelPosition(static_cast<uint32_t>(row), label);
    if (at < 0) {
        ReportKitMessage("E2013080943:Specified selector label '%s' is not found.", label ? label : "");
        return false;
    }
    *selectorRow = row;
    *position = at;
    return true;
}

bool SoundSettings::HasSelectorLabel(const char* selector, const char* label) const {
    const int32_t row = FindName(m_selectors, selector);
    if (row < 0) {
        ReportKitMessage("E2013080932:Specified selector '%s' is not found.", selector ? selector : "");
        return false;
    }
    if (LabelPosition(static_cast<uint32_t>(row), label) >= 0) return true;
    ReportKitMessage("E2013080933:Specified selector label '%s' is not found.", label ? label : "");
    return false;
}

int32_t SoundSettings::BusByName(const char* name) const { return FindName(m_busNames, name); }

bool SoundSettings::HasBus(const char* name) const {
    if (FindName(m_busNames, name) >= 0) return true;
    // Without a bus-name table the buses are named by number.
    for (uint32_t row = 0; row < m_buses.Rows() && m_buses.Columns() < 11; ++row) {
        char text[16];
        std::snprintf(text, sizeof(text), "BUS%u", m_buses.U16(row, 0));
        if (CompareBankNames(text, name) == 0) return true;
    }
    ReportKitMessage("E2014080522:Specified bus '%s' is not found.", name ? name : "");
    return false;
}

bool SoundSettings::BusByRow(uint32_t row, BusInfo* info) const {
    if (!info) {
        ReportKitError("E2011120703", kKitInvalidParameter);
        return false;
    }
    if (!m_bound) {
        ReportKitError("E2011120704", kKitNotInitialized);
        return false;
    }
    if (row >= m_buses.Rows()) return false;
    info->number = m_buses.U16(row, 0);
    for (int i = 0; i < 4; ++i) info->parameters[i] = m_buses.F32(row, 1 + i);
    info->name = nullptr;
    if (m_buses.Columns() >= 11) {
        const uint16_t nameRow = m_buses.U16(row, 10);
        if (nameRow < m_busNames.Rows()) info->name = m_busNames.Str(nameRow, 0);
    } else {
        // Without a bus-name table buses are named by their number, 0 to 7.
        if (info->number > 7) return false;
        std::snprintf(info->numberedName, sizeof(info->numberedName), "BUS%u", info->number);
        info->name = info->numberedName;
    }
    const uint16_t firstEffect = m_buses.U16(row, 5);
    info->effectCount = m_buses.U8(row, 6) > 8 ? 8 : m_buses.U8(row, 6);
    const uint16_t firstSend = m_buses.U16(row, 7);
    info->sendCount = m_buses.U8(row, 8) > 8 ? 8 : m_buses.U8(row, 8);
    for (int i = 0; i < 8; ++i) {
        info->effects[i] = i < info->effectCount ? static_cast<uint16_t>(firstEffect + i) : 0xFFFF;
        info->sends[i] = i < info->sendCount ? static_cast<uint16_t>(firstSend + i) : 0xFFFF;
    }
    return true;
}

bool SoundSettings::SendByRow(uint32_t row, SendInfo* info) const {
    if (row >= m_sends.Rows()) return false;
    const uint8_t type = m_sends.U8(row, 0);
    info->type = type <= 2 ? static_cast<uint8_t>(2 - type) : type;
    info->level = m_sends.F32(row, 1);
    info->destination = m_sends.U16(row, 2);
    info->secondDestination = m_sends.Columns() >= 5 ? m_sends.U16(row, 4) : info->destination;
    return true;
}

bool SoundSettings::DspSettingByName(const char* name, DspSettingInfo* info) const {
    if (!info) {
        ReportKitError("E2011120701", kKitInvalidParameter);
        return false;
    }
    if (!m_bound) {
        ReportKitMessage("W2010110102:ACF file is not registered.");
        return false;
    }
    if (m_dspSettings.Rows() == 0) {
        ReportKitMessage("W2012101211:The ACF file has no dsp setting.");
        return false;
    }
    const int32_t row = FindName(m_dspSettings, name);
    if (row < 0) return false;
    const uint32_t r = static_cast<uint32_t>(row);
    info->name = m_dspSettings.Str(r, 0);
    info->busRow = m_dspSettings.U16(r, 1);
    info->busCount = m_dspSettings.U8(r, 2) > 8 ? 8 : m_dspSettings.U8(r, 2);
    info->secondRow = m_dspSettings.U16(r, 3);
    info->secondCount = m_dspSettings.U8(r, 4) > 8 ? 8 : m_dspSettings.U8(r, 4);
    info->snapshotRow = m_dspSettings.U16(r, 5);
    info->snapshotCount = m_dspSettings.U16(r, 6);
    return true;
}

bool SoundSettings::DspSnapshotByIndex(uint32_t index, DspSnapshotInfo* info) const {
    if (!info) {
        ReportKitError("E2012110801", kKitInvalidParameter);
        return false;
    }
    if (!m_bound) {
        ReportKitMessage("W2012110803:ACF file is not registered.");
        return false;
    }
    if (m_snapshots.Rows() == 0) {
        ReportKitMessage("E2012110805:The ACF file has no dsp setting snapshot.");
        return false;
    }
    if (index >= m_snapshots.Rows()) {
        ReportKitMessage("E2012110806:The specified index is beyond the number of dsp setting snapshots.");
        return false;
    }
    info->name = m_snapshots.Str(index, 0);
    info->busRow = m_snapshots.U16(index, 1);
    info->busCount = m_snapshots.U8(index, 2) > 8 ? 8 : m_snapshots.U8(index, 2);
    info->secondRow = m_snapshots.U16(index, 3);
    info->secondCount = m_snapshots.U8(index, 4) > 8 ? 8 : m_snapshots.U8(index, 4);
    return true;
}

int32_t SoundSettings::SnapshotOfSetting(const char* setting, const char* snapshot) const {
    if (!m_bound) {
        ReportKitMessage("W2012101102:ACF file is not registered.");
        return -1;
    }
    if (m_snapshots.Rows() == 0) {
        ReportKitMessage("W2012101212:The ACF file has no dsp setting snapshot.");
        return -1;
    }
    const int32_t row = FindName(m_dspSettings, setting);
    if (row < 0) return -1;
    const uint32_t first = m_dspSettings.U16(static_cast<uint32_t>(row), 5);
    const uint32_t count = m_dspSettings.U16(static_cast<uint32_t>(row), 6);
    if (count <= 1) {
        ReportKitMessage("W2012102612:The dsp setting (%s) has no snapshot.", setting ? setting : "");
        return -1;
    }
    // Snapshots of one setting are sorted by name within its range.
    const int32_t found = SearchSortedRows(count, [&](uint32_t i) {
        return first + i < m_snapshots.Rows() ? CompareBankNames(m_snapshots.Str(first + i, 0), snapshot) : 1;
    });
    if (found < 0) {
        ReportKitMessage("W2013103112:Could not find specified snapshot(%s).", snapshot ? snapshot : "");
        return -1;
    }
    return static_cast<int32_t>(first) + found;
}

bool SoundSettings::EffectKind(uint32_t row, uint8_t* kind, uint8_t* code) const {
    if (row >= m_effects.Rows()) return false;
    const uint8_t stored = m_effects.U8(row, 0);
    if (m_effects.Columns() >= 4) {
        *kind = m_effects.U8(row, 3);
        *code = stored;
        return true;
    }
    struct Range {
        uint8_t first, last, kind;
    } static const kRanges[] = {{64, 79, 1}, {80, 95, 3}, {96, 111, 4}, {112, 114, 5}};
    if (stored < 64) {
        *kind = 0;
        *code = stored;
        return true;
    }
    for (const Range& r : kRanges) {
        if (stored >= r.first && stored <= r.last) {
            *kind = r.kind;
            *code = static_cast<uint8_t>(stored - r.first);
            return true;
        }
    }
    return false;
}

uint32_t SoundSettings::EffectParameters(uint32_t row, int32_t* effect, uint32_t* slots, uint32_t room) const {
    if (!m_bound) {
        ReportKitMessage("W2012011801:ACF file is not registered.");
        return 0;
    }
    uint8_t kind = 0, code = 0;
    if (!EffectKind(row, &kind, &code)) return 0;
    if (kind != 0) {
        *effect = code;
        return 0;
    }
    static const int32_t kEngineNumbers[9] = {0, 5, 4, 2, 1, 8, 3, 6, 7};
    if (code >= 1 && code <= 8) {
        *effect = kEngineNumbers[code];
    } else if (code >= 9 && code <= 17) {
        *effect = code;
    } else {
        ReportKitMessage("E2013040301:Invalid DSP FX ID (id=%d)", code);
        return 0;
    }
    struct Layout {
        uint32_t size;
        const char* message;
    } static const kLayouts[18] = {
        {0, nullptr},
        {32, "W2011020158:Size is not enough."}, {12, "W2011020159:Size is not enough."},
        {16, "W2011020160:Size is not enough."}, {8, "W2011020161:Size is not enough."},
        {28, "W2011020162:Size is not enough."}, {8, "W2011020163:Size is not enough."},
        {20, "W2011020164:Size is not enough."}, {48, "W2011020165:Size is not enough."},
        {36, "W2011020166:Size is not enough."}, {24, "W2011020167:Size is not enough."},
        {16, "W2011020168:Size is not enough."}, {0, nullptr},
        {16, "W2012030261:Size is not enough."}, {68, "W2012110762:Size is not enough."},
        {68, "W2013040262:Size is not enough."}, {28, "W2013070862:Size is not enough."},
        {256, "W2014041801:Size is not enough."},
    };
    const Layout& layout = kLayouts[code];
    if (room < layout.size) {
        ReportKitMessage("%s", layout.message);
        return 0;
    }
    if (layout.size == 0) return 0;
    uint32_t blobSize = 0;
    const uint8_t* blob = m_effects.Data(row, 1, &blobSize);
    std::memset(slots, 0, layout.size);
    // Fields past the end of a short blob read as 0.
    auto word = [&](uint32_t at) -> uint32_t {
        return blob && at + 4 <= blobSize ? bytes::LoadBE32(blob + at) : 0;
    };
    auto byte = [&](uint32_t at) -> uint32_t { return blob && at < blobSize ? blob[at] : 0; };
    auto put = [&](uint32_t slot, uint32_t value) { slots[slot] = value; };
    auto floatBits = [](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return bits;
    };
    switch (code) {
        case 1:
            put(7, word(0)), put(6, word(4)), put(0, word(8)), put(1, word(12)), put(5, word(16)), put(3, word(20));
            put(4, word(24));
            put(2, m_version >= 0x00880000 ? byte(28) : 0);
            break;
        case 2:
            if (m_version >= 0x00600000) {
                put(0, word(0)), put(1, word(4)), put(2, word(8));
            } else {
                put(1, word(0)), put(0, floatBits(2.0f * SettingsFloatFromBits(word(0)))), put(2, word(4));
            }
            break;
        case 3: put(0, byte(0)), put(1, word(1)), put(2, word(5)), put(3, word(9)); break;
        case 4: case 6: put(0, word(0)), put(1, word(4)); break;
        case 5:
            for (uint32_t i = 0; i < 6; ++i) put(i, word(4 * i));
            put(6, m_version >= 0x00420000 ? word(24) : 0);
            break;
        case 7: put(1, word(0)), put(0, word(4)), put(2, byte(8)), put(3, byte(9)), put(4, byte(10)); break;
        case 8: {
            const uint32_t n = byte(0) > 3 ? 3 : byte(0);
            for (uint32_t k = 0; k < n; ++k) {
                const uint32_t at = 1 + 13 * k;
                put(4 * k, byte(at)), put(4 * k + 1, word(at + 1)), put(4 * k + 2, word(at + 5));
                put(4 * k + 3, word(at + 9));
            }
            break;
        }
        case 9: for (uint32_t i = 0; i < 9; ++i) put(i, word(4 * i)); break;
        case 10: for (uint32_t i = 0; i < 6; ++i) put(i, word(4 * i)); break;
        case 11: for (uint32_t i = 0; i < 4; ++i) put(i, word(4 * i)); break;
        case 13:
            put(1, word(0)), put(2, word(4)), put(3, byte(8));
            put(0, m_version >= 0x01010000 ? word(9) : floatBits(100.0f));
            break;
        case 14: case 15: for (uint32_t i = 0; i < 17; ++i) put(i, word(4 * i)); break;
        case 16:
            put(0, byte(0));
            for (uint32_t i = 0; i < 6; ++i) put(1 + i, word(1 + 4 * i));
            break;
        case 17: for (uint32_t i = 0; i < 64; ++i) put(i, word(4 * i)); break;
        default: break;
    }
    return layout.size;
}

}  // namespace audio
