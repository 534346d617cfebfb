#pragma once
// The process-wide holder of the game's data: the packages that define the
// playable modes, the selected mode's tables, the persistent records the save
// jobs copy to and from files, the current mission, difficulty, save slot and
// player counts. Registered as the game objects' game-data link while it
// lives. The Application creates it after the job queue and before the
// game-flow script host, and deletes it late in shutdown.
//
// Main thread. The add-on search runs on a job-queue worker but builds its
// packages and modes aside; the main thread swaps them in when it sees the
// job done (CollectSearchResult), so nothing reads lists a worker changes.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "base/handles/Singleton.h"
#include "base/handles/SmartPtr.h"
#include "flow/gamedata/AchievementTable.h"
#include "flow/gamedata/GameDataRecords.h"
#include "flow/gamedata/GameDataTable.h"
#include "flow/save/SystemSettings.h"
#include "framework/input/PlayerOptions.h"
#include "game/objects/GameDataLink.h"

class AddonManager;
class JobSearchUpdateAddon;

class GameDataMgr : public tpk::ut::Singleton<GameDataMgr>, public GameDataLink {
public:
    static constexpr const char16_t* kBasePackage = u"./mods/configconfigcconfig.tpo";
    static constexpr int32_t kResetPackages = 0x40;
    static constexpr int32_t kResetVolumes = 0x01;
    static constexpr int32_t kResetOptions = 0x02;
    static constexpr int32_t kResetProgress = 0x04;
    static constexpr int32_t kResetEquipment = 0x08;
    static constexpr int32_t kResetOnline = 0x10;
    static constexpr int32_t kResetAchievements = 0x20;
    // Bits of the scene's pause mask that the menus' pause requests use:
    // kept in offline modes, cleared in online ones.
    static constexpr uint32_t kMenuPauseBits = 0x0E;

    struct ModeItem;
    // One registered package file, its document and its modes.
    struct PackageRecord {
        std::u16string path;
        TpoFile file;
        const char16_t* displayName = nullptr;
        const char16_t* displayDesc = nullptr;
        const char16_t* displayImage = nullptr;
        std::vector<ModeItem> modes;
    };
    struct ModeItem {
        PackageRecord* package = nullptr;
        const char16_t* path = nullptr;
        const tpk::TpoValue* entry = nullptr;
        int32_t index = 0;
    };
    // Packages and the modes over them, in registration order; index = mode number.
    struct PackageSet {
        std::list<std::unique_ptr<PackageRecord>> packages;
        std::vector<ModeItem*> modes;
        void Clear();
    };

    // basePackage: the package registered at construction and by a reset
    // with 0x40 (tests give their own).
    explicit GameDataMgr(const char16_t* basePackage = kBasePackage);
    ~GameDataMgr() override;

    bool RegisterPackage(const char16_t* path);
    static bool RegisterPackageInto(PackageSet& set, const char16_t* path);
    void LoadPackage(const char16_t* path, int32_t index);
    // False (nothing changes) for an index outside the mode list.
    bool SetMode(int32_t index);
    void Reset(int32_t bits);
    // Queues the add-on search on workers 0 to 3 (mask 0x000F).
    void StartSearchUpdateAddon();
    // The search's work on the worker: the add-ons mounted into `addons`
    // and the base package and the add-ons' packages registered into
    // `result` (up to the first that cannot be), never into the live lists.
    void SearchUpdateAddon(PackageSet& result, AddonManager& addons);
    // Main thread, once a frame: a finished search's lists and add-ons
    // swapped in. True when it took a result.
    bool CollectSearchResult();
    bool IsSearchDone() const;

    // Equipment, colours, drops and statistics of the records.
    // Both loadout sets get each slot's default weapon; the weapons of
    // acquisition kind 1 become owned; then UnlockDownloadContents.
    void SetDefaultLoadouts();
    // Kind-3 weapons lose ownership, the add-ons' unlock lists give it back,
    // and a slot holding no owned weapon gets its default again.
    void UnlockDownloadContents();
    // The colours of every soldier entry of both sets from the entries' files.
    void SetDefaultColors();
    // Colour records of soldier entry `soldier` of loadout set `set` from the
    // file (null: the entry's own); false, after a trace, when unreadable.
    bool LoadCustomColor(int32_t set, int32_t soldier, const char16_t* path);
    // Weapons of kind 0 whose level lies in [minLevel, maxLevel] and whose
    // category a slot of the soldier entry accepts, in table order.
    std::vector<int32_t> CollectDropWeapons(float minLevel, float maxLevel, int32_t soldier) const;
    // Owned among the countable weapons (kind other than 3); 0 without any.
    float GetWeaponGetRatio() const;
    // The statistics written into the achievement variables (skipped while a
    // variable does not exist); notify: let satisfied achievements unlock.
    void UpdateAchievementCounter(bool notify);
    // The mended reads of loaded loadouts: a selected entry outside the
    // table reads 0, a weapon index outside the table -1.
    int32_t GetSelectedSoldier(int32_t set) const;
    int32_t ReadLoadoutWeapon(int32_t set, int32_t soldier, int32_t slot) const;
    // The armour points the player's soldier entry plays with: the stored
    // setting (held to 0 and the collected armour) once the player limited
    // it, else all collected armour.
    int32_t AppliedArmour(int32_t player, int32_t soldier) const;
    // The slot's default weapon index; -1 when its name matches no weapon.
    int32_t DefaultWeaponOf(int32_t soldier, int32_t slot) const;
    int32_t GetWeaponKind(int32_t weapon) const;
    // Unlock lists counted after the mounted add-ons' (tests of the rule
    // without add-on folders; none by default).
    void SetAddonUnlockLists(std::vector<std::vector<std::u16string>> lists) { m_addonUnlocks = std::move(lists); }
    const AddonManager& GetAddons() const { return *m_addons; }
    // The text language changed: the add-ons' text tables follow it.
    void SetTextLanguage(int32_t language);

