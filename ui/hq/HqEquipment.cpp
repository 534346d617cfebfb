/*
 * Supplies the equipment screens with weapon names, descriptions, levels and badges, and with the
 * arithmetic for scrolling and level limits. WeaponText has to be opened before its strings can be
 * read; until then, and after Release, each lookup gives an empty string. The free functions fetch
 * the game data afresh at each call and fall back to a fixed value without it.
 */
#include "ui/hq/HqEquipment.h"

#include <algorithm>
#include <vector>

#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/InputSettings.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/screens/UiMissionResult_Main.h"

namespace hq {

void Broadcast(uint32_t type, std::initializer_list<int32_t> words) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return;
    std::vector<int32_t> payload(words);
    // Only the type and a pointer go out, not the number of words, so a receiver has to know the
    // layout from the type. The words live until this function returns.
    system->SendMessage(type, payload.data());
}

bool WeaponText::Open() {
    // Releasing first lets Open be called again, for another package say, without rows of the old
    // document staying behind.
    Release();
    const GameDataMgr* data = GameDataMgr::GetInstance();
    const char16_t* path = data ? data->GetTable().package.document.GetString(u"WeaponText") : nullptr;
    // A file the cache cannot open counts as missing; one it reads but that
    // is no parameter document as unreadable.
    if (!path || !*path || !m_file.Open(tpk::fs::PathKey(path))) {
        tpk::DebugPrint(u"File not found[%ls]\n", path ? path : u"");
        Release();
        return false;
    }
    if (!m_file.Data() || !m_document.Attach(m_file.Data(), static_cast<size_t>(m_file.Size()))) {
        tpk::DebugPrint(u"%ls TPOファイルの読み込み失敗\n", path);
        Release();
        return false;
    }
    m_rows = m_document.FindValue(u"text_table");
    return true;
}

void WeaponText::Release() {
    // The order runs from user to owner: m_rows points into the document, and the document is
    // attached to the file's bytes.
    m_rows = nullptr;
    m_document.Detach();
    m_file.Release();
}

std::u16string WeaponText::Column(int32_t weapon, int32_t column) const {
    if (!m_rows || weapon < 0) return {};
    const char16_t* text = TpoText(m_rows->GetElement(weapon), column);
    return text ? text : u"";
}

std::u16string WeaponText::Name(int32_t weapon, int32_t language) const {
    // Names sit in the even columns and descriptions in the odd ones: language 2 reads column 4
    // here and column 5 in Description.
    return Column(weapon, 2 * std::clamp(language, 0, 2));
}

std::u16string WeaponText::Description(int32_t weapon, int32_t language) const {
    return Column(weapon, 2 * std::clamp(language, 0, 2) + 1);
}

int32_t TextLanguage() {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    return data ? std::clamp(data->GetTextLanguage(), 0, 2) : 1;
}

int32_t WeaponLevel(int32_t weapon) {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    const tpk::TpoValue* row = data ? data->GetTable().GetWeapon(weapon) : nullptr;
    return row ? UiMissionResult_Main::ShownLevel(TpoNumber(row, 4)) : 0;
}

int32_t WeaponFlags(int32_t weapon) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data || weapon < 0 || weapon >= EquipmentBlock::kWeapons || weapon >= data->GetTable().GetWeaponCount())
        return 0;
    return data->EquipmentRecord().weaponFlags[weapon];
}

int32_t WeaponMark(int32_t flags) {
    // Bit 2 is tested before bit 1, so a word of 6 gives kMarkNew; a word of 1 has neither bit and
    // gives kMarkUnused.
    if (flags & 0x4) return kMarkNew;
    if (flags & 0x2) return kMarkNone;
    return kMarkUnused;
}

std::u16string EquipmentFooterKey(int32_t player) {
    return player != 0 || xgs::controller::UsePadScheme ? u"Sys_Control_Description"
                                                        : u"Sys_Control_KeyboardDescription";
}

ScrollTarget GridScrollTarget(float cellX, float cellY, float cellWidth, float cellHeight, float scrollX,
                              float scrollY, float viewWidth, float viewHeight, int32_t categories, float columnWidth) {
    constexpr float kMargin = 100.0f;
    ScrollTarget target{scrollX, scrollY};
    if (cellX - kMargin < target.x) target.x = cellX - kMargin;
    // This test runs after the left one and so wins when the view is too narrow for both margins.
    // A cell at 500, 200 wide, in a view of 600 scrolled to 0 moves the target to 500 + 200 + 100
    // - 600 = 200.
    if (cellX + cellWidth + kMargin > target.x + viewWidth) target.x = cellX + cellWidth + kMargin - viewWidth;
    // Columns narrower than the view do not scroll at all.
    const float end = std::max(0.0f, static_cast<float>(categories) * columnWidth - viewWidth);
    target.x = std::clamp(target.x, 0.0f, end);
    if (cellY < target.y) target.y = cellY;
    if (cellY + cellHeight > target.y + viewHeight) target.y = cellY + cellHeight - viewHeight;
    return target;
}

bool OverLevelLimit(int32_t level, bool limitOn, int32_t limit) {
    // The sign of the level is tested first because a negative level turned unsigned would exceed
    // nearly every limit.
    return limitOn && level >= 0 && static_cast<uint32_t>(level) > static_cast<uint32_t>(limit);
}

int32_t FirstParagraphLines(std::u16string_view text) {
    std::u16string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == u'<') {
            i += ui::ParseTextTag(text.substr(i), nullptr);
            continue;
        }
        plain += text[i++];
    }
    int32_t lines = 0;
    size_t start = 0;
    // Text after the last line feed is not counted: "ab" gives 0, while "ab", "cd" and an empty
    // line, each ended by a feed, give 2.
    for (size_t feed = plain.find(u'\n'); feed != std::u16string::npos; feed = plain.find(u'\n', start)) {
        if (feed == start) break;
        ++lines;
        start = feed + 1;
    }
    return lines;
}

}  // namespace hq
