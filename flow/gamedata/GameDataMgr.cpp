#include "flow/gamedata/GameDataMgr.h"

#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "flow/save/GenericJobQueue.h"
#include "framework/scene/System.h"
#include "game/soldiers/PlayerGameData.h"
#include "platform/store/Store.h"

// The add-on search: the packages registered aside on a worker of 0 to 3.
class JobSearchUpdateAddon : public JobBase {
public:
    explicit JobSearchUpdateAddon(GameDataMgr* manager) : m_manager(manager) {}
    int32_t Run(const int32_t* workerIndex) override {
        (void)workerIndex;
        m_manager->SearchUpdateAddon(result);
        return 0;
    }
    GameDataMgr::PackageSet result;
    bool collected = false;

private:
    GameDataMgr* m_manager;
};

namespace {

int32_t LanguageFromStore() {
    if (!pal::store::IsStarted()) return 1;
    const std::string& language = pal::store::GetGameLanguage();
    if (language == "japanese") return 0;
    if (language == "tchinese") return 2;
    return 1;
}

}  // namespace

void GameDataMgr::PackageSet::Clear() {
    modes.clear();
    packages.clear();
}

GameDataMgr::GameDataMgr(const char16_t* basePackage) : m_basePackage(basePackage ? basePackage : u"") {
    m_volumes.SetDefaults();
    m_options.SetDefaults();
    m_progress.SetDefaults();
    m_equipment.SetDefaults();
    m_onlineState.SetDefaults();
    // The stored system settings come with the save files; the store's
    // language stands in until then.
    m_textLanguage = LanguageFromStore();
    m_voiceLanguage = m_textLanguage == 0 ? 0 : 1;
    RegisterPackage(m_basePackage.c_str());
    SetMode(0);
    SetGameDataLink(this);
}

GameDataMgr::~GameDataMgr() {
    if (&GetGameData() == this) SetGameDataLink(nullptr);
    m_table.Clear();
    // A search still queued or running holds its own handle; it only reads
    // this manager through SearchUpdateAddon, which touches no live member.
    if (m_searchJob && m_searchJob->state != JobBase::kStateDone) m_searchJob->doneEvent.Wait();
    m_searchJob = nullptr;
    m_set.Clear();
}

bool GameDataMgr::RegisterPackage(const char16_t* path) { return RegisterPackageInto(m_set, path); }

bool GameDataMgr::RegisterPackageInto(PackageSet& set, const char16_t* path) {
    auto record = std::make_unique<PackageRecord>();
    record->path = path ? path : u"";
    if (!record->file.Open(record->path.c_str())) return false;
    const tpk::TpoDocument& document = record->file.document;
    record->displayName = document.GetString(u"DisplayName");
    record->displayDesc = document.GetString(u"DisplayDesc");
    record->displayImage = document.GetString(u"DisplayImage");
    const tpk::TpoValue* modes = document.FindValue(u"ModeList");
    const int32_t count = modes ? modes->GetArrayCount() : 0;
    record->modes.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        ModeItem& item = record->modes[static_cast<size_t>(i)];
        item.package = record.get();
        item.path = record->path.c_str();
        item.entry = modes->GetElement(i);
        item.index = i;
        set.modes.push_back(&item);
    }
    set.packages.push_back(std::move(record));
    return true;
}

