/*
 * Keeps the equipment of the local players and answers lookups in the soldier, weapon and mission
 * tables. The tables come from one file, read by the first lookup that needs them, or soldiers and
 * weapons are handed in through SetTables; either way m_loaded is set and the file is not read
 * after that. A row's position in its table is its number, so loading must neither drop nor
 * reorder rows. One shared instance is created by InstallPlayerGameData and published through the
 * game data link.
 */
#include "game/soldiers/PlayerGameData.h"

#include <memory>

#include "base/data/Tpo.h"
#include "base/fs/FileReader.h"
#include "base/fs/FileBufferCache.h"
#include "base/text/DebugPrint.h"

namespace {

std::unique_ptr<PlayerGameData> g_playerGameData;

const char16_t* TableString(const tpk::TpoValue* row, int32_t index) {
    const tpk::TpoValue* value = row ? row->GetElement(index) : nullptr;
    return value ? value->GetString(u"") : u"";
}

// Accepts integer and float cells alike, so a cell holding the integer 200 gives 200.0f. A missing
// array or cell gives 0.
float TableFloat(const tpk::TpoValue* array, int32_t index) {
    const tpk::TpoValue* value = array ? array->GetElement(index) : nullptr;
    if (!value) return 0.0f;
    return value->Is(tpk::TpoValueType::Int) ? static_cast<float>(value->GetInt()) : value->GetFloat();
}

// The colours a player may pick for a soldier's body and trim: olive first.
constexpr float kPalette[GameDataLink::kColourEntries][3] = {
    {0.35f, 0.42f, 0.25f}, {0.55f, 0.47f, 0.33f}, {0.22f, 0.27f, 0.40f}, {0.45f, 0.45f, 0.45f},
    {0.60f, 0.18f, 0.15f}, {0.85f, 0.85f, 0.82f}, {0.16f, 0.16f, 0.17f}, {0.25f, 0.45f, 0.50f},
    {0.70f, 0.55f, 0.15f}, {0.40f, 0.25f, 0.45f}, {0.30f, 0.55f, 0.30f}, {0.75f, 0.40f, 0.20f},
};

}  // namespace

PlayerGameData::PlayerGameData() {
    for (int32_t player = 0; player < kLocalPlayers; ++player) {
        for (auto& classSlots : m_equipment[player].colours) {
            for (ColourSlot& slot : classSlots) {
                for (int32_t e = 0; e < kColourEntries; ++e)
                    slot.entries[e] = {kPalette[e][0], kPalette[e][1], kPalette[e][2], 1.0f};
                // The player's number doubles as the palette entry, so players start in different
                // colours: player 0 with entry 0, player 1 with entry 1.
                slot.selected = player;
            }
        }
    }
}

int32_t PlayerGameData::GetSoldierClass(int32_t localPlayer) const {
    const Equipment* equipment = GetLocalEquipment(localPlayer);
    // An out-of-range player gets 0, which a caller cannot tell from a player whose class is 0.
    return equipment ? equipment->soldierClass : 0;
}

const GameDataLink::Equipment* PlayerGameData::GetLocalEquipment(int32_t player) const {
    return player >= 0 && player < kLocalPlayers ? &m_equipment[player] : nullptr;
}

GameDataLink::Equipment* PlayerGameData::EditEquipment(int32_t player) {
    return player >= 0 && player < kLocalPlayers ? &m_equipment[player] : nullptr;
}

const GameDataLink::SoldierRow* PlayerGameData::GetSoldierRow(int32_t soldierClass) const {
    LoadTables();
    if (soldierClass < 0 || static_cast<size_t>(soldierClass) >= m_soldiers.size()) return nullptr;
    const SoldierRow& row = m_soldiers[static_cast<size_t>(soldierClass)];
    // A row without a file name counts as no soldier, though it still holds its place in the
    // table. The pointer refers into m_soldiers, so it must not be kept across SetTables.
    return row.file.empty() ? nullptr : &row;
}

int32_t PlayerGameData::GetWeaponTableSize() const {
    LoadTables();
    return static_cast<int32_t>(m_weapons.size());
}

const char16_t* PlayerGameData::GetWeaponFile(int32_t weaponId) const {
    LoadTables();
    if (weaponId < 0 || static_cast<size_t>(weaponId) >= m_weapons.size()) return nullptr;
    return m_weapons[static_cast<size_t>(weaponId)].second.c_str();
}

