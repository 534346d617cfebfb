/*
 * Assembles a small add-on as a list of paths and file contents: a configuration, a mode package,
 * its picture and three text tables. The parts refer to each other by name: the configuration
 * gives mapped paths to the package and texts, and the package names text keys that the tables
 * define.
 */
#include "tools/sampledata/AddonData.h"

#include "tools/datakit/addon/AddonConfigWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/FrontEndData.h"
#include "tools/sampledata/GameDataTables.h"

namespace sampledata {

namespace {

// The add-on's name and description, and its mode's on the mode select.
std::vector<uint8_t> TextTable(const char16_t* name, const char16_t* description, const char16_t* mode,
                               const char16_t* modeDescription) {
    // Every language table uses the same four keys, so the package's mode and description keys
    // resolve in whichever table is loaded.
    datakit::TpoWriter writer;
    writer.Add(u"Addon_1001_Name", datakit::TpoNode::String(name));
    writer.Add(u"Addon_1001_Desc", datakit::TpoNode::String(description));
    writer.Add(u"Addon_1001_Mode", datakit::TpoNode::String(mode));
    writer.Add(u"Addon_1001_ModeDesc", datakit::TpoNode::String(modeDescription));
    return writer.Write(datakit::Endian::Little);
}

}  // namespace

// Has no trailing slash; the file list adds one before each file name.
std::string SampleAddonFolder() { return "dlc/" + datakit::AddonFolderName(kSampleAddonId); }

std::vector<SampleFile> SampleAddonFiles() {
    datakit::AddonConfigSpec config;
    config.version = 0x0102;
    config.appId = kSampleAddonId;
    // The paths below start with this mapping, and their file names must match those in the
    // returned list. The number is spelled out here and in the text keys, while the folder and
    // appId follow kSampleAddonId, so changing the id means changing these too.
    config.mapping = u"dlc1001:";
    config.unlockWeapons = {kSampleAddonWeapon};
    config.textTable = u"dlc1001:/Text.txt_tpo";
    config.textTableEn = u"dlc1001:/Text_en.txt_tpo";
    config.textTableCn = u"dlc1001:/Text_cn.txt_tpo";
    config.package = u"dlc1001:/NightRaid.tpo";
    const std::string folder = SampleAddonFolder() + "/";
    return {
        {folder + "Config.tpo", datakit::EncipherAddonConfig(datakit::WriteAddonConfig(config))},
        // A one-player mode whose picture lies in the add-on's own folder.
        {folder + "NightRaid.tpo",
         CampaignPackage(u"N", u"Night Raid Pack",
                         {u"Addon_1001_Mode", u"Addon_1001_ModeDesc", kSampleAddonModePicture, kSampleAddonId, {1}})},
        {folder + "NightRaid.dds", NightRaidPicture()},
        {folder + "Text.txt_tpo", TextTable(u"夜襲パック", u"夜の出撃", u"夜襲", u"夜の作戦。一人で出撃する。")},
        {folder + "Text_en.txt_tpo",
         TextTable(u"Night Raid Pack", u"The campaign flown by night", u"Night Raid",
                   u"The sample missions by night, for one player.")},
        {folder + "Text_cn.txt_tpo", TextTable(u"夜袭包", u"夜间出击", u"夜袭", u"夜间作战，单人出击。")},
    };
}

}  // namespace sampledata