    static const char16_t* GetLevelSelectTextKey(int32_t difficulty);
    int32_t GetDifficultyCurveInt() const;
    int32_t GetDifficultyCurvePercent() const;
    float GetProgressFraction() const;

    // Mode queries of the game-flow script.
    int32_t GetModeCount() const { return static_cast<int32_t>(m_set.modes.size()); }
    int32_t CountModesOfType(int32_t type) const;
    int32_t FindModeIndex(int32_t type, int32_t contentId) const;
    int32_t GetCurrentContentId() const;
    int32_t GetCurrentModeType() const;
    int32_t GetCurrentMode() const { return m_currentMode; }
    const ModeItem* GetModeItem(int32_t index) const;
    // Changes whenever the mode list is rebuilt or grows (caches of mode
    // numbers compare it).
    uint64_t GetModeListGeneration() const { return m_modeListGeneration; }
    const PackageSet& GetPackages() const { return m_set; }

    const GameDataTable& GetTable() const { return m_table; }
    int32_t FindMission(const char16_t* name) const { return m_table.FindMission(name); }
    int32_t FindWeapon(const char16_t* name) const { return m_table.FindWeapon(name); }
    const char16_t* GetCurrentMissionText() const { return m_table.GetMissionText(m_currentMission, m_textLanguage); }

    // The campaign position of a loaded progress block: the current mission
    // and difficulty from its first two values. A mission outside the mode's
    // mission table or a difficulty outside Easy to Inferno reads 0 (traced),
    // in the block as well.
    void ApplyProgressPosition();
    // A loaded volume outside 0 to 1 (or no number) takes its default (traced).
    void MendVolumes();
    void SetDifficulty(int32_t difficulty) { m_difficulty = difficulty; }
    void SetMissionIndex(int32_t index) { m_currentMission = index; }
    int32_t GetSaveSlot() const { return m_saveSlot; }
    // The save slot the player chose (0 to 3; others are traced and kept out).
    void SetSaveSlot(int32_t slot);
    int32_t GetTextLanguage() const override { return m_textLanguage; }
    int32_t GetVoiceLanguage() const { return m_voiceLanguage; }
    // Set together with the sound controller's voice bank (0 Japanese, 1 English).
    void SetVoiceLanguage(int32_t language) { m_voiceLanguage = language; }
    // Whether this peer hosts; the online layer rewrites it during online play.
    bool GetHostFlag() const { return m_hostFlag; }
    void SetHostFlag(bool host) { m_hostFlag = host; }
    // The room owner's mission and difficulty as the online layer last took
    // them over (-1 until then).
    int32_t GetHostMission() const { return m_hostMission; }
    void SetHostMission(int32_t index) { m_hostMission = index; }
    int32_t GetHostDifficulty() const { return m_hostDifficulty; }
    void SetHostDifficulty(int32_t difficulty) { m_hostDifficulty = difficulty; }
    // Set while the online room holds the players to its weapon limit.
    bool GetRoomWeaponLimit() const { return m_roomWeaponLimit; }
    void SetRoomWeaponLimit(bool on) { m_roomWeaponLimit = on; }

    VolumeRecord& Volumes() { return m_volumes; }
    OptionsBlock& Options() { return m_options; }
    ProgressBlock& Progress() { return m_progress; }
    EquipmentBlock& EquipmentRecord() { return m_equipment; }
    OnlineStateBlock& OnlineState() { return m_onlineState; }
    SystemSettings& Settings() { return m_systemSettings; }
    AchievementTable& Achievements() { return *m_achievements; }
    // The achievement file of the next load (construction uses the default;
    // tests name their own before a reset with 0x20).
    void SetAchievementPath(std::u16string path) { m_achievementPath = std::move(path); }
    void SetLocalPlayerCount(int32_t count) { m_localPlayers = count; }
    // The console's player choices: false outside players 0 and 1, the
    // soldier table, or slots 0 to 3.
    bool SelectSoldier(int32_t player, int32_t soldier);
    bool EquipWeapon(int32_t player, int32_t slot, int32_t weapon);

