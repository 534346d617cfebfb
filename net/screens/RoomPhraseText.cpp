#include "net/screens/RoomPhraseText.h"

#include "net/screens/UiOnlineLobby_SettingBase.h"

namespace netscreens {

namespace {
const RoomPhraseSource* g_source = nullptr;
}  // namespace

void SetRoomPhraseSource(const RoomPhraseSource* source) { g_source = source; }
const RoomPhraseSource* GetRoomPhraseSource() { return g_source; }

std::u16string RoomPhraseText(int32_t packed) {
    if (packed != -1 && g_source) {
        const auto bits = static_cast<uint32_t>(packed);
        std::u16string text = g_source->Text(static_cast<int32_t>(bits >> 16), static_cast<int32_t>(bits & 0xFFFFu));
        if (!text.empty()) return text;
    }
    return SettingText(u"Online_Phrase_None");
}

}  // namespace netscreens
