/*
 * Builds the whole sample set in memory and brings a folder on disk into line with it. Entry lists
 * from the other sample modules are joined and packed into three archives, to which the loose
 * files are added. Writing goes in two stages: the folders are made first, then each file is
 * compared with what is on disk and replaced only when it differs. Failures come back as false
 * with a trace line, and no state is kept between calls.
 */
#include "tools/sampledata/SampleData.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/text/DebugPrint.h"
#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/sampledata/AddonData.h"
#include "tools/sampledata/AchievementData.h"
#include "tools/sampledata/EffectData.h"
#include "tools/sampledata/FrontEndData.h"
#include "tools/sampledata/GameDataTables.h"
#include "tools/sampledata/GiantAntData.h"
#include "tools/sampledata/GiantBeeData.h"
#include "tools/sampledata/GiantSpiderData.h"
#include "tools/sampledata/HudData.h"
#include "tools/sampledata/RadarData.h"
#include "tools/sampledata/OnlineHudData.h"
#include "tools/sampledata/DragonBigData.h"
#include "tools/sampledata/MonsterData.h"
#include "tools/sampledata/DragonSmallData.h"
#include "tools/sampledata/NephilaData.h"
#include "tools/sampledata/ItemData.h"
#include "tools/sampledata/MapData.h"
#include "tools/sampledata/MenuData.h"
#include "tools/sampledata/MovieData.h"
#include "tools/sampledata/MissionData.h"
#include "tools/sampledata/MissionSwarmData.h"
#include "tools/sampledata/MissionS04Data.h"
#include "tools/sampledata/MissionS05Data.h"
#include "tools/sampledata/MissionS06Data.h"
#include "tools/sampledata/MissionS07Data.h"
#include "tools/sampledata/MissionS08Data.h"
#include "tools/sampledata/MissionAirDropData.h"
#include "tools/sampledata/NestData.h"
#include "tools/sampledata/Alien4LegTankData.h"
#include "tools/sampledata/UfoMotherData.h"
#include "tools/sampledata/UfoMother401Data.h"
#include "tools/sampledata/AirSupportData.h"
#include "tools/sampledata/UfoCarrierData.h"
#include "tools/sampledata/HeliData.h"
#include "tools/sampledata/walkers/AlienTrailerData.h"
#include "tools/sampledata/walkers/VuvedoData.h"
#include "tools/sampledata/walkers/RarariData.h"
#include "tools/sampledata/UfoRoboData.h"
#include "tools/sampledata/UfoSmallData.h"
#include "tools/sampledata/PhraseTables.h"
#include "tools/sampledata/ChatScreenData.h"
#include "tools/sampledata/SceneData.h"
#include "tools/sampledata/DevToolsData.h"
#include "tools/sampledata/DorozoData.h"
#include "tools/sampledata/WeaponKindsData.h"
#include "tools/sampledata/LaserMarkerData.h"
#include "tools/sampledata/LoadingData.h"
#include "tools/sampledata/PaleWingData.h"
#include "tools/sampledata/SoldierData.h"
#include "tools/sampledata/SoldierViewData.h"
#include "tools/sampledata/DeviceData.h"
#include "tools/sampledata/SoundData.h"
#include "tools/sampledata/PeopleData.h"
#include "tools/sampledata/TalkData.h"
#include "tools/sampledata/TextTables.h"
#include "tools/sampledata/VersusData.h"
#include "tools/sampledata/VehicleData.h"
#include "tools/sampledata/WalkRoboData.h"
#include "tools/sampledata/FortressData.h"
#include "tools/sampledata/WaveData.h"
#include "tools/sampledata/MenuSceneData.h"
#include "tools/sampledata/OptionsData.h"
#include "tools/sampledata/ColourMenuData.h"
#include "tools/sampledata/OnlineWalkersData.h"

