/*
 * Registers game data packages as one list of modes, loads the tables of the chosen mode and keeps
 * the player's records that go with them. SetMode turns a list index into a package path and an
 * index within that package, LoadPackage fills m_table from it, and Reset then builds default
 * equipment from m_table, so the order matters. An add-on search fills a separate PackageSet and
 * AddonManager on a worker, and CollectSearchResult swaps them in later. The remaining methods
 * answer the game objects from m_table and the records, with range checks on most stored indices.
 */
#include "flow/gamedata/GameDataMgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "flow/save/GenericJobQueue.h"
#include "flow/store/AddonManager.h"
#include "framework/scene/System.h"
#include "platform/store/Store.h"

// The add-on search: the packages registered aside on a worker of 0 to 3.
class JobSearchUpdateAddon : public JobBase {
public:
    // The job brings its own AddonManager, so the worker does not touch the one in use. It keeps
    // the manager as a plain pointer, which is why the manager's destructor waits for a job that
    // may still run.
    explicit JobSearchUpdateAddon(GameDataMgr* manager)
        : addons(std::make_unique<AddonManager>(AddonManager::kTextTablesLater)), m_manager(manager) {}
    int32_t Run(const int32_t* workerIndex) override {
        (void)workerIndex;
        m_manager->SearchUpdateAddon(result, *addons);
        return 0;
    }
    GameDataMgr::PackageSet result;
    std::unique_ptr<AddonManager> addons;
    // Set by CollectSearchResult, so a finished search is taken over once and later calls return
    // false.
    bool collected = false;

private:
    GameDataMgr* m_manager;
};

// The mode list holds plain pointers to items inside the package records, so it is emptied before
// the records are destroyed.
void GameDataMgr::PackageSet::Clear() {
    modes.clear();
    packages.clear();
}

// Each record gets its defaults before stored settings are laid over them, and the base package is
// registered before SetMode picks its first mode. The manager is made known as the game data link
// last, when its tables and records are filled.
GameDataMgr::GameDataMgr(const char16_t* basePackage)
    : m_basePackage(basePackage ? basePackage : u""), m_addons(std::make_unique<AddonManager>()) {
    m_volumes.SetDefaults();
    m_options.SetDefaults();
    m_progress.SetDefaults();
    m_equipment.SetDefaults();
    m_onlineState.SetDefaults();
    // The languages of the stored system settings, the store's when there
    // are none (start-up's read, or a read that waits for the save worker).
    m_systemSettings.SetDefaults(pal::store::IsStarted() ? pal::store::GetGameLanguage() : std::string());
    m_systemSettings.LoadHandedOn();
    m_achievements->Load(m_achievementPath.c_str());
    m_textLanguage = m_systemSettings.textLanguage;
    m_voiceLanguage = m_systemSettings.voiceLanguage;
    RegisterPackage(m_basePackage.c_str());
    SetMode(0);
    SetGameDataLink(this);
    xgs::controller::SetPlayerOptions(&m_optionsSource);
}

GameDataMgr::~GameDataMgr() {
    // Each registration is taken back only while it is still this manager's own, so one that has
    // since been replaced by another object stays in place.
    if (&GetGameData() == this) SetGameDataLink(nullptr);
    if (&xgs::controller::GetPlayerOptions() == &m_optionsSource) xgs::controller::SetPlayerOptions(nullptr);
    m_table.Clear();
    // A search the queue may still run reads this manager: wait for it. Once
    // the queue is gone (it goes first at shutdown) a dropped search never runs.
    if (m_searchJob && !m_searchJob->doneEvent.IsSet() && GenericJobQueue::GetInstance())
        m_searchJob->doneEvent.Wait();
    m_searchJob = nullptr;
    m_addons.reset();
    m_set.Clear();
}

// The generation rises before the attempt, so a failed registration counts as a change of the mode
// list too.
bool GameDataMgr::RegisterPackage(const char16_t* path) {
    ++m_modeListGeneration;
    return RegisterPackageInto(m_set, path);
}

// Changes only the set it is given, which lets the search worker build a list beside the one in
// use. A package that does not open leaves the set as it was. The items point at their record and
// its path; the record lives on the heap, so these pointers hold when the set's vectors grow or
// the whole set is swapped.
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
    // Sized once before the loop, because set.modes takes the address of each item; growing the
    // vector afterwards would move the items and leave those pointers dangling.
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

// Fills m_table for one mode of a package; the index counts within that package's own ModeList. An
// early return leaves what was opened so far and no soldier rows, and the caller learns of it only
// through the trace.
void GameDataMgr::LoadPackage(const char16_t* path, int32_t index) {
    GameDataTable& table = m_table;
    table.Clear();
    // Run on the cleared table, this drops the rows of the previous package, so none survive if a
    // file below fails to open.
    BuildSoldierRows();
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
    // Element 5 of the mode entry lists the mission file and then the mission text file. A mission
    // file that does not open ends the load, while missing texts are accepted. A mode without the
    // list has no missions but still goes on to its save names and soldier rows.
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
    // The getter's count stops at a fixed limit, so a smaller number than the file's own row count
    // means that rows were cut off. The same holds for the soldiers below.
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
        // The mode's number within the package becomes part of the name: package name "BASE" and
        // index 3 give "BASE_M03.MST".
        table.progressFileName = tpk::FormatWideString(u"%ls_M%02d.MST", packageName, index);
        table.equipmentFileName = equipmentName;
    } else {
        tpk::DebugPrint(u"GameDataMgr::LoadPackage( %ls : the save file names are no plain file names )\n", path);
    }
    // The second call builds the real rows, now that soldierTable is set.
    BuildSoldierRows();
}

