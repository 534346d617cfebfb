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

}  // namespace

std::vector<uint8_t> AchievementTableFile() {
    datakit::TpoWriter writer;
    writer.Add(u"AchievementVariable",
               TpoNode::Array({Variable(u"VuduviPlayCount", u"INT", TpoNode::Int(0)),
                               Variable(u"WeaponCount", u"INT", TpoNode::Int(0)),
                               Variable(u"FrameCount", u"INT", TpoNode::Int(0)),
                               Variable(u"AllClearRatio", u"FLOAT", TpoNode::Float(0.0f))}));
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
