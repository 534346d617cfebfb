#include "tools/sampledata/TalkData.h"

#include <cmath>

#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// One table of the soldiers' talk: its priority, the word of its cue
// pattern "VO_%s_<word>", the sound that voices it and, for some, the
// reply of the squad (a table name, the responder mode, the extra delay in
// steps and the number of repliers).
struct Table {
    const char16_t* name;
    float priority;
    const char* word;
    int32_t shape;
    const char16_t* reply;
    int32_t mode;
    float replyDelay;
    int32_t minRepliers, maxRepliers;
};

constexpr int32_t kCalm = 0, kAlarm = 1, kCheer = 2;
// Responder modes: 0 the team near the speaker, 5 the speaker's followers.
constexpr Table kTables[] = {
    {u"合流", 20.0f, "JOIN", kCalm, u"了解", 5, 20.0f, 1, 2},
    {u"了解", 10.0f, "ROGER", kCalm, nullptr, 0, 0.0f, 0, 0},
    {u"体力低下", 30.0f, "HURT", kAlarm, nullptr, 0, 0.0f, 0, 0},
    {u"ダメージ", 15.0f, "OUCH", kAlarm, nullptr, 0, 0.0f, 0, 0},
    {u"リロード", 15.0f, "RELOAD", kCalm, nullptr, 0, 0.0f, 0, 0},
    {u"増援出現", 40.0f, "MORE", kAlarm, u"了解", 0, 30.0f, 1, 2},
    {u"気付かれた", 40.0f, "SPOTTED", kAlarm, u"了解", 0, 30.0f, 1, 2},
    {u"勝利", 50.0f, "VICTORY", kCheer, u"歓声", 0, 20.0f, 1, 3},
    {u"歓声", 45.0f, "CHEER", kCheer, nullptr, 0, 0.0f, 0, 0},
    {u"走り出す", 10.0f, "MOVE", kCalm, nullptr, 0, 0.0f, 0, 0},
    {u"隊長不在", 5.0f, "ALONE", kCalm, nullptr, 0, 0.0f, 0, 0},
    {u"発見されていない", 5.0f, "QUIET", kCalm, nullptr, 0, 0.0f, 0, 0},
    {u"遠距離", 10.0f, "FAR", kCalm, nullptr, 0, 0.0f, 0, 0},
    {u"平常時", 5.0f, "CALM", kCalm, nullptr, 0, 0.0f, 0, 0},
    {u"近距離（戦闘中）", 20.0f, "FIRE", kAlarm, nullptr, 0, 0.0f, 0, 0},
    {u"中距離（射程外）", 15.0f, "CLOSER", kCalm, nullptr, 0, 0.0f, 0, 0},
    {u"捕食される", 60.0f, "BITTEN", kAlarm, nullptr, 0, 0.0f, 0, 0},
    {u"糸で引き寄せられる", 60.0f, "PULLED", kAlarm, nullptr, 0, 0.0f, 0, 0},
    {u"クモの巣にはりつく", 60.0f, "WEBBED", kAlarm, nullptr, 0, 0.0f, 0, 0},
    // The civilians' own occasions (the tables above serve them too).
    {u"逃げまどう敵近", 40.0f, "HELP", kAlarm, nullptr, 0, 0.0f, 0, 0},
    {u"逃げまどう敵遠", 20.0f, "RUNAWAY", kAlarm, nullptr, 0, 0.0f, 0, 0},
    {u"巣から解放される", 30.0f, "FREED", kCheer, nullptr, 0, 0.0f, 0, 0},
    // The call-fire marker's radio: the call accepted, the strike close, over.
    {u"支援要請", 30.0f, "CALLFIRE", kCalm, nullptr, 0, 0.0f, 0, 0},
    {u"着弾間近", 35.0f, "INBOUND", kAlarm, nullptr, 0, 0.0f, 0, 0},
    {u"支援完了", 30.0f, "STRIKEOVER", kCheer, nullptr, 0, 0.0f, 0, 0},
};

