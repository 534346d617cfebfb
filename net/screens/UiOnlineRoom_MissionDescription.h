#pragma once
// The two panels of the online room that say what is about to be played.
//
// UiOnlineRoom_MissionDescription, the mission panel in the middle: the
// numbered title, the weapon and armour limit lines as they bind the local
// player, the mission's description (scrolled by the room screen) and, below,
// the mission's picture and the medal table (UiHQ_MissionMedal, which starts
// in its one-row view; Y switches it and the description grows from 180 to
// 270 high in its all-classes view). Title, description and picture follow
// the room's mission number and reload only when it changes (the scroll then
// returns to the top); the limit lines are rebuilt every frame from the game
// data's current mission and difficulty.
//
// UiOnlineRoom_RoomInfo, the strip across the top: room name (or
// "Online_UGC_RoomName" while user-written text is hidden), difficulty,
// armour limit and weapon limit.
//
// Both are filled by the room screen every frame and take no input. Main
// thread but for Draw (render thread). Units: frame pixels.
#include <cstdint>
#include <string>

#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiScrollIndicator.h"
#include "ui/framework/UiTransition.h"
#include "ui/hq/UiHQ_MissionSelect.h"

namespace netscreens {

class UiOnlineRoom_MissionDescription : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window04.tpo";
    static constexpr const char16_t* kMaskFile = u"app:/Menu/Window04_imageMask.tpo";
    static constexpr float kShortArea = 180.0f;
    static constexpr float kLongArea = 270.0f;
    static constexpr float kAreaTop = 120.0f;

    explicit UiOnlineRoom_MissionDescription(InitParamBase& param);
    ~UiOnlineRoom_MissionDescription() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    void OnCloseRequest() override;

    void SetMission(int32_t mission, int32_t difficulty) {
        m_mission = mission;
        m_difficulty = difficulty;
    }
    void SetLimits(bool armourLimit, bool weaponLimit) {
        m_armourLimit = armourLimit ? 1 : 0;
        m_weaponLimit = weaponLimit ? 1 : 0;
    }
    // The limit lines from the game data now (nothing while the mission or
    // the difficulty is negative).
    void UpdateLimitTexts();
    // The medal table's view switched (with the decide sound) while it lives.
    void ToggleMedalPanel();
    // "%d" of the value in place of every tag in the text.
    static std::u16string ReplaceNumber(const std::u16string& text, const char16_t* tag, int32_t value);

    float GetScroll() const { return m_scroll; }
    void SetScroll(float scroll) { m_scroll = scroll; }
    float GetScrollMax() const { return m_scrollMax; }
    // The description area's height for the medal view mode.
    float GetAreaHeight() const { return m_medalMode == 0 ? kShortArea : kLongArea; }
    int32_t GetShownMission() const { return m_shown; }
    int32_t GetMedalMode() const { return m_medalMode; }
    const std::u16string& GetTitle() const { return m_title; }
    const std::u16string& GetDescription() const { return m_description; }
    const std::u16string& GetWeaponLine() const { return m_weaponLine; }
    const std::u16string& GetArmourLine() const { return m_armourLine; }
    const xgs::ui::ObjectWeak& GetMedalPanel() const { return m_medals; }
    const hq::MissionImage& GetImage() const { return m_image; }
    // The scroll limit for a description of the given height.
    void MeasureDescription(float textHeight);

private:
    UiTransition_Transform m_transition;
    int32_t m_mission = -1;
    int32_t m_difficulty = -1;
    int32_t m_armourLimit = 0;
    int32_t m_weaponLimit = 0;
    int32_t m_shown = -1;
    int32_t m_medalMode = 1;
    std::u16string m_description;
    std::u16string m_title;
    std::u16string m_weaponLine;
    std::u16string m_armourLine;
    hq::MissionImage m_image;
    UiCursor_File m_maskFile;
    UiCursor_ModelSlot m_mask;
    xgs::ui::ObjectWeak m_medals;
    float m_scroll = 0.0f;
    float m_scrollMax = 0.0f;
    UiScrollIndicator m_indicator;
};

class UiOnlineRoom_RoomInfo : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window04.tpo";

    explicit UiOnlineRoom_RoomInfo(InitParamBase& param);
    ~UiOnlineRoom_RoomInfo() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    void SetRoomName(const std::u16string& name) { m_roomName = name; }
    // "LevelSelect_Easy" to "LevelSelect_Inferno" for 0 to 4; empty outside.
    void SetDifficulty(int32_t difficulty);
    void SetArmorLimit(bool on);
    void SetWeaponLimit(bool on);

    // What the room name cell shows (the hidden-text key's text while
    // user-written text is off).
    std::u16string ShownRoomName() const;
    const std::u16string& GetDifficultyText() const { return m_difficulty; }
    const std::u16string& GetArmourLine() const { return m_armourLine; }
    const std::u16string& GetWeaponLine() const { return m_weaponLine; }

private:
    UiTransition_Transform m_transition;
    std::u16string m_roomName;
    std::u16string m_difficulty;
    std::u16string m_armourLine;
    std::u16string m_weaponLine;
};

}  // namespace netscreens