namespace sampledata {

namespace {

namespace fs = std::filesystem;

// Takes the list by value because it numbers the entries before packing. Ids are positions in the
// joined list, so they run from 0 without gaps and are unique only within one archive.
std::vector<uint8_t> Archive(std::vector<datakit::CpkFileSpec> files) {
    for (size_t i = 0; i < files.size(); ++i) files[i].id = static_cast<uint32_t>(i);
    return datakit::WriteCpk(files, datakit::CpkWriteOptions{});
}

// The fold over the comma operator appends the lists from left to right, so lists of 2 and 3
// entries give positions 0 to 1 and 2 to 4. The order in which the arguments themselves are
// evaluated is not fixed by the language, so no entry function may depend on another having run
// before it.
template <typename... Lists>
std::vector<datakit::CpkFileSpec> Join(Lists... lists) {
    std::vector<datakit::CpkFileSpec> joined;
    (joined.insert(joined.end(), lists.begin(), lists.end()), ...);
    return joined;
}

// True when the file exists and holds exactly these bytes.
bool HoldsBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    // With an error code, a missing file is an ordinary "no" instead of an exception. Comparing
    // sizes first spares reading a file that cannot match.
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    if (error || size != bytes.size()) return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::vector<uint8_t> existing(bytes.size());
    // A short read counts as a difference, so a file that cannot be read in full is written again.
    const bool read = std::fread(existing.data(), 1, existing.size(), file) == existing.size();
    std::fclose(file);
    return read && existing == bytes;
}

// Expects the parent folder to exist already. Either the complete new file ends up at the path, or
// false is returned and the temporary is removed as far as possible.
bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    // The suffix is added to the full name, "Root.cpk" becoming "Root.cpk.part", so the temporary
    // sits in the target's own folder and the rename stays within one directory. A leftover from
    // an interrupted run is truncated by the "wb" open.
    const fs::path temporary = fs::path(path).concat(".part");
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        tpk::DebugPrint("WriteSampleData: cannot create %s\n", temporary.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close comes first in the expression so that it happens even after a failed write. Its
    // result matters too: buffered bytes may only reach the disk here, and a full disk can show up
    // this late.
    ok = std::fclose(file) == 0 && ok;
    std::error_code error;
    if (ok) {
        fs::rename(temporary, path, error);
        ok = !error;
    }
    if (!ok) {
        tpk::DebugPrint("WriteSampleData: cannot write %s\n", path.c_str());
        // The result of this clean-up is ignored, since the write has already failed and that is
        // what the caller is told.
        fs::remove(temporary, error);
    }
    return ok;
}

bool MakeFolder(const fs::path& path) {
    std::error_code error;
    fs::create_directories(path, error);
    // The return value of create_directories is no use as a test, as it is false for a folder that
    // already exists. The error code and a check that the path really is a folder decide instead.
    if (error || !fs::is_directory(path, error)) {
        tpk::DebugPrint("WriteSampleData: cannot create the folder %s\n", path.c_str());
        return false;
    }
    return true;
}

bool MakeFolders(const fs::path& root) {
    bool ok = MakeFolder(root);
    // Once one folder fails, the short circuit skips the rest, so only the first failure is
    // traced. Nested names such as "sound/pc" get their parents made as well.
    for (const std::string& loose : LooseFolders()) ok = ok && MakeFolder(root / loose);
    return ok;
}

}  // namespace

