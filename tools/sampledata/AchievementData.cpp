#include "tools/sampledata/AchievementData.h"

#include <string>

#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

TpoNode Variable(const char16_t* name, const char16_t* type, TpoNode start) {
    return TpoNode::Array({TpoNode::String(name), TpoNode::String(type), std::move(start)});
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The counters the Status screen lists and the flow, the game data and the
// soldiers write, after the first four: a variable's place is its place in
// the trophy file, so the saves of earlier tables keep theirs.
std::vector<TpoNode> Counters() {
    std::vector<TpoNode> all = {Variable(u"VuduviPlayCount", u"INT", TpoNode::Int(0)),
                                Variable(u"WeaponCount", u"INT", TpoNode::Int(0)),
                                Variable(u"FrameCount", u"INT", TpoNode::Int(0)),
                                Variable(u"AllClearRatio", u"FLOAT", TpoNode::Float(0.0f))};
    const auto count = [&](const std::u16string& name) { all.push_back(Variable(name.c_str(), u"INT", TpoNode::Int(0))); };
    const auto share = [&](const std::u16string& name) {
        all.push_back(Variable(name.c_str(), u"FLOAT", TpoNode::Float(0.0f)));
    };
    for (const char16_t* name : {u"PlayCount", u"OfflinePlayCount", u"OnlinePlayCount"}) count(name);
    const char16_t* const kDifficulties[] = {u"Easy", u"Normal", u"Hard", u"Hardest", u"Inferno"};
    const char16_t* const kClasses[] = {u"Vuduvi", u"DazeVaver", u"VuzErarid", u"Dorozo"};
    for (const char16_t* difficulty : kDifficulties) share(std::u16string(difficulty) + u"ClearRatio");
    for (const char16_t* soldier : kClasses)
        for (const char16_t* difficulty : kDifficulties)
            share(std::u16string(soldier) + difficulty + u"ClearRatio");
    share(u"WeaponGetRatio");
    for (const char16_t* soldier : kClasses) share(std::u16string(soldier) + u"Armor");
    for (const char16_t* name : {u"ArmorCount", u"RescueCount"}) count(name);
    share(u"HealDamage");
    for (const char16_t* soldier : {u"DazeVaver", u"VuzErarid", u"Dorozo"}) count(std::u16string(soldier) + u"PlayCount");
    share(u"max_elevation");
    for (const char16_t* enemy : {u"GiantAnt", u"GiantAntQueen", u"GiantSpider", u"BigGiantSpider", u"Nephila",
                                  u"Dragon", u"BigDragon", u"GiantBee", u"GiantBeeQueen", u"4LegTank",
                                  u"AlienTrailer", u"Rarari", u"Vuvedo", u"Nest", u"HornetNest", u"Carrier1",
                                  u"Carrier2", u"MotherShip301", u"MotherShip401", u"UfoRobo", u"UfoSmall301",
                                  u"UfoSmall301Ace", u"UfoSmall401", u"Monster501"})
        count(std::u16string(enemy) + u"KillCount");
    return all;
}

}  // namespace

std::vector<uint8_t> AchievementTableFile() {
    datakit::TpoWriter writer;
    writer.Add(u"AchievementVariable", TpoNode::Array(Counters()));
    writer.Add(u"AchievementEvent",
               TpoNode::Array({TpoNode::Array({TpoNode::Int(0), TpoNode::String(u"FirstSortie"),
                                               TpoNode::String(u"VuduviPlayCount"), TpoNode::String(u">="),
                                               TpoNode::Int(1)})}));
    return writer.Write(datakit::Endian::Little);
}

std::vector<datakit::CpkFileSpec> AchievementEntries() {
    // A first sortie of the Vuduvi, then the table as the console shows it.
    const std::string achievements =
        "achievement_result\r\n"
        "setachievement_value VuduviPlayCount 1\r\n"
        "achievement_result\r\n";
    // The volumes saved and read back, then save slot 0 emptied.
    const std::string saves =
        "save_test 0\r\n"
        "save_test 1\r\n"
        "save_test 2\r\n"
        "save_test 9\r\n";
    // Online through the local store: one process makes a lobby, another
    // (told the first one's port by VEXARA_STORE_HOSTS) finds it.
    const std::string lobby = "store_lobby Sample\r\n";
    const std::string search = "store_search\r\n";
    // A room: one process makes it, another joins the first room found.
    const std::string room = "store_room Sample\r\nstore_room_param cr 12\r\nstore_room_chat Welcome\r\n";
    const std::string join = "store_room_join\r\nstore_room_param vc 2\r\nstore_room_chat Hello\r\n";
    return {ArchiveEntry("ETC", "Achievement.tpo", AchievementTableFile()),
            ArchiveEntry("bat", "achievement.bat", Bytes(achievements)), ArchiveEntry("bat", "save.bat", Bytes(saves)),
            ArchiveEntry("bat", "store_lobby.bat", Bytes(lobby)), ArchiveEntry("bat", "store_search.bat", Bytes(search)),
            ArchiveEntry("bat", "store_room.bat", Bytes(room)), ArchiveEntry("bat", "store_room_join.bat", Bytes(join))};
}

}  // namespace sampledata
