#pragma once
// The headquarters main menu ("ui_hq"), the hub between missions: Start,
// Equipment (one button per player with two players), Status, Option,
// System option and Return to title, with a description frame for the
// highlighted action, a title bar and a control-help bar. Start opens the
// mission select; the chosen mission, then the chosen difficulty, go into
// the game data (current value and the saved copy), and the group close
// hands the game flow code 0; a confirmed Return hands it code 1.
//
// The menu polls its cursor: a decide plays the press, and the action runs
// on the frame after the press has ended. Cancel does nothing here. Labels,
// title and control help are looked up again every frame, so a language
// change shows at once.
//
// Equipment opens the equipment menu of player 1 (or of the player its
// button names with two players) and dims the other player's status panel.
// Status, Option and System option open screens other menus provide
// through SetHqScreenOpeners; without an opener the action is traced and
// the menu stays.
//
// Main thread but for Draw (render thread), as ui::FrameBase. Owned by the
// UI core; children are held by weak handles and close with the group.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"
#include "ui/hq/HqCommon.h"

class UiHQ_Main : public UiFrame_Transparent {
public:
    static constexpr const char16_t* kFactoryName = u"ui_hq";
    // HqMenuAction: the buttons' item values.
    enum Action : uint64_t {
        kStart = 0,
        kEquipment1 = 1,
        kEquipment2 = 2,
        kStatus = 3,
        kOption = 4,
        kSystemOption = 5,
        kReturnTitle = 6,
    };
    static constexpr int32_t kActions = 7;
    // The Return button stands at this y in both layouts.
    static constexpr int32_t kReturnY = 416;

    explicit UiHQ_Main(InitParamBase& param);
    ~UiHQ_Main() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    // The mission-select callback: stores the mission (both copies) and
    // opens the difficulty screen. The user value is the menu.
    static void OnMissionSelected(const ui::Base::CommonCallbackResult& result, uint64_t user);
    // The difficulty callback: stores the difficulty (both copies), plays
    // "E110_23" and closes the headquarters with code 0.
    static void OnDifficultySelected(const ui::Base::CommonCallbackResult& result, uint64_t user);
    // The return question's answer: Yes closes the headquarters with code 1.
    static void OnReturnTitleAnswer(int32_t answer);

    const UiCursor_Model& GetCursor() const { return m_cursor; }
    uint64_t GetSelectedAction() const { return m_selected; }
    bool IsDecisionPending() const { return m_pending != 0; }
    const xgs::ui::ObjectWeak& GetDescription() const { return m_description; }
    const xgs::ui::ObjectWeak& GetMissionSelect() const { return m_missionSelect; }
    const xgs::ui::ObjectWeak& GetQuestion() const { return m_question; }

private:
    void RunAction(uint64_t action);
    void Relabel();

    UiCursor_Model m_cursor;
    UiTransition_Transform m_transition;
    xgs::ui::ObjectWeak m_description;
    xgs::ui::ObjectWeak m_header;
    xgs::ui::ObjectWeak m_footer;
    xgs::ui::ObjectWeak m_missionSelect;
    xgs::ui::ObjectWeak m_question;
    uint64_t m_selected = kStart;
    uint8_t m_pending = 0;
    int32_t m_players = 1;
};

// The description beside the menu: one text, drawn in the menus' window.
class UiHQ_MainDescription : public UiFrame_Model {
public:
    explicit UiHQ_MainDescription(InitParamBase& param);
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    void SetText(const std::u16string& text) { m_text = text; }
    const std::u16string& GetText() const { return m_text; }

private:
    std::u16string m_text;
    UiTransition_Transform m_transition;
};

namespace hq {
// The screens of Status, Option (one per player index) and System option,
// made by the menus that provide them; each answers the screen it made
// (empty when none).
struct ScreenOpeners {
    std::function<xgs::ui::ObjectWeak()> status;
    std::function<xgs::ui::ObjectWeak(int32_t player)> option;
    std::function<xgs::ui::ObjectWeak()> systemOption;
};
// Main thread; an empty record takes them back.
void SetHqScreenOpeners(ScreenOpeners openers);
// The openers set now: a menu that provides one screen keeps the others.
const ScreenOpeners& GetHqScreenOpeners();
// "ui_hq" into the UI layer's screen factories (UiStartup's install).
void ProvideHqFactories();
}  // namespace hq
