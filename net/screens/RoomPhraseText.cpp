/*
 * RoomPhraseText unpacks a room phrase and asks the installed source for its words, falling back
 * to a fixed setting text. The built-in source creates its table lazily, at the first lookup that
 * finds it invalid.
 */
#include "net/screens/RoomPhraseText.h"

#include "net/screens/UiOnlineLobby_SettingBase.h"
#include "net/sync/ChatPhrases.h"

namespace netscreens {

namespace {
const RoomPhraseSource* g_source = nullptr;

class TablePhraseSource final : public RoomPhraseSource {
public:
    std::u16string Text(int32_t category, int32_t index) const override {
        if (category < 0 || index < 0) return {};
        if (!m_table.IsValid()) m_table.Create();
        return m_table.GetPhraseText(category, index);
    }
    void Reset() { m_table.Reset(); }

private:
    mutable net::RoomPhraseTableHandle m_table;
};

TablePhraseSource g_tableSource;
}  // namespace

void InstallRoomPhraseTable() {
    g_tableSource.Reset();
    g_source = &g_tableSource;
}

void UninstallRoomPhraseTable() {
    if (g_source == &g_tableSource) g_source = nullptr;
    g_tableSource.Reset();
}

void SetRoomPhraseSource(const RoomPhraseSource* source) { g_source = source; }
const RoomPhraseSource* GetRoomPhraseSource() { return g_source; }

std::u16string RoomPhraseText(int32_t packed) {
    if (packed != -1 && g_source) {
        // Unsigned, so the shift brings in no sign bits: 0x80010005 gives category 32769 and index
        // 5, where a signed shift would give a negative category that Text refuses.
        const auto bits = static_cast<uint32_t>(packed);
        std::u16string text = g_source->Text(static_cast<int32_t>(bits >> 16), static_cast<int32_t>(bits & 0xFFFFu));
        if (!text.empty()) return text;
    }
    return SettingText(u"Online_Phrase_None");
}

}  // namespace netscreens