// The index counts through the modes of all registered packages. With packages of 3 and 2 modes,
// index 4 is the second package's item 1, and that 1 is what LoadPackage gets. False leaves
// everything unchanged; true says that the mode exists, not that all its files could be read.
bool GameDataMgr::SetMode(int32_t index) {
    const ModeItem* item = GetModeItem(index);
    if (!item) {
        tpk::DebugPrint(u"GameDataMgr::SetMode( no mode %d of %d )\n", index, GetModeCount());
        return false;
    }
    LoadPackage(item->path, item->index);
    // Has to follow LoadPackage: the default weapons, owned flags and colours are looked up in the
    // new table.
    Reset(kResetProgress | kResetEquipment | kResetOnline);
    // Set before ApplyPause, which asks IsOnlineMode and so depends on both the current mode and
    // its entry.
    m_currentMode = index;
    ApplyPause();
    return true;
}

void GameDataMgr::ApplyPause() {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return;
    // SetPauseMask tells the scene's callbacks when the paused state flips.
    const uint32_t mask = scene->GetPauseMask();
    // Only the menu pause bits change; bits set by others in the mask are carried over. An online
    // mode clears them, so menus do not stop the game there.
    scene->SetPauseMask(IsOnlineMode() ? (mask & ~kMenuPauseBits) : (mask | kMenuPauseBits));
}

