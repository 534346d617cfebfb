#pragma once
// The sample soldiers' and civilians' talk: their talk document (one table per occasion the
// soldier and civilian AIs name, a line each whose cue pattern "VO_%s_<WORD>" takes the
// voice letter, some with replies from the squad), the voice cues those
// patterns make for the two sample voices "A" and "B" (each played by one of
// a few synthesised voice sounds), the talk icon "会話.dds" (a speech
// bubble with one to three dots in a 2 x 2 grid of cells) and the batch
// "bat/squad.bat". Single-threaded; used by the sample-data builder and by
// tests.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

inline constexpr const char16_t* kSoldierTalkFile = u"app:/Object/SoldierTalk.tpo";
inline constexpr const char16_t* kFriendVuduviFile = u"app:/Object/AssultSoldierFriend01.tpo";
// The sample soldiers' talk set id and their number of voices.
inline constexpr int32_t kSoldierTalkSet = 1;
inline constexpr int32_t kSoldierVoices = 2;

// One voice cue of the talk and which of the synthesised sounds plays it:
// shape 0 calm, 1 alarmed, 2 cheering; letter 0 "A", 1 "B".
struct TalkCue {
    std::string name;  // code page 932 (ASCII here)
    int32_t shape = 0;
    int32_t letter = 0;
};
inline constexpr int32_t kTalkShapes = 3;

// Every cue the talk document's patterns make with the sample voices.
std::vector<TalkCue> TalkCues();
// The talk document's table names, in the document's order of values.
std::vector<std::u16string> TalkTableNames();

std::vector<uint8_t> SoldierTalkDocument();
// "会話.dds": 32 x 32, four 16 x 16 cells.
std::vector<uint8_t> TalkIconTexture();
// The batch "squad.bat": the open grid, the player, a squad of Vuduvis that
// joins him and a giant ant ahead.
std::string SquadBatch();

std::vector<datakit::CpkFileSpec> TalkEntries();

}  // namespace sampledata
