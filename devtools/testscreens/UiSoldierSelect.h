#pragma once
// The developer's soldier and equipment editor ("soldierselect"): a flat
// window of 650 x 240 pixels in the middle of the screen listing both local
// players, each with the soldier type of the game data and the weapon in
// each of the type's slots (up to four). Up and down move the cursor over
// the ten lines (player 0's type and slots, then player 1's); on a type,
// left and right step through the rows of the soldier table; decide on a
// slot opens the weapon grid (UiWeaponSelect) for that player and slot;
// cancel closes the editor. Changes go straight into the game data (the
// player's soldier entry, the equipped weapon index per entry and slot), in
// effect for the next soldier made for the player.
//
// Without the weapon text file the game data names the editor closes in
// its construction; with one it cannot read it stays open with empty lists.
// A negative equipped weapon index is shown and stored as 0. The message
// 0x5010101 (sent by the weapon grid when it closes) re-reads the equipped
// weapons at the next update.
//
// A plain UI object of the system core: it takes the input of every player
// and covers the objects below it. Update on the main thread, Draw on the
// render thread (it reads the lines the last Update laid out; the frame loop
// keeps the two apart). Units: screen pixels; its texts in the developer
// console's font.
#include <cstdint>
#include <string>
#include <vector>

#include "devtools/testscreens/ScreenPixels.h"
#include "devtools/testscreens/WeaponTextTable.h"
#include "ui/framework/Object.h"

class UiSoldierSelect final : public xgs::ui::Object {
public:
    static constexpr uint32_t kRefreshMessage = 0x5010101;
    static constexpr float kWidth = 650.0f;
    static constexpr float kHeight = 240.0f;
    static constexpr int32_t kCharWidth = 12;
    static constexpr int32_t kLineHeight = 20;
    static constexpr int32_t kPlayers = 2;
    // Per player: the type and up to four slots.
    static constexpr int32_t kColumns = 5;
    static constexpr int32_t kMaxSlots = kColumns - 1;
    static constexpr int32_t kLastCursor = kPlayers * kColumns - 1;

    struct InitParam : InitParamBase {};

    // One laid-out text: the title, the type and slot lines (the entry under
    // the cursor in magenta) and, last, the footer.
    using Line = testscreens::ScreenLine;

    explicit UiSoldierSelect(InitParamBase& param);
    ~UiSoldierSelect() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    // 0x5010101 asks for the re-read; every message is answered true.
    bool OnMessage(uint32_t type, void* message) override;

    // Whether the weapon text file loaded (the lists exist).
    bool HasLists() const { return m_texts.IsLoaded(); }
    int32_t GetCursor() const { return m_cursor; }
    int32_t GetRow() const { return m_cursor / kColumns; }
    int32_t GetColumn() const { return m_cursor % kColumns; }
    int32_t GetSlotCount(int32_t player) const { return m_players[Player(player)].slotCount; }
    int32_t GetSoldierClass(int32_t player) const { return m_players[Player(player)].soldierClass; }
    int32_t GetEquipped(int32_t player, int32_t slot) const;
    bool IsRefreshPending() const { return m_refreshPending; }
    const std::vector<std::u16string>& GetTypeNames() const { return m_typeNames; }
    // The window's top-left corner and what the last Update laid out.
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    const std::vector<Line>& GetLines() const { return m_lines; }
    const std::u16string& GetFooter() const { return m_lines.back().text; }
    // The weapon grid opened last (empty before the first).
    const xgs::ui::ObjectWeak& GetWeaponSelect() const { return m_weaponSelect; }

private:
    struct PlayerEntry {
        int32_t slotCount = 0;
        int32_t soldierClass = 0;
        int32_t equipped[kMaxSlots] = {};
        // The slots' labels: the texts of the soldier table's keys, looked
        // up when the type is read.
        std::u16string slotLabels[kMaxSlots];
    };

    static int32_t Player(int32_t player) { return player == 1 ? 1 : 0; }
    // The player's soldier entry, its slot count and slot entries.
    void ReadClass(int32_t player);
    void RefreshEquipped();
    void HandleInput(const xgs::UiInput& input);
    // The column past the row's last slot moves back onto it.
    void ClampColumn();
    void LayOut();

    testscreens::WeaponTextTable m_texts;
    std::vector<std::u16string> m_typeNames;
    PlayerEntry m_players[kPlayers];
    int32_t m_cursor = 0;
    bool m_refreshPending = false;
    bool m_hasInput = false;
    float m_x = 0.0f;
    float m_y = 0.0f;
    std::vector<Line> m_lines;
    xgs::ui::ObjectWeak m_weaponSelect;
};