int32_t PlayerGameData::FindWeapon(const char16_t* name) const {
    LoadTables();
    // The first row with the name wins, and its index is the id GetWeaponFile takes. A null name
    // skips the loop and gives -1.
    for (size_t i = 0; name && i < m_weapons.size(); ++i)
        if (m_weapons[i].first == name) return static_cast<int32_t>(i);
    return -1;
}

int32_t PlayerGameData::GetSoldierClassCount() const {
    LoadTables();
    return static_cast<int32_t>(m_soldiers.size());
}

// Replaces soldiers and weapons but leaves m_missions as it is. Called before the first lookup, it
// keeps the file from being read at all, so the mission list stays empty.
void PlayerGameData::SetTables(std::vector<SoldierRow> soldiers,
                               std::vector<std::pair<std::u16string, std::u16string>> weapons) {
    m_soldiers = std::move(soldiers);
    m_weapons = std::move(weapons);
    m_loaded = true;
}

void PlayerGameData::LoadTables() const {
    if (m_loaded) return;
    // Set before the read, so a failed load is not tried again on every lookup; the tables then
    // stay empty.
    m_loaded = true;
    // Declared ahead of the document attached to it, so the buffer is destroyed after the document
    // on every return path.
    tpk::ut::Buffer<uint8_t> bytes;
    bool read = false;
    if (tpk::fs::ByteFileReader* reader = tpk::fs::CreateFileReader()) {
        const tpk::fs::PathKey key(kTableFile);
        read = reader->Start(&bytes, key.Text()) && reader->Poll(0) == 0;
        delete reader;
    }
    tpk::TpoDocument document;
    if (!read || bytes.Count() == 0 || !document.Attach(&bytes[0], static_cast<size_t>(bytes.Count()))) {
        tpk::DebugPrint(u"PlayerGameData( no soldier table : %ls )\n", kTableFile);
        return;
    }
    const tpk::TpoValue* soldiers = document.FindValue(u"soldier_table");
    for (int32_t i = 0; soldiers && i < soldiers->GetArrayCount(); ++i) {
        const tpk::TpoValue* row = soldiers->GetElement(i);
        SoldierRow out;
        out.file = TableString(row, 2);
        const tpk::TpoValue* durability = row ? row->GetElement(3) : nullptr;
        out.baseDurability = TableFloat(durability, 0);
        out.durabilityPerArmour = TableFloat(durability, 1);
        const tpk::TpoValue* slots = row ? row->GetElement(4) : nullptr;
        for (int32_t k = 0; slots && k < slots->GetArrayCount(); ++k) out.weaponSlots.push_back(slots->GetElement(k)->GetInt());
        // Pushed even when cells were missing, since skipping a row would shift the class number
        // of those after it.
        m_soldiers.push_back(std::move(out));
    }
    const tpk::TpoValue* weapons = document.FindValue(u"weapon_table");
    for (int32_t i = 0; weapons && i < weapons->GetArrayCount(); ++i) {
        const tpk::TpoValue* row = weapons->GetElement(i);
        m_weapons.emplace_back(TableString(row, 0), TableString(row, 1));
    }
    const tpk::TpoValue* missions = document.FindValue(u"MissionTable");
    for (int32_t i = 0; missions && i < missions->GetArrayCount(); ++i) m_missions.emplace_back(TableString(missions, i));
}

int32_t PlayerGameData::GetMissionCount() const {
    LoadTables();
    return static_cast<int32_t>(m_missions.size());
}

std::u16string PlayerGameData::GetMissionFolder() const {
    LoadTables();
    const int32_t index = GetMissionIndex();
    // The index is chosen elsewhere and may not fit the table; the caller then gets an empty
    // string.
    if (index < 0 || index >= static_cast<int32_t>(m_missions.size())) {
        tpk::DebugPrint(u"PlayerGameData( no mission %d in the mission table )\n", index);
        return {};
    }
    return m_missions[static_cast<size_t>(index)];
}

void InstallPlayerGameData() {
    // A repeated call keeps the existing object and its equipment, and only sets the link again.
    if (!g_playerGameData) g_playerGameData = std::make_unique<PlayerGameData>();
    SetGameDataLink(g_playerGameData.get());
}

// Null until InstallPlayerGameData has run.
PlayerGameData* GetPlayerGameData() { return g_playerGameData.get(); }
