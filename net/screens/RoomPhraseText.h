#pragma once
// The texts of the rooms' fixed phrases as the room screens show them. A
// phrase travels as one 32-bit value, category in the upper 16 bits and
// index in the lower 16 (both unsigned), all bits set for none.
//
// The screens ask a RoomPhraseSource: the online layer installs one over the
// room phrase table while it lives (InstallRoomPhraseTable); without one (or
// when it has no text for the pair) a phrase reads as "Online_Phrase_None",
// so a room never shows a wrong phrase. Main thread.
#include <cstdint>
#include <string>

namespace netscreens {

class RoomPhraseSource {
public:
    virtual ~RoomPhraseSource() = default;
    // The phrase's text, empty when the table has none.
    virtual std::u16string Text(int32_t category, int32_t index) const = 0;
};

// The source the screens ask (null: none); not owned.
void SetRoomPhraseSource(const RoomPhraseSource* source);
const RoomPhraseSource* GetRoomPhraseSource();
// Makes the room phrase table the source (read from its file at the first
// phrase asked, when the archives are in); Uninstall takes it back.
void InstallRoomPhraseTable();
void UninstallRoomPhraseTable();

// The text of a packed phrase: -1 and phrases without a text give the text
// of "Online_Phrase_None".
std::u16string RoomPhraseText(int32_t packed);

}  // namespace netscreens