// Restores the records named by the bits. Dropping the packages comes first because it changes the
// table that the equipment defaults are built from.
void GameDataMgr::Reset(int32_t bits) {
    if (bits & kResetPackages) {
        m_currentMode = -1;
        // The table goes before the packages, and the add-ons after both, so nothing still refers
        // to package data when the add-on manager is cleared.
        m_table.Clear();
        BuildSoldierRows();
        m_set.Clear();
        ++m_modeListGeneration;
        m_addons->Clear();
        if (!RegisterPackage(m_basePackage.c_str())) return;
        SetMode(0);
        // SetMode has done these resets if it succeeded; adding the bits gives the same defaults
        // when the base package lists no mode.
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
    if (bits & kResetEquipment) {
        // SetDefaults has to come first: SetDefaultLoadouts only adds owned flags, and both calls
        // below fill entries just for the soldiers the table has.
        m_equipment.SetDefaults();
        SetDefaultLoadouts();
        SetDefaultColors();
    }
    if (bits & kResetOnline) m_onlineState.SetDefaults();
    if (bits & kResetAchievements) {
        // A fresh table in a fresh object: answers still pending find their
        // achievement by name in whatever table is current then.
        auto fresh = std::make_unique<AchievementTable>();
        fresh->Load(m_achievementPath.c_str());
        m_achievements = std::move(fresh);
    }
}

// Takes the position from the progress record into the running game. Both values are mended
// through references, so the record itself is corrected and not just the copy. With 50 missions a
// saved 50 becomes 0; in a mode with no missions a saved 0 is accepted without a trace.
void GameDataMgr::ApplyProgressPosition() {
    const int32_t missions = m_table.GetMissionCount();
    int32_t& mission = m_progress.lastMission;
    if (mission < 0 || (mission >= missions && mission != 0)) {
        tpk::DebugPrint(u"GameDataMgr::ApplyProgressPosition( saved mission %d is outside the mode's %d missions : "
                        u"mission 0 )\n",
                        mission, missions);
        mission = 0;
    }
    int32_t& difficulty = m_progress.lastDifficulty;
    if (difficulty < GameDataLink::kEasy || difficulty > GameDataLink::kInferno) {
        tpk::DebugPrint(u"GameDataMgr::ApplyProgressPosition( saved difficulty %d is outside %d to %d : "
                        u"difficulty 0 )\n",
                        difficulty, GameDataLink::kEasy, GameDataLink::kInferno);
        difficulty = 0;
    }
    m_currentMission = mission;
    m_difficulty = difficulty;
}

void GameDataMgr::MendVolumes() {
    // A default-constructed record supplies the fallbacks. The pairs below point at the members of
    // m_volumes, so each of the three levels is checked and replaced on its own: a bgm of 1.5 gets
    // its default while a valid se stays.
    const VolumeRecord defaults;
    const std::pair<float*, float> levels[] = {
        {&m_volumes.bgm, defaults.bgm}, {&m_volumes.se, defaults.se}, {&m_volumes.voice, defaults.voice}};
    for (const auto& [level, fallback] : levels) {
        if (*level >= 0.0f && *level <= 1.0f) continue;  // false for NaN too
        tpk::DebugPrint(u"GameDataMgr::MendVolumes( saved volume %f is outside 0 to 1 : %f )\n",
                        static_cast<double>(*level), static_cast<double>(fallback));
        *level = fallback;
    }
}

// The manager and the queue each hold the job. The manager keeps just the newest one, and that is
// the job IsSearchDone, CollectSearchResult and the destructor look at.
void GameDataMgr::StartSearchUpdateAddon() {
    GenericJobQueue* queue = GenericJobQueue::GetInstance();
    if (!queue) {
        tpk::DebugPrint(u"GameDataMgr::StartSearchUpdateAddon( no job queue )\n");
        return;
    }
    m_searchJob = tpk::ut::SmartPtr<JobSearchUpdateAddon>(new JobSearchUpdateAddon(this));
    queue->AddJob(JobHandle(m_searchJob), GenericJobQueue::kSearchMask, nullptr);
}

// Runs on the worker: it writes to the two arguments alone and reads nothing of the manager but
// m_basePackage. The base package is registered first, so its modes keep the lowest indices
// whatever add-ons follow.
void GameDataMgr::SearchUpdateAddon(PackageSet& result, AddonManager& addons) {
    result.Clear();
    addons.Clear();
    if (!RegisterPackageInto(result, m_basePackage.c_str())) return;
    addons.MountAll();
    for (const std::u16string& package : addons.GetPackages()) {
        if (!RegisterPackageInto(result, package.c_str())) {
            tpk::DebugPrint(u"GameDataMgr::SearchUpdateAddon( package error : %ls )\n", package.c_str());
            // The first package that does not open ends the search; the packages registered before
            // it stay in the result.
            break;
        }
    }
}

void GameDataMgr::SetTextLanguage(int32_t language) {
    m_textLanguage = language;
    m_addons->ReloadTextTables(language);
}

// True as well when no search was ever started; CollectSearchResult is what tells whether there is
// a result to take.
bool GameDataMgr::IsSearchDone() const { return !m_searchJob || m_searchJob->doneEvent.IsSet(); }

// Replaces the packages, add-ons and tables by those of a finished search. Calling it repeatedly
// is fine: it returns false until the job is done and again after its result was taken. Mode items
// obtained earlier are gone after a true result.
bool GameDataMgr::CollectSearchResult() {
    if (!m_searchJob || m_searchJob->collected || !m_searchJob->doneEvent.IsSet()) return false;
    m_searchJob->collected = true;
    // The current mode and its table are dropped before the packages they came from. With -1 the
    // manager counts as offline until SetMode succeeds.
    m_currentMode = -1;
    m_table.Clear();
    BuildSoldierRows();
    m_set.Clear();
    // m_set is empty here, so the job is left with an empty set. The records themselves do not
    // move, which keeps the item pointers in the mode list valid.
    std::swap(m_set, m_searchJob->result);
    ++m_modeListGeneration;
    // The replaced add-ons leave on this thread, taking their mounts along.
    std::unique_ptr<AddonManager> replaced = std::move(m_addons);
    m_addons = std::move(m_searchJob->addons);
    replaced.reset();
    // Registered here, once the replaced add-ons have let go of theirs.
    m_addons->ReloadTextTables(m_textLanguage);
    if (!m_set.modes.empty()) SetMode(0);
    // Covers an empty mode list, where SetMode is not called and the records would otherwise keep
    // the values of the old mode.
    Reset(kResetProgress | kResetEquipment | kResetOnline);
    return true;
}

// The pointer leads into a package record and is good until the package list is cleared or
// replaced.
const GameDataMgr::ModeItem* GameDataMgr::GetModeItem(int32_t index) const {
    if (index < 0 || index >= GetModeCount()) return nullptr;
    return m_set.modes[static_cast<size_t>(index)];
}

const char16_t* GameDataMgr::GetLevelSelectTextKey(int32_t difficulty) {
    static const char16_t* const kKeys[] = {u"LevelSelect_Easy", u"LevelSelect_Normal", u"LevelSelect_Hard",
                                            u"LevelSelect_Hardest", u"LevelSelect_Inferno"};
    return difficulty >= 0 && difficulty < 5 ? kKeys[difficulty] : nullptr;
}

// Runs from 0 at the first mission to 1 at the last: mission 5 of 11 gives 5 / 10 = 0.5. With one
// mission or none the divisor would be 0 or less, so the answer is 0.
float GameDataMgr::GetProgressFraction() const {
    const int32_t n = m_table.GetMissionCount();
    if (n <= 1) return 0.0f;
    return static_cast<float>(m_currentMission) / static_cast<float>(n - 1);
}

// Element 0 of the difficulty entry holds the factor for the first and for the last mission, with
// a straight line between. Factors 1 and 3 at the middle of the campaign turn 10 into (1 + 2 *
// 0.5) * 10 = 20. Without factors the value comes back unchanged.
float GameDataMgr::ScaleByDifficulty(float value) const {
    const tpk::TpoValue* entry = m_table.GetDifficultyEntry(m_difficulty);
    const tpk::TpoValue* factors = entry ? entry->GetElement(0) : nullptr;
    if (!factors) return value;
    const float low = TpoNumber(factors, 0);
    const float high = TpoNumber(factors, 1);
    if (m_table.GetMissionCount() > 1) return (low + (high - low) * GetProgressFraction()) * value;
    return low * value;
}

GameDataLink::DropLevels GameDataMgr::GetDropLevels() const {
    const tpk::TpoValue* entry = m_table.GetDifficultyEntry(m_difficulty);
    // Element 8 holds three levels. Negative, infinite or NaN numbers become 0, so -2, 4.5, NaN
    // read as 0, 4.5, 0.
    const tpk::TpoValue* levels = entry ? entry->GetElement(8) : nullptr;
    if (!levels) return {};
    const auto level = [levels](int32_t index) {
        const float value = TpoNumber(levels, index);
        return std::isfinite(value) && value > 0.0f ? value : 0.0f;
    };
    return {level(0), level(1), level(2)};
}

GameDataLink::VehicleFactors GameDataMgr::GetVehicleFactors() const {
    const tpk::TpoValue* entry = m_table.GetDifficultyEntry(m_difficulty);
    // Unlike the drop levels, a factor that is zero, negative or not finite becomes 1, so bad data
    // leaves a multiplied value as it is and does not wipe it out.
    const tpk::TpoValue* factors = entry ? entry->GetElement(5) : nullptr;
    auto factor = [factors](int32_t index) {
        const float value = TpoNumber(factors, index, 1.0f);
        return std::isfinite(value) && value > 0.0f ? value : 1.0f;
    };
    return {factor(0), factor(1)};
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

// Gives the first match in list order, as an index for SetMode. The base package is registered
// first, so its mode wins over an add-on's mode with the same type and content.
int32_t GameDataMgr::FindModeIndex(int32_t type, int32_t contentId) const {
    for (int32_t i = 0; i < GetModeCount(); ++i) {
        const ModeItem* item = m_set.modes[static_cast<size_t>(i)];
        if (TpoInteger(item->entry, 9, -1) == type && TpoInteger(item->entry, 8, -1) == contentId) return i;
    }
    return -1;
}

int32_t GameDataMgr::GetCurrentContentId() const { return TpoInteger(m_table.modeEntry, 8); }
int32_t GameDataMgr::GetCurrentModeType() const { return TpoInteger(m_table.modeEntry, 9); }

GameDataLink::AchievementVariable* GameDataMgr::FindAchievementVariable(const char16_t* name) {
    return m_achievements->FindVariable(name);
}

void GameDataMgr::CheckAchievementVariable(AchievementVariable* variable) {
    // Every variable handed out is one of the table's entries.
    if (variable) m_achievements->CheckVariable(*static_cast<AchievementVariableEntry*>(variable));
}

// The mode entry is looked at only while a mode is selected, so without one the game counts as
// offline.
bool GameDataMgr::IsOnlineMode() const { return m_currentMode >= 0 && TpoInteger(m_table.modeEntry, 7) != 0; }

// ---- Equipment, colours, drops and statistics ----

namespace {

// Indexed by soldier class. Each text starts the names of that class's achievement variables, such
// as VuduviArmor or VuduviEasyClearRatio, so they have to match the names in the achievement file.
constexpr const char16_t* kClassNames[GameDataLink::kSoldierClasses] = {u"Vuduvi", u"DazeVaver", u"VuzErarid",
                                                                         u"Dorozo"};
constexpr int32_t kLoadoutSets = 2;

// Writes of the statistics into achievement variables: ints only into int
// variables, floats only into float ones; a ratio above 0.999 counts as 1.
class AchievementCounterWriter {
public:
    // Two switches decide on a check: this one for the whole pass and one per write, and both must
    // be on. The value is stored either way, so a silent pass still brings the variables up to
    // date.
    AchievementCounterWriter(GameDataLink& table, bool notify) : m_table(table), m_notify(notify) {}
    void WriteInt(const std::u16string& name, int32_t value, bool notify) {
        GameDataLink::AchievementVariable* variable = m_table.FindAchievementVariable(name.c_str());
        if (!variable || variable->kind != 0) return;
        variable->intValue = value;
        if (m_notify && notify) m_table.CheckAchievementVariable(variable);
    }
    void WriteFloat(const std::u16string& name, float value, bool notify) {
        GameDataLink::AchievementVariable* variable = m_table.FindAchievementVariable(name.c_str());
        if (!variable || variable->kind != 1) return;
        variable->floatValue = value;
        if (m_notify && notify) m_table.CheckAchievementVariable(variable);
    }
    void WriteRatio(const std::u16string& name, float value, bool notify) {
        WriteFloat(name, value > 0.999f ? 1.0f : value, notify);
    }

private:
    GameDataLink& m_table;
    bool m_notify;
};

float Ratio(int32_t count, int32_t total) {
    return total > 0 ? static_cast<float>(count) / static_cast<float>(total) : 0.0f;
}

}  // namespace

int32_t GameDataMgr::SoldierClassOf(int32_t soldier) const { return TpoInteger(m_table.GetSoldier(soldier), 0, -1); }

// The kinds this class tells apart: 0 can be dropped, 1 is owned from the start, 3 is owned
// through the unlock lists of add-ons. A row without the element gives -1 and matches none of
// them.
int32_t GameDataMgr::GetWeaponKind(int32_t weapon) const { return TpoInteger(m_table.GetWeapon(weapon), 5, -1); }

// A set or stored soldier out of range reads as soldier 0. That also happens with an empty table,
// so the result fits the loadout arrays but need not have a soldier entry.
int32_t GameDataMgr::GetSelectedSoldier(int32_t set) const {
    if (set < 0 || set >= kLoadoutSets) return 0;
    const int32_t selected = m_equipment.loadouts[set].selectedSoldier;
    return selected >= 0 && selected < m_table.GetSoldierCount() ? selected : 0;
}

// Set, soldier and slot are checked against the size of the record, the stored weapon against the
// current table, since a record can name a weapon this table does not have. Either failure gives
// -1.
int32_t GameDataMgr::ReadLoadoutWeapon(int32_t set, int32_t soldier, int32_t slot) const {
    if (set < 0 || set >= kLoadoutSets || soldier < 0 || soldier >= ProgressBlock::kSoldiers || slot < 0 ||
        slot >= LoadoutSet::kSlots)
        return -1;
    const int32_t weapon = m_equipment.loadouts[set].weapons[soldier][slot];
    return weapon >= 0 && weapon < m_table.GetWeaponCount() ? weapon : -1;
}

int32_t GameDataMgr::DefaultWeaponOf(int32_t soldier, int32_t slot) const {
    return m_table.FindWeapon(m_table.ReadEntry(soldier, slot).defaultWeapon);
}

void GameDataMgr::SetDefaultLoadouts() {
    for (LoadoutSet& set : m_equipment.loadouts) {
        for (int32_t s = 0; s < m_table.GetSoldierCount(); ++s) {
            // The table may list more slots than the record has room for; the extra ones are not
            // stored.
            const int32_t slots = std::min(m_table.GetSlotCount(s), LoadoutSet::kSlots);
            for (int32_t k = 0; k < slots; ++k) set.weapons[s][k] = DefaultWeaponOf(s, k);
        }
    }
    for (int32_t w = 0; w < m_table.GetWeaponCount(); ++w)
        if (GetWeaponKind(w) == 1) m_equipment.weaponFlags[w] |= EquipmentBlock::kOwned;
    UnlockDownloadContents();
}

// Brings the owned flags and loadouts in line with the add-ons present now. Weapons of kind 3
// first lose the flag, then the listed names get it back, and the loadouts are checked last
// against the final flags. A weapon whose add-on is gone thus loses its flag, and a slot that held
// it returns to the soldier's default.
void GameDataMgr::UnlockDownloadContents() {
    for (int32_t w = 0; w < m_table.GetWeaponCount(); ++w)
        if (GetWeaponKind(w) == 3) m_equipment.weaponFlags[w] &= ~EquipmentBlock::kOwned;
    std::vector<std::vector<std::u16string>> lists = m_addons->GetUnlockLists();
    // The manager's own unlock lists are treated just like those of the mounted add-ons. A listed
    // name is marked as owned whatever its kind.
    lists.insert(lists.end(), m_addonUnlocks.begin(), m_addonUnlocks.end());
    for (const std::vector<std::u16string>& list : lists) {
        for (const std::u16string& name : list) {
            tpk::DebugPrint(u"download unlock weapon : %ls\n", name.c_str());
            const int32_t weapon = m_table.FindWeapon(name.c_str());
            if (weapon >= 0) m_equipment.weaponFlags[weapon] |= EquipmentBlock::kOwned;
        }
    }
    for (int32_t a = 0; a < kLoadoutSets; ++a) {
        for (int32_t s = 0; s < m_table.GetSoldierCount(); ++s) {
            const int32_t slots = std::min(m_table.GetSlotCount(s), LoadoutSet::kSlots);
            for (int32_t k = 0; k < slots; ++k) {
                const int32_t weapon = ReadLoadoutWeapon(a, s, k);
                // An index outside the weapon table, read as -1 above, is replaced in the same way
                // as a weapon that is not owned.
                if (weapon < 0 || (m_equipment.weaponFlags[weapon] & EquipmentBlock::kOwned) == 0)
                    m_equipment.loadouts[a].weapons[s][k] = DefaultWeaponOf(s, k);
            }
        }
    }
}

// Fills both colour slots of one soldier from a colour file; without a path it uses the first file
// in element 5 of the soldier entry. The file is ordered by colour, slot and component, the record
// by slot first, hence the crossed indices below. If the file cannot be read the record stays
// untouched.
bool GameDataMgr::LoadCustomColor(int32_t set, int32_t soldier, const char16_t* path) {
    if (set < 0 || set >= kLoadoutSets || soldier < 0 || soldier >= ProgressBlock::kSoldiers) return false;
    if (!path) {
        const tpk::TpoValue* files = m_table.GetSoldier(soldier) ? m_table.GetSoldier(soldier)->GetElement(5) : nullptr;
        path = TpoText(files, 0);
    }
    tpk::fs::FileBufferHandle handle;
    if (!path || !handle.Open(tpk::fs::PathKey(path)) || handle.Size() == 0) {
        tpk::DebugPrint(u"%ls TPOファイルの読み込み失敗\n", path ? path : u"");
        return false;
    }
    tpk::TpoDocument document;
    if (!document.Attach(handle.Data(), static_cast<size_t>(handle.Size()))) return false;
    const tpk::TpoValue* colours = document.FindValue(u"CustomColor");
    for (int32_t i = 0; i < 2; ++i) {
        ColorRecord& record = m_equipment.loadouts[set].colours[soldier][i];
        record.selected = 0;
        for (int32_t j = 0; j < 12; ++j) {
            const tpk::TpoValue* colour = colours ? colours->GetElement(j) : nullptr;
            const tpk::TpoValue* palette = colour ? colour->GetElement(i) : nullptr;
            for (int32_t c = 0; c < 4; ++c) {
                const tpk::TpoValue* component = palette ? palette->GetElement(c) : nullptr;
                // Copies the stored pattern, so components have to be floats in the file. A
                // component the file lacks keeps the value the record already had.
                if (component) std::memcpy(&record.colours[j][c], &component->value, sizeof(float));
            }
        }
    }
    return true;
}

void GameDataMgr::SetDefaultColors() {
    // The result is ignored on purpose of the loop going on: a soldier without a readable file
    // keeps the colours SetDefaults gave.
    for (int32_t a = 0; a < kLoadoutSets; ++a)
        for (int32_t s = 0; s < m_table.GetSoldierCount(); ++s) LoadCustomColor(a, s, nullptr);
}

// Collects the categories of the soldier's slots, then keeps each weapon of kind 0 whose category
// is among them, in table order. Both level bounds count as inside: for 2 to 5, weapons of level 2
// and 5 stay and 5.5 is left out. A category listed by two slots does no harm, since the list is
// only searched.
std::vector<int32_t> GameDataMgr::CollectDropWeapons(float minLevel, float maxLevel, int32_t soldier) const {
    std::vector<int32_t> categories;
    for (int32_t k = 0; k < m_table.GetSlotCount(soldier); ++k)
        for (int32_t category : m_table.ReadEntry(soldier, k).categories) categories.push_back(category);
    std::vector<int32_t> kept;
    kept.reserve(256);
    for (int32_t w = 0; w < m_table.GetWeaponCount(); ++w) {
        const tpk::TpoValue* row = m_table.GetWeapon(w);
        const float level = TpoNumber(row, 4);
        if (TpoInteger(row, 5, -1) != 0 || level < minLevel || level > maxLevel) continue;
        const int32_t category = TpoInteger(row, 2, -1);
        if (std::find(categories.begin(), categories.end(), category) != categories.end()) kept.push_back(w);
    }
    return kept;
}

// Weapons of kind 3 are left out above and below the line, so add-ons do not change the ratio.
// With 100 weapons, 10 of them kind 3, owning 45 of the other 90 gives 0.5.
float GameDataMgr::GetWeaponGetRatio() const {
    int32_t owned = 0;
    int32_t countable = 0;
    for (int32_t w = 0; w < m_table.GetWeaponCount(); ++w) {
        if (GetWeaponKind(w) == 3) continue;
        ++countable;
        if (m_equipment.weaponFlags[w] & EquipmentBlock::kOwned) ++owned;
    }
    return Ratio(owned, countable);
}

// Computes the variables anew from the equipment and progress records instead of counting up, so
// it can run after a load as well as after a mission. With notify false it only stores the values
// and unlocks nothing.
void GameDataMgr::UpdateAchievementCounter(bool notify) {
    AchievementCounterWriter writer(*this, notify);
    int32_t owned = 0;
    for (int32_t w = 0; w < m_table.GetWeaponCount(); ++w)
        if (m_equipment.weaponFlags[w] & EquipmentBlock::kOwned) ++owned;
    // Counts owned weapons of kind 3 too, unlike the ratio written next.
    writer.WriteInt(u"WeaponCount", owned, true);
    writer.WriteFloat(u"WeaponGetRatio", GetWeaponGetRatio(), true);
    static const char16_t* const kDifficultyNames[5] = {u"Easy", u"Normal", u"Hard", u"Hardest", u"Inferno"};
    const int32_t soldiers = m_table.GetSoldierCount();
    const int32_t missions = m_table.GetMissionCount();
    const int32_t currentClass = SoldierClassOf(GetSelectedSoldier(0));
    // The items come from a saved file: their sum is taken wide and held to
    // what the counter can show.
    int64_t armourTotal = 0;
    int32_t clearTotals[5] = {};
    for (int32_t s = 0; s < soldiers; ++s) {
        const int32_t soldierClass = SoldierClassOf(s);
        const bool named = soldierClass >= 0 && soldierClass < kSoldierClasses;
        // The variables of the other classes are written as well, but just the class that player 0
        // has selected can trigger an unlock check here.
        const bool current = named && soldierClass == currentClass;
        const tpk::TpoValue* armour = m_table.GetSoldier(s)->GetElement(3);
        const int32_t items = m_equipment.armourItems[s];
        int32_t clears[5] = {};
        // A clears entry has one bit per difficulty: the value 5 has bits 0 and 2 set and counts
        // for Easy and Hard.
        for (int32_t m = 0; m < missions; ++m)
            for (int32_t d = 0; d < 5; ++d)
                if (m_progress.clears[s][m] & (1 << d)) ++clears[d];
        // A soldier entry of no known class has no variables of its own; the
        // totals count it all the same.
        if (named) {
            const std::u16string name = kClassNames[soldierClass];
            writer.WriteFloat(name + u"Armor",
                              static_cast<float>(items) * TpoNumber(armour, 1) + TpoNumber(armour, 0), current);
            for (int32_t d = 0; d < 5; ++d) {
                // A class ratio is checked only for the difficulty in play and in a mode with
                // content id 0; other ratios wait for a pass where this holds.
                const bool notifyRatio = current && m_difficulty == d && GetCurrentContentId() == 0;
                writer.WriteRatio(name + kDifficultyNames[d] + u"ClearRatio", Ratio(clears[d], missions), notifyRatio);
            }
        }
        armourTotal += items;
        for (int32_t d = 0; d < 5; ++d) clearTotals[d] += clears[d];
    }
    int32_t allClears = 0;
    for (int32_t d = 0; d < 5; ++d) {
        // The divisor counts each soldier entry, named or not: 4 soldiers and 50 missions make 200
        // clears for a full ratio, and 1000 for AllClearRatio over the five difficulties.
        writer.WriteRatio(std::u16string(kDifficultyNames[d]) + u"ClearRatio", Ratio(clearTotals[d], soldiers * missions),
                          true);
        allClears += clearTotals[d];
    }
    writer.WriteRatio(u"AllClearRatio", Ratio(allClears, soldiers * missions * 5), true);
    writer.WriteInt(u"ArmorCount", static_cast<int32_t>(std::clamp<int64_t>(armourTotal, INT32_MIN, INT32_MAX)), true);
}

// The casts to unsigned fold two tests into one: -1 becomes 4294967295 and fails the upper bound.
bool GameDataMgr::SelectSoldier(int32_t player, int32_t soldier) {
    if (static_cast<uint32_t>(player) > 1 || static_cast<uint32_t>(soldier) >= static_cast<uint32_t>(m_table.GetSoldierCount()))
        return false;
    m_equipment.loadouts[player].selectedSoldier = soldier;
    return true;
}

// Writes to the row of the soldier the player has selected, so SelectSoldier has to come first
// when both change. The weapon index is stored as given, with no test of range or ownership;
// ReadLoadoutWeapon and FillEquipment read one outside the table as -1.
bool GameDataMgr::EquipWeapon(int32_t player, int32_t slot, int32_t weapon) {
    if (static_cast<uint32_t>(player) > 1 || slot < 0 || slot >= LoadoutSet::kSlots) return false;
    m_equipment.loadouts[player].weapons[GetSelectedSoldier(player)][slot] = weapon;
    return true;
}

// ---- The game objects' view of the records ----

void GameDataMgr::BuildSoldierRows() {
    // Emptied first, so a class the new table does not mention ends without a row.
    for (int32_t c = 0; c < kSoldierClasses; ++c) {
        m_rows[c] = SoldierRow();
        m_hasRow[c] = false;
    }
    for (int32_t s = 0; s < m_table.GetSoldierCount(); ++s) {
        const int32_t soldierClass = SoldierClassOf(s);
        if (soldierClass < 0 || soldierClass >= kSoldierClasses) continue;
        const tpk::TpoValue* entry = m_table.GetSoldier(s);
        SoldierRow row;
        const char16_t* file = TpoText(entry, 2);
        row.file = file ? file : u"";
        row.baseDurability = TpoNumber(entry->GetElement(3), 0);
        row.durabilityPerArmour = TpoNumber(entry->GetElement(3), 1);
        const int32_t slots = std::min(m_table.GetSlotCount(s), kWeaponSlots);
        for (int32_t k = 0; k < slots; ++k) row.weaponSlots.push_back(k);
        // If two soldier entries share a class the later one replaces the earlier;
        // GetWeaponCandidates picks its soldier by the same rule.
        m_rows[soldierClass] = std::move(row);
        m_hasRow[soldierClass] = true;
    }
}

int32_t GameDataMgr::GetLocalPlayerCount() const { return IsOnlineMode() ? m_onlinePlayers : m_localPlayers; }

int32_t GameDataMgr::GetSoldierClass(int32_t localPlayer) const {
    if (localPlayer < 0 || localPlayer >= kLoadoutSets) return 0;
    const int32_t soldierClass = SoldierClassOf(GetSelectedSoldier(localPlayer));
    return soldierClass >= 0 ? soldierClass : 0;
}

// The collected items are the upper limit. With 30 items and a chosen setting, a stored 20 gives
// 20 and a stored 50 gives 30; without a chosen setting the result is 30. Raising a negative count
// to 0 first also keeps the clamp's bounds in order.
int32_t GameDataMgr::AppliedArmour(int32_t player, int32_t soldier) const {
    if (player < 0 || player >= kLoadoutSets || soldier < 0 || soldier >= ProgressBlock::kSoldiers) return 0;
    const int32_t items = std::max(m_equipment.armourItems[soldier], 0);
    // A player who chose a setting plays with it, never with more than was
    // collected.
    if (m_progress.armourRaises[player][soldier] != 1) return items;
    return std::clamp(m_equipment.loadouts[player].durability[soldier], 0, items);
}

// Turns a loadout record, which is ordered by soldier entry, into a view ordered by soldier class.
// The armour callable supplies what differs between a local player and an online member. Classes
// without a soldier entry keep the defaults of a fresh view, and of two entries with one class the
// later is shown.
template <class Armour>
void GameDataMgr::FillEquipment(Equipment& view, int32_t selectedSoldier, const LoadoutSet& set, Armour armour) const {
    view = Equipment();
    const int32_t selectedClass = SoldierClassOf(selectedSoldier);
    view.soldierClass = selectedClass >= 0 ? selectedClass : 0;
    const int32_t weapons = m_table.GetWeaponCount();
    for (int32_t s = 0; s < m_table.GetSoldierCount() && s < ProgressBlock::kSoldiers; ++s) {
        const int32_t c = SoldierClassOf(s);
        if (c < 0 || c >= kSoldierClasses) continue;
        for (int32_t k = 0; k < kWeaponSlots && k < LoadoutSet::kSlots; ++k) {
            const int32_t weapon = set.weapons[s][k];
            view.weapons[c][k] = weapon >= 0 && weapon < weapons ? weapon : -1;
        }
        view.armour[c] = static_cast<float>(armour(s));
        for (int32_t i = 0; i < kColourSlots; ++i) {
            const ColorRecord& record = set.colours[s][i];
            for (int32_t e = 0; e < kColourEntries; ++e)
                view.colours[c][i].entries[e] = {record.colours[e][0], record.colours[e][1], record.colours[e][2],
                                                 record.colours[e][3]};
            const int32_t selected = record.selected;
            view.colours[c][i].selected = selected >= 0 && selected < kColourEntries ? selected : 0;
        }
    }
}

// Rebuilds the player's view on each call and returns a pointer to it, so the next call for the
// same player overwrites what an earlier pointer shows. A caller that needs the old state has to
// copy it.
const GameDataLink::Equipment* GameDataMgr::GetLocalEquipment(int32_t player) const {
    if (player < 0 || player >= kLoadoutSets) return nullptr;
    Equipment& view = m_equipmentViews[player];
    FillEquipment(view, GetSelectedSoldier(player), m_equipment.loadouts[player],
                  [&](int32_t s) { return AppliedArmour(player, s); });
    return &view;
}

const GameDataLink::Equipment* GameDataMgr::GetOnlineEquipment(int32_t slot) const {
    if (slot < 0 || slot >= 4) return nullptr;
    const LoadoutSet& set = m_onlineState.members[slot];
    // A record from a peer: its soldier index is checked like a local one.
    const int32_t selected =
        set.selectedSoldier >= 0 && set.selectedSoldier < m_table.GetSoldierCount() ? set.selectedSoldier : 0;
    Equipment& view = m_onlineViews[slot];
    // A member's armour is taken from its own record, where no local item count limits it; a
    // negative number reads as 0.
    FillEquipment(view, selected, set, [&](int32_t s) { return std::max(set.durability[s], 0); });
    return &view;
}

// A row whose file name is empty is treated like a class without a row, so a returned row has a
// file to load.
const GameDataLink::SoldierRow* GameDataMgr::GetSoldierRow(int32_t soldierClass) const {
    if (soldierClass < 0 || soldierClass >= kSoldierClasses || !m_hasRow[soldierClass]) return nullptr;
    return m_rows[soldierClass].file.empty() ? nullptr : &m_rows[soldierClass];
}

int32_t GameDataMgr::GetWeaponTableSize() const { return m_table.GetWeaponCount(); }

const char16_t* GameDataMgr::GetWeaponFile(int32_t weaponId) const { return TpoText(m_table.GetWeapon(weaponId), 1); }

std::vector<GameDataLink::WeaponCandidate> GameDataMgr::GetWeaponCandidates(float lo, float hi,
                                                                           int32_t soldierClass) const {
    // The loop runs on after a match, so the last entry of the class is used. With no such entry
    // the list is empty; otherwise each weapon found gets the same 1.0f.
    int32_t soldier = -1;
    for (int32_t s = 0; s < m_table.GetSoldierCount(); ++s)
        if (SoldierClassOf(s) == soldierClass) soldier = s;
    std::vector<WeaponCandidate> candidates;
    if (soldier < 0) return candidates;
    for (int32_t weapon : CollectDropWeapons(lo, hi, soldier)) candidates.push_back({weapon, 1.0f});
    return candidates;
}

const PlayerOptions* GameDataMgr::PlayerRecord(int32_t player) const {
    return player >= 0 && player < 2 ? &m_options.players[player] : nullptr;
}

// For a player without a record the base class answers, while the two reverse queries below give
// false.
float GameDataMgr::GetViewRotationSpeed(int32_t localPlayer) const {
    const PlayerOptions* options = PlayerRecord(localPlayer);
    return options ? options->rotationSpeed : GameDataLink::GetViewRotationSpeed(localPlayer);
}

bool GameDataMgr::IsViewReversedX(int32_t localPlayer) const {
    const PlayerOptions* options = PlayerRecord(localPlayer);
    return options && options->viewReverseX != 0;
}

bool GameDataMgr::IsViewReversedY(int32_t localPlayer) const {
    const PlayerOptions* options = PlayerRecord(localPlayer);
    return options && options->viewReverseY != 0;
}

const PlayerOptions* GameDataMgr::OptionsSource::Player(int32_t player) const {
    return player >= 0 && player < 2 ? &m_options.players[player] : nullptr;
}

// A player outside 0 and 1 has no options record; this and the two settings below then read as 1.
uint8_t GameDataMgr::OptionsSource::GetVibration(int32_t player) {
    const PlayerOptions* options = Player(player);
    return options ? options->vibration : 1;
}

uint8_t GameDataMgr::OptionsSource::GetScreenShake(int32_t player) {
    const PlayerOptions* options = Player(player);
    return options ? options->shake : 1;
}

uint8_t GameDataMgr::OptionsSource::GetCameraEffect(int32_t player) {
    const PlayerOptions* options = Player(player);
    return options ? options->cameraEffect : 1;
}

// A player without a record or a slot out of range gets the default key code, but a stored code
// out of range gives 0. A damaged entry thus loses its key and does not bring back the default
// one.
int32_t GameDataMgr::OptionsSource::GetKeyCode(int32_t player, int32_t slot) {
    const PlayerOptions* options = Player(player);
    if (!options || slot < 0 || slot >= PlayerOptions::kBindings) return xgs::controller::GetDefaultKeyCode(slot);
    const int32_t code = options->bindings[slot];
    // A code no input has (a damaged or foreign options file) binds nothing.
    return code >= 0 && code < PlayerOptions::kCodeCount ? code : 0;
}

// Slots run from 0 to 3. Another number is traced and the slot in use stays, so m_saveSlot is not
// moved out of range by this call.
void GameDataMgr::SetSaveSlot(int32_t slot) {
    if (slot < 0 || slot > 3) {
        tpk::DebugPrint("GameDataMgr::SetSaveSlot( slot %d : kept %d )\n", slot, m_saveSlot);
        return;
    }
    m_saveSlot = slot;
}