    // GameDataLink.
    bool IsOnlineMode() const override;
    int32_t GetDifficulty() const override { return m_difficulty; }
    float ScaleByDifficulty(float value) const override;
    int32_t GetMissionIndex() const override { return m_currentMission; }
    int32_t GetMissionCount() const override { return m_table.GetMissionCount(); }
    std::u16string GetMissionFolder() const override { return m_table.GetMissionFolder(m_currentMission); }
    int32_t GetLocalPlayerCount() const override;
    int32_t GetSoldierClass(int32_t localPlayer) const override;
    const Equipment* GetLocalEquipment(int32_t player) const override;
    // A member's record of the online mission start (slot 0 to 3, the
    // member number): the selected soldier's class, its weapons, armour and
    // colours as the start agreed them.
    const Equipment* GetOnlineEquipment(int32_t slot) const override;
    const SoldierRow* GetSoldierRow(int32_t soldierClass) const override;
    int32_t GetWeaponTableSize() const override;
    const char16_t* GetWeaponFile(int32_t weaponId) const override;
    std::vector<WeaponCandidate> GetWeaponCandidates(float lo, float hi, int32_t soldierClass) const override;
    // The current difficulty entry's element 8: {lowest, highest, width}
    // of the weapon levels its boxes give; zeros (no weapon) without it.
    DropLevels GetDropLevels() const override;
    float GetViewRotationSpeed(int32_t localPlayer) const override;
    bool IsViewReversedX(int32_t localPlayer) const override;
    bool IsViewReversedY(int32_t localPlayer) const override;
    AchievementVariable* FindAchievementVariable(const char16_t* name) override;
    void CheckAchievementVariable(AchievementVariable* variable) override;
    // Element 5 of the current difficulty's entry: [0] durability, [1]
    // power; a factor the table lacks, or one that is not a positive finite
    // number, reads 1.0.
    VehicleFactors GetVehicleFactors() const override;

private:
    // The options as the input mapping and the cameras read them.
    class OptionsSource : public xgs::controller::PlayerOptionsSource {
    public:
        explicit OptionsSource(const OptionsBlock& options) : m_options(options) {}
        uint8_t GetVibration(int32_t player) override;
        uint8_t GetScreenShake(int32_t player) override;
        uint8_t GetCameraEffect(int32_t player) override;
        int32_t GetKeyCode(int32_t player, int32_t slot) override;

    private:
        const PlayerOptions* Player(int32_t player) const;
        const OptionsBlock& m_options;
    };

    void ApplyPause();
    int32_t SoldierClassOf(int32_t soldier) const;
    const PlayerOptions* PlayerRecord(int32_t player) const;
    void BuildSoldierRows();

    std::u16string m_basePackage;
    PackageSet m_set;
    int32_t m_currentMode = -1;
    uint64_t m_modeListGeneration = 0;
    int32_t m_currentMission = 0;
    int32_t m_difficulty = 1;
    int32_t m_saveSlot = 0;
    tpk::ut::SmartPtr<JobSearchUpdateAddon> m_searchJob;
    int32_t m_textLanguage = 1;
    int32_t m_voiceLanguage = 1;
    bool m_hostFlag = false;
    int32_t m_hostMission = -1;
    int32_t m_hostDifficulty = -1;
    bool m_roomWeaponLimit = false;
    GameDataTable m_table;
    VolumeRecord m_volumes;
    OptionsBlock m_options;
    ProgressBlock m_progress;
    EquipmentBlock m_equipment;
    OnlineStateBlock m_onlineState;
    SystemSettings m_systemSettings;
    std::u16string m_achievementPath = AchievementTable::kPath;
    std::unique_ptr<AchievementTable> m_achievements = std::make_unique<AchievementTable>();
    int32_t m_localPlayers = 1;
    int32_t m_onlinePlayers = 1;
    OptionsSource m_optionsSource{m_options};
    std::vector<std::vector<std::u16string>> m_addonUnlocks;
    std::unique_ptr<AddonManager> m_addons;
    // The soldier rows by class (the later entry of a class wins), rebuilt
    // with the tables; the equipment views rebuilt at each request.
    SoldierRow m_rows[kSoldierClasses];
    bool m_hasRow[kSoldierClasses] = {};
    mutable Equipment m_equipmentViews[2];
    mutable Equipment m_onlineViews[4];
    // Fills a view from a loadout: weapons outside the table read -1;
    // `armour` gives each soldier's armour.
    template <class Armour>
    void FillEquipment(Equipment& view, int32_t selectedSoldier, const LoadoutSet& set, Armour armour) const;
};

// The Application rows "GenericJobQueue" and "GameDataMgr" (creation,
// deletion, the frame's collection of a finished add-on search). The program
// calls Install before the Application is built and Uninstall after.
void InstallGameData();
void UninstallGameData();