// Inserting a list of 4 entries in the middle of a Join raises the id of each entry behind it by
// 4, so add or reorder lists with that in mind.
std::vector<SampleFile> BuildArchives() {
    return {
        {"Root.cpk", Archive(Join(TextTableEntries(), MenuEntries(), MenuBarEntries(), HudEntries(), RadarEntries(),
                                  SoundArchiveEntries(), MovieEntries(), SceneEntries(),
                                  ItemEntries(), DevToolsEntries(),
                                  EffectEntries(),
                                  OnlineHudEntries(),
                                  WalkRoboEntries(),
                                  FortressEntries(),
                                  SoldierEntries(), DeviceEntries(), HitsEntries(), TalkEntries(), PeopleEntries(),
                                  DorozoEntries(), PaleWingEntries(), WaveEntries(), WeaponKindEntries(),
                                  GiantAntEntries(), GiantBeeEntries(), GiantSpiderEntries(), DragonSmallEntries(),
                                  DragonBigEntries(), NephilaEntries(), MonsterEntries(),
                                  NestEntries(), Alien4LegTankEntries(), RarariEntries(), UfoRoboEntries(), UfoSmallEntries(), Ufo10Entries(), AlienTrailerEntries(), VuvedoEntries(), VehicleEntries(), HeliEntries(), MissionEntries(), MissionSwarmEntries(),
                                  MissionS04Entries(),
                                  MissionS05Entries(),
                                  MissionS06Entries(), MissionS07Entries(), MissionS08Entries(),
                                  UfoMotherEntries(),
                                  UfoMother401Entries(),
                                  UfoCarrierEntries(),
                                  OnlineWalkerEntries(),
                                  GameDataEntries(), MapEntries(), AchievementEntries(), LaserMarkerEntries(),
                                  MenuSceneEntries(), FrontEndEntries(), OptionsEntries(), LoadingEntries(),
                                  SoldierViewEntries(), ColourMenuEntries(), VersusEntries(),
                                  MissionAirDropEntries(), AirStrikeEntries(),
                                  AirSupportEntries()))},
        {"DX11.cpk", Archive(Join(MenuTextureEntries(), LoadingTextureEntries()))},
        {"Chunk01.cpk", Archive(Join(PhraseTableEntries(), ChatScreenEntries()))},
    };
}

// MakeFolders creates exactly these below the root, and WriteFile creates none. A loose file
// placed in a new folder therefore needs that folder listed here, or its write fails.
std::vector<std::string> LooseFolders() {
    // The sound banks are read from here, outside the archives.
    return {"sound/pc", "mods", SampleAddonFolder()};
}

std::vector<SampleFile> BuildLooseFiles() {
    std::vector<SampleFile> files = SoundFiles();
    files.push_back({kBasePackageFile, BasePackage()});
    for (SampleFile& addon : SampleAddonFiles()) files.push_back(std::move(addon));
    return files;
}

std::vector<SampleFile> BuildSampleFiles() {
    std::vector<SampleFile> files = BuildArchives();
    // The temporary vector lives until the loop ends, so its elements can be moved out without
    // copying their bytes.
    for (SampleFile& loose : BuildLooseFiles()) files.push_back(std::move(loose));
    return files;
}

namespace {

// The files into folders already made.
bool WriteIntoFolders(const fs::path& root, const std::vector<SampleFile>& files, WriteReport* report) {
    // Counted locally and assigned at the end, so the caller's report is replaced, not added to.
    WriteReport counts;
    bool ok = true;
    for (const SampleFile& file : files) {
        const fs::path path = root / file.path;
        if (HoldsBytes(path, file.bytes)) {
            ++counts.unchanged;
        } else if (WriteFile(path, file.bytes)) {
            ++counts.written;
        } else {
            // One failure does not stop the loop; the remaining files are still tried. A failed
            // file is in neither count: of 5 files with 3 unchanged, 1 written and 1 failed, the
            // report says 3 and 1 and the result is false.
            ok = false;
        }
    }
    if (report) *report = counts;
    return ok;
}

}  // namespace

bool WriteSampleFiles(const std::string& folder, const std::vector<SampleFile>& files, WriteReport* report) {
    const fs::path root(folder);
    if (!MakeFolders(root)) {
        // Clears the report so that a caller reusing one does not read the counts of an earlier
        // run.
        if (report) *report = WriteReport{};
        return false;
    }
    return WriteIntoFolders(root, files, report);
}

bool WriteSampleData(const std::string& folder, WriteReport* report) {
    // The folders first: a folder that cannot be made fails before the set
    // is built.
    const fs::path root(folder);
    if (!MakeFolders(root)) {
        if (report) *report = WriteReport{};
        return false;
    }
    // Calling WriteSampleFiles with BuildSampleFiles() as its argument would build the set before
    // any folder is checked, which is why the steps are repeated here.
    return WriteIntoFolders(root, BuildSampleFiles(), report);
}

}  // namespace sampledata