void GameDataMgr::LoadPackage(const char16_t* path, int32_t index) {
    GameDataTable& table = m_table;
    table.Clear();
    if (!table.package.Open(path)) {
        tpk::DebugPrint(u"GameDataMgr::LoadPackage( load error : %ls\n)", path ? path : u"");
        return;
    }
    const tpk::TpoDocument& document = table.package.document;
    const char16_t* weaponPath = document.GetString(u"WeaponTable");
    if (!table.weapons.Open(weaponPath)) {
        tpk::DebugPrint(u"GameDataMgr::LoadPackage( load error : %ls\n)", weaponPath ? weaponPath : u"");
        return;
    }
    table.weaponTable = table.weapons.document.FindValue(u"table");
    const tpk::TpoValue* modes = document.FindValue(u"ModeList");
    table.modeEntry = modes ? modes->GetElement(index) : nullptr;
    table.soldierTable = document.FindValue(u"SoldierInit");
    table.weaponCategories = document.FindValue(u"SoldierWeaponCategory");
    const tpk::TpoValue* files = table.modeEntry ? table.modeEntry->GetElement(5) : nullptr;
    if (files && files->Is(tpk::TpoValueType::Array)) {
        const char16_t* missionPath = TpoText(files, 0);
        if (!table.missions.Open(missionPath)) {
            tpk::DebugPrint(u"GameDataMgr::LoadPackage( load error : %ls\n)", missionPath ? missionPath : u"");
            return;
        }
        table.missionTable = table.missions.document.FindValue(u"table");
        if (table.missionTexts.Open(TpoText(files, 1)))
            table.missionTextTable = table.missionTexts.document.FindValue(u"table");
    }
    if (table.GetMissionCount() < (table.missionTable ? table.missionTable->GetArrayCount() : 0))
        tpk::DebugPrint(u"GameDataMgr::LoadPackage( %ls : only the first %d missions are used )\n", path,
                        GameDataTable::kMaxMissions);
    if (table.GetSoldierCount() < (table.soldierTable ? table.soldierTable->GetArrayCount() : 0))
        tpk::DebugPrint(u"GameDataMgr::LoadPackage( %ls : only the first %d soldier entries are used )\n", path,
                        GameDataTable::kMaxSoldiers);
    // Save files are named from package data: a name that could reach
    // outside the save folder gives the mode no save files at all.
    const char16_t* packageName = document.GetString(u"PackageName");
    const char16_t* equipmentName = TpoText(table.modeEntry, 4);
    if (IsPlainFileName(packageName) && IsPlainFileName(equipmentName)) {
        table.progressFileName = tpk::FormatWideString(u"%ls_M%02d.MST", packageName, index);
        table.equipmentFileName = equipmentName;
    } else {
        tpk::DebugPrint(u"GameDataMgr::LoadPackage( %ls : the save file names are no plain file names )\n", path);
    }
}

bool GameDataMgr::SetMode(int32_t index) {
    const ModeItem* item = GetModeItem(index);
    if (!item) {
        tpk::DebugPrint(u"GameDataMgr::SetMode( no mode %d of %d )\n", index, GetModeCount());
        return false;
    }
    LoadPackage(item->path, item->index);
    Reset(kResetProgress | kResetEquipment | kResetOnline);
    m_currentMode = index;
    ApplyPause();
    return true;
}

void GameDataMgr::ApplyPause() {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return;
    // SetPauseMask tells the scene's callbacks when the paused state flips.
    const uint32_t mask = scene->GetPauseMask();
    scene->SetPauseMask(IsOnlineMode() ? (mask & ~kMenuPauseBits) : (mask | kMenuPauseBits));
}

void GameDataMgr::Reset(int32_t bits) {
    if (bits & kResetPackages) {
        m_currentMode = -1;
        m_table.Clear();
        m_set.Clear();
        if (!RegisterPackage(m_basePackage.c_str())) return;
        SetMode(0);
        bits |= kResetProgress | kResetEquipment | kResetOnline;
    }
    if (bits & kResetVolumes) {
        m_volumes.SetDefaults();
        m_localPlayers = 1;
    }
    if (bits & kResetOptions) m_options.SetDefaults();
    if (bits & kResetProgress) {
        m_progress.SetDefaults();
        m_currentMission = 0;
        m_difficulty = 1;
    }
    if (bits & kResetEquipment) m_equipment.SetDefaults();
    if (bits & kResetOnline) m_onlineState.SetDefaults();
    // 0x20 (the achievement table) comes with the achievements.
}

void GameDataMgr::StartSearchUpdateAddon() {
    GenericJobQueue* queue = GenericJobQueue::GetInstance();
    if (!queue) {
        tpk::DebugPrint(u"GameDataMgr::StartSearchUpdateAddon( no job queue )\n");
        return;
    }
    m_searchJob = tpk::ut::SmartPtr<JobSearchUpdateAddon>(new JobSearchUpdateAddon(this));
    queue->AddJob(JobHandle(m_searchJob), GenericJobQueue::kSearchMask, nullptr);
}

void GameDataMgr::SearchUpdateAddon(PackageSet& result) {
    result.Clear();
    RegisterPackageInto(result, m_basePackage.c_str());
    // Mounted add-ons register their packages here once the add-on content
    // is built; until then the search finds none.
}

bool GameDataMgr::IsSearchDone() const { return !m_searchJob || m_searchJob->doneEvent.IsSet(); }

