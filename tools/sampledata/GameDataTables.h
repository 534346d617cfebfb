#pragma once
// The sample game data: the base package "mods/configconfigcconfig.tpo" (a
// loose file beside the archives) with one offline mode over the missions,
// its soldier rows ("SoldierInit": the Vuduvi with three weapon slots, the
// Vuz Erarid with two) and the files it names: the weapon table (weapons of
// acquisition kinds 1, 0 and 3), a colour file per soldier, the mission table
// and the mission texts; after the campaign, the versus mode (VersusData.h).
// Single-threaded; used by the
// sample-data builder and by tests.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace sampledata {

inline constexpr const char* kBasePackageFile = "mods/configconfigcconfig.tpo";
inline constexpr const char16_t* kWeaponTableFile = u"app:/GameData/WeaponTable.tpo";
inline constexpr const char16_t* kMissionTableFile = u"app:/GameData/MissionTable.tpo";
inline constexpr const char16_t* kMissionTextFile = u"app:/GameData/MissionText.tpo";
inline constexpr const char16_t* kVuduviColourFile = u"app:/GameData/Color_Vuduvi.tpo";
inline constexpr const char16_t* kVuzEraridColourFile = u"app:/GameData/Color_VuzErarid.tpo";

// The text keys of the base campaign's name and description on the mode
// select.
inline constexpr const char16_t* kCampaignModeNameKey = u"GameMode_Campaign";
inline constexpr const char16_t* kCampaignModeDescriptionKey = u"GameMode_CampaignDesc";
// The online play's name and description keys and its picture (an entry of
// "Menu/GameModeImage.rab").
inline constexpr const char16_t* kOnlineModeNameKey = u"GameMode_Online";
inline constexpr const char16_t* kOnlineModeDescriptionKey = u"GameMode_OnlineDesc";
inline constexpr const char16_t* kOnlineModePicture = u"Online.dds";

// What the mode select shows of a mode: the text keys of its name and
// description, its picture (an entry of "Menu/GameModeImage.rab", or a
// virtual path) and its number; the local player counts it allows.
struct CampaignModeSpec {
    const char16_t* nameKey;
    const char16_t* descriptionKey;
    const char16_t* picture;
    int32_t contentId;
    std::vector<int32_t> playerCounts;
};

// The package file's bytes: the campaign for one or two players.
std::vector<uint8_t> BasePackage();
// A package of one offline campaign mode over the sample tables, with an
// online mode of the same content after it when asked (the base package's);
// its save files are named after packageName (the base package's is "S").
std::vector<uint8_t> CampaignPackage(const char16_t* packageName, const char16_t* displayName,
                                     const CampaignModeSpec& mode, bool online = false,
                                     std::vector<datakit::TpoNode> moreModes = {});
// The tables in the archive.
std::vector<datakit::CpkFileSpec> GameDataEntries();

}  // namespace sampledata
