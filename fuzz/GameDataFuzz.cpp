// The game data as the program reads it: the package, its weapon, mission
// and mission-text tables, and the saved blocks (options, progress,
// equipment) a load hands over. The first byte picks which of these the rest
// of the input replaces (modulo 7); the other files are the sample data's.
// A table goes through the manager's load of the package and its first mode
// and every query of the tables; a block is laid over the manager's record
// as a load of that file would (what the input lacks stays zero) and then
// read by everything that reads it. Every value is read, defaulted or
// refused, never a crash, an overrun or an endless loop. The files are
// served from memory; the sample package and tables, each with a mode byte,
// and a few saved blocks are the first corpus entries.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/text/Utf.h"
#include "flow/gamedata/GameDataMgr.h"
#include "fuzz/MemoryFiles.h"
#include "fuzz/SeedFiles.h"
#include "tools/sampledata/GameDataTables.h"

namespace {

// What the mode byte (modulo kModes) replaces.
enum Mode : uint8_t { kPackage, kWeapons, kMissions, kTexts, kOptions, kProgress, kEquipment, kModes };

const char16_t* const kPackageKey = u"APP:\\BASE.TPO";

std::u16string KeyOf(const std::string& path) {
    std::u16string key = u"APP:\\";
    for (char c : path) key += c == '/' ? u'\\' : static_cast<char16_t>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

// The sample files by key, put back after each input.
std::vector<std::pair<std::u16string, std::vector<uint8_t>>> g_sample;

std::u16string TableKey(Mode mode) {
    switch (mode) {
        case kWeapons: return KeyOf("GameData/WeaponTable.tpo");
        case kMissions: return KeyOf("GameData/MissionTable.tpo");
        case kTexts: return KeyOf("GameData/MissionText.tpo");
        default: return kPackageKey;
    }
}

void PutSample() {
    for (const auto& [key, bytes] : g_sample) fuzzfiles::Put(key, bytes.data(), bytes.size());
}

// The bytes over the block, as a load of exactly that size would leave them
// (a shorter input's tail stays zero).
template <typename Block>
void Lay(Block& block, const uint8_t* data, size_t size) {
    std::memset(static_cast<void*>(&block), 0, sizeof block);
    std::memcpy(static_cast<void*>(&block), data, size < sizeof block ? size : sizeof block);
}

uint64_t g_sink = 0;

void Query(GameDataMgr& data) {
    const GameDataTable& table = data.GetTable();
    for (int32_t d = -1; d <= 5; ++d) {
        g_sink += static_cast<uint32_t>(table.EvalCurveInt(d, 0.5f)) + static_cast<uint32_t>(table.EvalCurvePercent(d, 1.5f));
        data.SetDifficulty(d);
        g_sink += static_cast<uint32_t>(data.GetDifficultyCurveInt() + data.GetDifficultyCurvePercent());
    }
    for (int32_t soldier = -1; soldier <= table.GetSoldierCount(); ++soldier) {
        for (int32_t slot = -1; slot <= table.GetSlotCount(soldier); ++slot) {
            const GameDataTable::SlotEntry entry = table.ReadEntry(soldier, slot);
            g_sink += entry.categories.size() + (entry.slotName ? entry.slotName[0] : 0u);
            g_sink += static_cast<uint32_t>(data.DefaultWeaponOf(soldier, slot));
        }
        g_sink += data.CollectDropWeapons(0.0f, 100.0f, soldier).size();
        g_sink += data.GetWeaponCandidates(-1.0f, 1000.0f, soldier).size();
    }
    for (int32_t mission = -1; mission <= table.GetMissionCount(); ++mission) {
        g_sink += table.GetMissionFolder(mission).size();
        for (int32_t language = -1; language <= 3; ++language)
            if (const char16_t* text = table.GetMissionText(mission, language)) g_sink += text[0];
    }
    g_sink += static_cast<uint32_t>(table.FindMission(u"s01") + table.FindWeapon(u"Weapon_BasicShoot01"));
    for (int32_t weapon = -1; weapon <= table.GetWeaponCount(); ++weapon) {
        g_sink += static_cast<uint32_t>(data.GetWeaponKind(weapon));
        if (const char16_t* file = data.GetWeaponFile(weapon)) g_sink += file[0];
    }
    for (int32_t mode = -1; mode <= data.GetModeCount(); ++mode) {
        if (data.GetModeItem(mode)) g_sink += 1;
        g_sink += static_cast<uint32_t>(data.FindModeIndex(mode, 0));
    }
    g_sink += static_cast<uint32_t>(data.CountModesOfType(0) + data.GetCurrentContentId() + data.GetCurrentModeType());
}

void ReadRecords(GameDataMgr& data) {
    OptionsBlock& options = data.Options();
    options.Migrate();
    for (const PlayerOptions& player : options.players) {
        for (int32_t i = -1; i <= PlayerOptions::kBindings; ++i) {
            g_sink += GetKeyInputName(player, i)[0];
            g_sink += GetKeyTextKey(player, i)[0];
        }
    }
    for (int32_t player = -1; player <= 2; ++player) {
        g_sink += static_cast<uint64_t>(data.GetViewRotationSpeed(player) > 0.0f) + data.IsViewReversedX(player) +
                  data.IsViewReversedY(player);
        g_sink += static_cast<uint32_t>(data.GetSoldierClass(player));
        if (data.GetLocalEquipment(player)) g_sink += 1;
        for (int32_t set = 0; set < 2; ++set) {
            g_sink += static_cast<uint32_t>(data.GetSelectedSoldier(set));
            for (int32_t soldier = -1; soldier <= GameDataTable::kMaxSoldiers; ++soldier)
                for (int32_t slot = -1; slot <= 4; ++slot)
                    g_sink += static_cast<uint32_t>(data.ReadLoadoutWeapon(set, soldier, slot));
        }
    }
    data.UnlockDownloadContents();
    data.UpdateAchievementCounter(false);
    for (int32_t soldier = -1; soldier <= GameDataTable::kMaxSoldiers; ++soldier)
        if (data.GetSoldierRow(soldier)) g_sink += 1;
    g_sink += static_cast<uint32_t>(data.GetMissionIndex() + data.GetMissionCount());
}

void WriteSeeds() {
    for (const auto& [key, bytes] : g_sample) {
        Mode mode = kModes;
        for (uint8_t m = kPackage; m <= kTexts; ++m)
            if (key == TableKey(static_cast<Mode>(m))) mode = static_cast<Mode>(m);
        if (mode == kModes) continue;
        std::vector<uint8_t> seed{mode};
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        fuzzseeds::WriteSeed("table" + std::to_string(mode) + ".bin", seed);
    }
    // Saved blocks as a first start writes them: the defaults, and an
    // equipment with every weapon owned.
    GameDataMgr data(u"app:/base.tpo");
    const auto seed = [](const char* name, uint8_t mode, const void* block, size_t size) {
        std::vector<uint8_t> bytes{mode};
        const auto* begin = static_cast<const uint8_t*>(block);
        bytes.insert(bytes.end(), begin, begin + size);
        fuzzseeds::WriteSeed(name, bytes);
    };
    seed("options.bin", kOptions, &data.Options(), sizeof(OptionsBlock));
    OptionsBlock old = data.Options();
    old.version = OptionsBlock::kOldVersion;
    seed("options_old.bin", kOptions, &old, sizeof old);
    data.Progress().lastMission = 1;
    seed("progress.bin", kProgress, &data.Progress(), sizeof(ProgressBlock));
    EquipmentBlock owned = data.EquipmentRecord();
    for (int32_t& flags : owned.weaponFlags) flags = EquipmentBlock::kOwned;
    seed("equipment.bin", kEquipment, &owned, sizeof owned);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzfiles::MountMemoryApp();
    g_sample.emplace_back(kPackageKey, sampledata::BasePackage());
    for (const datakit::CpkFileSpec& file : sampledata::GameDataEntries())
        g_sample.emplace_back(KeyOf(file.directory + "/" + file.name), file.data);
    PutSample();
    WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Mode mode = static_cast<Mode>((size > 0 ? data[0] : 0) % kModes);
    const uint8_t* rest = size > 0 ? data + 1 : data;
    const size_t restSize = size > 0 ? size - 1 : 0;
    if (mode <= kTexts) fuzzfiles::Put(TableKey(mode), rest, restSize);
    {
        GameDataMgr manager(u"app:/base.tpo");
        switch (mode) {
            case kOptions: Lay(manager.Options(), rest, restSize); break;
            case kProgress: Lay(manager.Progress(), rest, restSize); break;
            case kEquipment: Lay(manager.EquipmentRecord(), rest, restSize); break;
            default: break;
        }
        Query(manager);
        ReadRecords(manager);
        manager.SetDefaultLoadouts();
        manager.Reset(GameDataMgr::kResetProgress | GameDataMgr::kResetEquipment);
    }
    if (mode <= kTexts) PutSample();
    volatile uint64_t keep = g_sink;
    (void)keep;
    return 0;
}