std::u16string Wide(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

// A line record: pattern, appeal, weight, category bits, delay range in
// seconds, reply, responder mode, reply delay, repliers, progress range.
TpoNode Line(const Table& t) {
    return TpoNode::Array({TpoNode::String(u"VO_%s_" + Wide(t.word)), TpoNode::String(u""), TpoNode::Float(1.0f),
                           TpoNode::Int(-1), TpoNode::Float(0.0f), TpoNode::Float(0.3f),
                           t.reply ? TpoNode::String(t.reply) : TpoNode::Int(0), TpoNode::Int(t.mode),
                           TpoNode::Float(t.replyDelay), TpoNode::Int(t.minRepliers), TpoNode::Int(t.maxRepliers),
                           TpoNode::Float(0.0f), TpoNode::Float(1.0f)});
}

// One pixel of a speech bubble with `dots` dots in a 16 x 16 cell: white
// oval with a tail, dark dots; transparent outside.
void BubblePixel(uint8_t* p, uint32_t x, uint32_t y, int32_t dots) {
    const float dx = (static_cast<float>(x) - 7.5f) / 7.0f, dy = (static_cast<float>(y) - 6.5f) / 5.5f;
    const bool oval = dx * dx + dy * dy <= 1.0f;
    const bool tail = y >= 11 && y <= 14 && x >= 3 && x <= 3 + (14 - y);
    p[0] = p[1] = p[2] = 255;
    p[3] = oval || tail ? 255 : 0;
    for (int32_t d = 0; d < dots; ++d) {
        const uint32_t cx = 4 + 4 * static_cast<uint32_t>(d);
        if (y >= 6 && y <= 7 && x >= cx - 1 && x <= cx) p[0] = p[1] = p[2] = 40;
    }
}

}  // namespace

std::vector<TalkCue> TalkCues() {
    std::vector<TalkCue> cues;
    for (const Table& t : kTables) {
        for (int32_t letter = 0; letter < kSoldierVoices; ++letter) {
            cues.push_back({std::string("VO_") + static_cast<char>('A' + letter) + "_" + t.word, t.shape, letter});
        }
    }
    return cues;
}

std::vector<std::u16string> TalkTableNames() {
    std::vector<std::u16string> names;
    for (const Table& t : kTables) names.emplace_back(t.name);
    return names;
}

std::vector<uint8_t> SoldierTalkDocument() {
    datakit::TpoWriter writer;
    for (const Table& t : kTables) {
        // Element 2 = 1: the manager's own generator draws the line, so a
        // squad's seed picks alike everywhere; 0 in element 3: said at the
        // speaker (not over the radio).
        writer.Add(t.name, TpoNode::Array({TpoNode::Int(0), TpoNode::Float(t.priority), TpoNode::Int(1),
                                           TpoNode::Float(0.0f), TpoNode::Array({Line(t)})}));
    }
    return writer.Write(datakit::Endian::Little);
}

std::vector<uint8_t> TalkIconTexture() {
    constexpr uint32_t kSize = 32, kCell = 16, kHeader = 128;
    datakit::DdsSpec spec;
    spec.width = spec.height = kSize;
    std::vector<uint8_t> dds = datakit::WriteDds(spec);
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            // Cells row by row: one, two and three dots, then an empty bubble.
            const int32_t cell = static_cast<int32_t>((y / kCell) * 2 + x / kCell);
            BubblePixel(&dds[kHeader + 4 * (y * kSize + x)], x % kCell, y % kCell, cell < 3 ? cell + 1 : 0);
        }
    }
    return dds;
}

std::string SquadBatch() {
    return "REM A squad of Vuduvis joins the player on the open grid and fights a\r\n"
           "REM giant ant ahead; they talk as they join, spot it and win.\r\n"
           "build_vehicle_test_scene\r\n"
           "player 0 0 0 0\r\n"
           "friend_squad AssultSoldierFriend01.tpo AssultSoldierFriend01.tpo 3 3 0 -2 0\r\n"
           "enemy GiantAnt.tpo 0 0 30 3.1415927\r\n";
}

std::vector<datakit::CpkFileSpec> TalkEntries() {
    const std::string batch = SquadBatch();
    return {
        ArchiveEntry("Object", "SoldierTalk.tpo", SoldierTalkDocument()),
        ArchiveEntry("bat", "squad.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
    };
}

}  // namespace sampledata
