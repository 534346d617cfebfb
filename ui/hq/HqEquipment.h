#pragma once
// What the equipment screens share: the weapon-text file the package's
// "WeaponText" names (per weapon row six strings: name and description in
// languages 0, 1 and 2), the shown weapon level, the badge a weapon's flag
// word asks for, the control help of their footers, the broadcasts by which
// they steer the soldier views and status panels, and the rules of the
// weapon grid and the weapon description that are pure arithmetic.
//
// Main thread but for the description's rule count (render thread, pure).
// Weapon ids are rows of the weapon table; every read of a row or a flag word
// is checked against the table, the text table and the flag words, so a
// saved id outside them reads as an empty name and level 0.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"

namespace hq {

// The screen messages the equipment screens broadcast to the soldier views
// and status panels: a class preview {player, class}, a weapon preview
// {player, slot, weapon}, the views' visibility {command} and a panel's dim
// {dim, player}. Nothing answers them until those views exist.
enum EquipmentMessage : uint32_t {
    kMessageClassPreview = 3,
    kMessageWeaponPreview = 4,
    kMessageViewVisibility = 6,
    kMessageStatusDim = 7,
};
// Sends the message with its int words to every UI object (nothing without
// a UI system).
void Broadcast(uint32_t type, std::initializer_list<int32_t> words);

// The weapon-text file of the current package, held open while it lives.
class WeaponText {
public:
    WeaponText() = default;
    ~WeaponText() { Release(); }
    WeaponText(const WeaponText&) = delete;
    WeaponText& operator=(const WeaponText&) = delete;

    // False, traced "File not found[<path>]" when the package names no file
    // or none exists there, or "<path> TPOファイルの読み込み失敗" when it cannot
    // be read or is no parameter document.
    bool Open();
    void Release();
    bool IsOpen() const { return m_document.IsAttached(); }

    // Column 2 x language (name) or 2 x language + 1 (description) of the
    // weapon's row of "text_table"; empty for a row or column it lacks.
    std::u16string Name(int32_t weapon, int32_t language) const;
    std::u16string Description(int32_t weapon, int32_t language) const;

private:
    std::u16string Column(int32_t weapon, int32_t column) const;

    tpk::fs::FileBufferHandle m_file;
    tpk::TpoDocument m_document;
    const tpk::TpoValue* m_rows = nullptr;
};

// The game data's text language held to 0 to 2 (1 without game data).
int32_t TextLanguage();
// The level shown for a weapon row: trunc(level value x 25), 0 when negative
// and for a row outside the weapon table.
int32_t WeaponLevel(int32_t weapon);
// The weapon's flag word (bit 0 owned, bit 1 taken into a mission, bit 2 new),
// 0 outside the table and the flag words.
int32_t WeaponFlags(int32_t weapon);

// The badge of a flag word: 1 (badge B) when bit 2 is set, else 2 (no badge)
// when bit 1 is set, else 0 (badge A).
int32_t WeaponMark(int32_t flags);
enum WeaponMarkKind : int32_t { kMarkUnused = 0, kMarkNew = 1, kMarkNone = 2 };

// "Sys_Control_Description" for player 1 always and for player 0 while the
// first player plays with a pad, else "Sys_Control_KeyboardDescription".
std::u16string EquipmentFooterKey(int32_t player);

// Where the weapon grid scrolls to show the highlighted cell: 100 units of
// margin left and right of it, the whole cell up and down; across, never
// before 0 nor past the columns' end (categories x cell width - view width,
// 0 when the columns are narrower than the view).
struct ScrollTarget {
    float x = 0.0f;
    float y = 0.0f;
};
ScrollTarget GridScrollTarget(float cellX, float cellY, float cellWidth, float cellHeight, float scrollX,
                              float scrollY, float viewWidth, float viewHeight, int32_t categories, float columnWidth);

// Whether a weapon of that shown level is locked by the online limit: the
// switch on and the level 0 or more and above the limit taken unsigned (a
// limit of -1, a disabled entry, locks nothing).
bool OverLevelLimit(int32_t level, bool limitOn, int32_t limit);

// The lines of a description's first paragraph: its tags ('<' to the next
// '>') removed, the lines that end with a line feed, counted up to the first
// empty line.
int32_t FirstParagraphLines(std::u16string_view text);

}  // namespace hq