bool GameDataMgr::CollectSearchResult() {
    if (!m_searchJob || m_searchJob->collected || !m_searchJob->doneEvent.IsSet()) return false;
    m_searchJob->collected = true;
    m_currentMode = -1;
    m_table.Clear();
    m_set.Clear();
    std::swap(m_set, m_searchJob->result);
    if (!m_set.modes.empty()) SetMode(0);
    Reset(kResetProgress | kResetEquipment | kResetOnline);
    return true;
}

const GameDataMgr::ModeItem* GameDataMgr::GetModeItem(int32_t index) const {
    if (index < 0 || index >= GetModeCount()) return nullptr;
    return m_set.modes[static_cast<size_t>(index)];
}

const char16_t* GameDataMgr::GetLevelSelectTextKey(int32_t difficulty) {
    static const char16_t* const kKeys[] = {u"LevelSelect_Easy", u"LevelSelect_Normal", u"LevelSelect_Hard",
                                            u"LevelSelect_Hardest", u"LevelSelect_Inferno"};
    return difficulty >= 0 && difficulty < 5 ? kKeys[difficulty] : nullptr;
}

float GameDataMgr::GetProgressFraction() const {
    const int32_t n = m_table.GetMissionCount();
    if (n <= 1) return 0.0f;
    return static_cast<float>(m_currentMission) / static_cast<float>(n - 1);
}

float GameDataMgr::ScaleByDifficulty(float value) const {
    const tpk::TpoValue* entry = m_table.GetDifficultyEntry(m_difficulty);
    const tpk::TpoValue* factors = entry ? entry->GetElement(0) : nullptr;
    if (!factors) return value;
    const float low = TpoNumber(factors, 0);
    const float high = TpoNumber(factors, 1);
    if (m_table.GetMissionCount() > 1) return (low + (high - low) * GetProgressFraction()) * value;
    return low * value;
}

int32_t GameDataMgr::GetDifficultyCurveInt() const { return m_table.EvalCurveInt(m_difficulty, GetProgressFraction()); }

int32_t GameDataMgr::GetDifficultyCurvePercent() const {
    return m_table.EvalCurvePercent(m_difficulty, GetProgressFraction());
}

int32_t GameDataMgr::CountModesOfType(int32_t type) const {
    int32_t count = 0;
    for (const ModeItem* item : m_set.modes)
        if (TpoInteger(item->entry, 9, -1) == type) ++count;
    return count;
}

int32_t GameDataMgr::FindModeIndex(int32_t type, int32_t contentId) const {
    for (int32_t i = 0; i < GetModeCount(); ++i) {
        const ModeItem* item = m_set.modes[static_cast<size_t>(i)];
        if (TpoInteger(item->entry, 9, -1) == type && TpoInteger(item->entry, 8, -1) == contentId) return i;
    }
    return -1;
}

int32_t GameDataMgr::GetCurrentContentId() const { return TpoInteger(m_table.modeEntry, 8); }
int32_t GameDataMgr::GetCurrentModeType() const { return TpoInteger(m_table.modeEntry, 9); }

bool GameDataMgr::IsOnlineMode() const { return m_currentMode >= 0 && TpoInteger(m_table.modeEntry, 7) != 0; }

// The equipment and the soldier and weapon tables still come from the
// players' stand-in record until the game-data records land.
int32_t GameDataMgr::GetLocalPlayerCount() const {
    const PlayerGameData* players = GetPlayerGameData();
    return players ? players->GetLocalPlayerCount() : m_localPlayers;
}

int32_t GameDataMgr::GetSoldierClass(int32_t localPlayer) const {
    const PlayerGameData* players = GetPlayerGameData();
    return players ? players->GetSoldierClass(localPlayer) : 0;
}

const GameDataLink::Equipment* GameDataMgr::GetLocalEquipment(int32_t player) const {
    const PlayerGameData* players = GetPlayerGameData();
    return players ? players->GetLocalEquipment(player) : nullptr;
}

const GameDataLink::SoldierRow* GameDataMgr::GetSoldierRow(int32_t soldierClass) const {
    const PlayerGameData* players = GetPlayerGameData();
    return players ? players->GetSoldierRow(soldierClass) : nullptr;
}

int32_t GameDataMgr::GetWeaponTableSize() const {
    const PlayerGameData* players = GetPlayerGameData();
    return players ? players->GetWeaponTableSize() : 0;
}

const char16_t* GameDataMgr::GetWeaponFile(int32_t weaponId) const {
    const PlayerGameData* players = GetPlayerGameData();
    return players ? players->GetWeaponFile(weaponId) : nullptr;
}
