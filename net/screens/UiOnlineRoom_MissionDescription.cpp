/*
 * Draws the room's mission panel and its information strip from values that setters and the game
 * data leave in members. The panel's Update loads title, description and picture when the mission
 * number changes and rebuilds the limit lines on every pass; Draw then lays them out and measures
 * the description, which sets the scroll limit. The medal table's mode, copied in Update, decides
 * the height used for measuring, clipping and the scroll indicator. The strip is simpler: its
 * setters turn settings into text and its Draw fits four cells between the window's corners.
 */
#include "net/screens/UiOnlineRoom_MissionDescription.h"

#include <algorithm>
#include <cmath>

#include "base/text/Format.h"
#include "base/text/StringUtil.h"
#include "framework/input/InputSettings.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "graphics/render/Context.h"
#include "net/screens/UiOnlineLobby_SettingBase.h"
#include "net/sync/ChatNotices.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkGameServices.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiClip.h"
#include "ui/framework/UiResource.h"
#include "ui/hq/HqCommon.h"
#include "ui/hq/UiHQ_MissionMedal.h"
#include "ui/screens/UiNotice.h"

namespace netscreens {

namespace {

constexpr float kRoomLineGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
// The node order is also the order of the corner points that Draw passes to the mask: left top,
// right top, left bottom, right bottom. Change both together.
constexpr const char16_t* const kMaskCorners[4] = {u"LT", u"RT", u"LB", u"RB"};
// Indexed by the difficulty number, so the bound of 5 in SetDifficulty has to match the size of
// this table.
constexpr const char16_t* kRoomDifficultyKeys[5] = {u"LevelSelect_Easy", u"LevelSelect_Normal", u"LevelSelect_Hard",
                                                u"LevelSelect_Hardest", u"LevelSelect_Inferno"};

// Two points make one segment of a line list. With z at 0 and the identity matrix the coordinates
// pass through as given, so callers work in frame pixels.
void DrawLine(xgl::gs::Context& context, float x0, float y0, float x1, float y1) {
    const float points[2][3] = {{x0, y0, 0.0f}, {x1, y1, 0.0f}};
    xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, kRoomLineGreen,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::LineList), points, 2);
}

// Font and parameter block must carry the same scale, hence both are set. The scale stays on the
// font afterwards; each Draw here puts it back to 1 once its text is done. Call it between the
// font's BeginDraw and EndDraw.
void DrawText(ui::TextDrawParam& text, xgl::Font& font, float scale, const ui::TextRect& box,
              const std::u16string& value, int32_t flags = 0) {
    font.SetScale(scale, scale);
    text.scale = scale;
    ui::DrawTextAligned(text, box, value.c_str(), flags);
}

}  // namespace

// ---- the mission panel ----

UiOnlineRoom_MissionDescription::UiOnlineRoom_MissionDescription(InitParamBase& param)
    : UiFrame_Model(param, kWindowFile, hq::kWindowBorder) {
    // The rect is centred on the frame's origin: -240 and -216 are half of 480 and 432. The medal
    // table below repeats this rect and position, so a change here has to be made there too.
    hq::PlaceFrame(*this, -240, -216, 480, 432, 0.0f, -50.0f, -22.0f);
    hq::AttachSlide(*this, m_transition, 400.0f, 0.0f, 0);
    if (m_maskFile.Open(kMaskFile, "UiOnlineRoom_MissionDescription"))
        m_mask.Load(m_maskFile.Document(), kMaskCorners, 4);
    m_image.Open("UiOnlineRoom_MissionDescription");
    // Starting from the game data lets UpdateLimitTexts pass its check for negative numbers
    // without waiting for the first SetMission.
    const net::NetworkGameServices& game = net::Network::GetGameServices();
    m_mission = game.GetMission();
    m_difficulty = game.GetDifficulty();
    if (xgs::ui::System* system = xgs::ui::System::GetInstance()) {
        UiHQ_MissionMedal::InitParam medal;
        const float rect[4] = {-240.0f, -216.0f, 480.0f, 432.0f};
        const float position[4] = {-50.0f, -22.0f, hq::kDepth, 1.0f};
        // The table's area ends at the panel's bottom right corner: 180 + 300 = 480 and 304 + 128
        // = 432.
        const float placement[4] = {180.0f, 304.0f, 300.0f, 128.0f};
        std::copy(std::begin(rect), std::end(rect), medal.rect);
        std::copy(std::begin(position), std::end(position), medal.position);
        std::copy(std::begin(placement), std::end(placement), medal.placement);
        m_medals = system->Create<UiHQ_MissionMedal>(medal);
        // Mode 1 agrees with the initial value of m_medalMode, so the description area has its
        // long height from the start.
        if (auto medals = xgs::ui::LockAs<UiHQ_MissionMedal>(m_medals)) medals->SetMode(1);
    }
}

UiOnlineRoom_MissionDescription::~UiOnlineRoom_MissionDescription() = default;

// The medal table is a window of its own, held here by a weak handle, so the panel has to close it
// explicitly.
void UiOnlineRoom_MissionDescription::OnCloseRequest() { ui::CloseAndRelease(m_medals); }

std::u16string UiOnlineRoom_MissionDescription::ReplaceNumber(const std::u16string& text, const char16_t* tag,
                                                              int32_t value) {
    return tpk::ReplaceAll(text, tag, tpk::FormatWideString(u"%d", value));
}

void UiOnlineRoom_MissionDescription::UpdateLimitTexts() {
    // Returning here keeps the lines from the last call; they are not emptied.
    if (m_mission < 0 || m_difficulty < 0) return;
    const net::NetworkGameServices& game = net::Network::GetGameServices();
    const int32_t weaponCap = game.GetWeaponCap();
    const int32_t armourCap = game.GetArmourCap();
    // A limit is announced only when the cap is not negative and the room's switch is on: a cap of
    // 25 with m_weaponLimit 0 still gives the no-limit text.
    m_weaponLine = SettingText(weaponCap < 0 || m_weaponLimit == 0 ? u"Room_Weapon_Level_NoLimit"
                                                                   : u"Room_Weapon_Level_Limit");
    // This runs on the no-limit text too, where it changes nothing unless that text carries the
    // tag.
    m_weaponLine = ReplaceNumber(m_weaponLine, u"%WEAPON_LEVEL%", weaponCap);
    m_armourLine = SettingText(armourCap < 0 || m_armourLimit == 0 ? u"Room_Armor_Level_NoLimit"
                                                                   : u"Room_Armor_Level_Limit");
    if (armourCap >= 0) {
        // A class not chosen yet (-1) is treated as class 0, so the rule and the class name below
        // always get an index of at least 0.
        const int32_t soldierClass = std::max(0, game.GetSoldierClass(0));
        float base = 0.0f, perArmour = 0.0f;
        // A failed lookup may have left something in the outputs, so both are cleared and the line
        // then shows 0.
        if (!game.GetArmourRule(soldierClass, &base, &perArmour)) base = perArmour = 0.0f;
        // The cap counts armour items, and the class's rule turns it into points: a cap of 10 with
        // 5 per item and a base of 200 shows 250. Fractions are cut off.
        const int32_t armour = static_cast<int32_t>(static_cast<float>(armourCap) * perArmour + base);
        m_armourLine = ReplaceNumber(m_armourLine, u"%ARMOR_LEVEL%", armour);
        m_armourLine = tpk::ReplaceAll(m_armourLine, u"%SOLDIERTYPE%", net::ChatNoticeLinks().SoldierTypeName(soldierClass));
    }
}

// Only the table's own mode changes here. The panel picks it up in its next Update, and the
// description area changes height then.
void UiOnlineRoom_MissionDescription::ToggleMedalPanel() {
    auto medals = xgs::ui::LockAs<UiHQ_MissionMedal>(m_medals);
    if (!medals) return;
    ui::PlayMenuSe(ui::kCursorDecideSe);
    medals->SetMode(medals->GetMode() == 0 ? 1 : 0);
}

// The 15 is spare room under the last line. A text 300 high in the 180 area gives 300 + 15 - 180 =
// 135; one 100 high gives a negative value, raised to 0. SetScroll does not check its value, so
// the clamp here is what keeps the scroll in range, also when the area grows and the limit
// shrinks.
void UiOnlineRoom_MissionDescription::MeasureDescription(float textHeight) {
    m_scrollMax = std::max(0.0f, textHeight + 15.0f - GetAreaHeight());
    m_scroll = std::clamp(m_scroll, 0.0f, m_scrollMax);
}

void UiOnlineRoom_MissionDescription::Update(const UpdateParam& param) {
    UpdateTransition(param);
    auto medals = xgs::ui::LockAs<UiHQ_MissionMedal>(m_medals);
    // The copy spares GetAreaHeight a lock on the table. A table that is gone counts as mode 0,
    // the short area.
    m_medalMode = medals ? medals->GetMode() : 0;
    UpdateLimitTexts();
    // m_shown starts at -1, so the first valid mission is loaded; a negative number leaves the
    // last texts and picture in place.
    if (m_mission >= 0 && m_mission != m_shown) {
        if (medals) medals->SetMission(m_mission);
        m_shown = m_mission;
        m_title = FormatMissionTitle(m_mission);
        m_description = hq::MissionDescriptionText(m_mission);
        // The scroll starts over with the new text, whether or not it has a
        // picture.
        m_image.Load(m_mission);
        m_scroll = 0.0f;
    }
}

void UiOnlineRoom_MissionDescription::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    const float width = static_cast<float>(GetRect()->width), height = static_cast<float>(GetRect()->height);
    if (m_image.HasImage()) {
        m_image.Draw(context, width, height);
        // The picture spans the full width and its top is counted up from the bottom edge: at
        // width 480, height 432 and aspect 0.5 it is 240 high and top is 192. The mask corners sit
        // one pixel inside.
        const float top = height - width * m_image.GetAspect();
        const float corners[4][2] = {{1.0f, top + 1.0f}, {width - 1.0f, top + 1.0f}, {1.0f, height - 1.0f},
                                     {width - 1.0f, height - 1.0f}};
        m_mask.Draw(context, corners, 4, 10.0f);
    }
    DrawLine(context, 0.0f, 60.0f, width, 60.0f);
    // This line lies at kAreaTop, where the description area begins.
    DrawLine(context, 0.0f, 120.0f, width, 120.0f);
    xgl::Font* font = UiResource::CurrentFont();
    // Without a font the picture and lines still show, but the scroll limit is not measured. The
    // frame was begun, so it must be ended on this path as well.
    if (!font) {
        EndFrameDraw(context);
        return;
    }
    ui::TextDrawParam text;
    text.context = &context;
    text.font = font;
    font->BeginDraw(context, GetViewMatrix(), GetProjection());
    DrawText(text, *font, 1.0f, ui::TextRect{20.0f, 15.0f, width - 40.0f, 40.0f}, m_title, ui::kTextShrinkX);
    DrawText(text, *font, 0.7f, ui::TextRect{20.0f, 68.0f, width - 40.0f, 24.0f}, m_weaponLine, ui::kTextShrinkX);
    DrawText(text, *font, 0.7f, ui::TextRect{20.0f, 92.0f, width - 40.0f, 24.0f}, m_armourLine, ui::kTextShrinkX);
    font->EndDraw(context);
    const float area = GetAreaHeight();
    font->SetScale(0.7f, 0.7f);
    text.scale = 0.7f;
    text.lineSpacing = 3.0f;
    ui::TextRect box{30.0f, kAreaTop + 10.0f, width - 50.0f, area};
    // Measured at the scale and line spacing set above and before the box is moved, because this
    // call also clamps m_scroll, which the next line subtracts.
    MeasureDescription(ui::MeasureTaggedText(text, box, m_description.c_str(), true).y);
    box.y -= m_scroll;
    ui::SetClipRect(context, {-20.0f, kAreaTop + 2.0f, width + 20.0f, area});
    font->BeginDraw(context, GetViewMatrix(), GetProjection());
    ui::DrawTaggedText(text, box, m_description.c_str(), true);
    font->EndDraw(context);
    font->SetScale(1.0f, 1.0f);
    UiScrollIndicator::LayoutParam layout;
    layout.top = kAreaTop;
    layout.contentLength = m_scrollMax + area;
    // The distance from the frame's bottom up to the area's bottom, negative while the area is
    // shorter: 120 + 180 - 432 = -132 in the short view, -42 in the long one.
    layout.bottomAdjust = kAreaTop + area - height;
    const bool pad = xgs::controller::UsePadScheme;
    layout.topLabel = pad ? 0 : 6;
    layout.bottomLabel = pad ? 1 : 7;
    m_indicator.Layout(this, layout);
    m_indicator.SetThumbPos(static_cast<int32_t>(m_scroll * m_indicator.GetRatio() * m_indicator.GetTrackScale()));
    m_indicator.Draw(context);
    ui::EndFrameClip(context, GetSpaceMode());
    EndFrameDraw(context);
}

// ---- the room information strip ----

UiOnlineRoom_RoomInfo::UiOnlineRoom_RoomInfo(InitParamBase& param) : UiFrame_Model(param, kWindowFile, hq::kWindowBorder) {
    hq::PlaceFrame(*this, -440, -22, 880, 44, 0.0f, -250.0f, -280.0f);
    hq::AttachSlide(*this, m_transition, 0.0f, -200.0f, 0);
}

UiOnlineRoom_RoomInfo::~UiOnlineRoom_RoomInfo() = default;

void UiOnlineRoom_RoomInfo::SetDifficulty(int32_t difficulty) {
    // A host may publish any number: the five names cover 0 to 4 only.
    m_difficulty = difficulty >= 0 && difficulty < 5 ? SettingText(kRoomDifficultyKeys[difficulty]) : std::u16string();
}

// Caption and state go into one string, joined by a full-width space, because Draw gives the limit
// cells no caption of their own.
void UiOnlineRoom_RoomInfo::SetArmorLimit(bool on) {
    m_armourLine = SettingText(u"RoomSetting_HelthCap") + u"\u3000" +
                   SettingText(on ? u"Online_Armor_Limit_On" : u"Online_Armor_Limit_Off");
}

void UiOnlineRoom_RoomInfo::SetWeaponLimit(bool on) {
    m_weaponLine = SettingText(u"RoomSetting_WeaponCap") + u"\u3000" +
                   SettingText(on ? u"Online_Weapon_Limit_On" : u"Online_Weapon_Limit_Off");
}

// m_roomName keeps the real name while it is hidden, so the name comes back as soon as the
// restriction ends.
std::u16string UiOnlineRoom_RoomInfo::ShownRoomName() const {
    return net::IsUgcDisabled() ? SettingText(u"Online_UGC_RoomName") : m_roomName;
}

void UiOnlineRoom_RoomInfo::Update(const UpdateParam& param) { UpdateTransition(param); }

void UiOnlineRoom_RoomInfo::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    struct Cell {
        float x, width;
        const char16_t* caption;
        const std::u16string* value;
    };
    // The first cell points at this local copy, which therefore has to live until the cells are
    // drawn.
    const std::u16string name = ShownRoomName();
    // Each cell starts where the one before it ends, and the last ends at 680 + 200 = 880, the
    // frame's width. The separator positions below repeat the starts 330, 480 and 680.
    const Cell cells[4] = {{0.0f, 330.0f, u"Room_RoomName", &name},
                           {330.0f, 150.0f, u"Room_DifficultyName", &m_difficulty},
                           {480.0f, 200.0f, nullptr, &m_armourLine},
                           {680.0f, 200.0f, nullptr, &m_weaponLine}};
    const float height = static_cast<float>(GetRect()->height);
    const float width = static_cast<float>(GetRect()->width);
    // The window's corner pieces: a caption at the cell's own left edge sat
    // on the top-left one, the last value ran into the right one.
    const float corner = GetCornerScale();
    for (float x : {330.0f, 480.0f, 680.0f}) DrawLine(context, x, 0.0f, x, height);
    if (xgl::Font* font = UiResource::CurrentFont()) {
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        for (const Cell& cell : cells) {
            // With a corner of 16 the first caption moves from 2 to 18, while the second stays at
            // 332.
            const float left = std::max(cell.x + 2.0f, corner + 2.0f);
            if (cell.caption)
                DrawText(text, *font, 0.5f, ui::TextRect{left, 3.0f, cell.x + cell.width - 2.0f - left, 16.0f},
                         SettingText(cell.caption), ui::kTextShrinkX);
            // Only a cell near the right edge is cut: with a corner of 16 the last value ends at
            // 880 - 32 = 848, not at 868.
            const float right = std::min(cell.x + cell.width - 12.0f, width - 2.0f * corner);
            DrawText(text, *font, 0.7f, ui::TextRect{cell.x + 12.0f, 19.0f, right - cell.x - 12.0f, 24.0f}, *cell.value,
                     ui::kTextShrinkX);
        }
        font->EndDraw(context);
        font->SetScale(1.0f, 1.0f);
    }
    EndFrameDraw(context);
}

}  // namespace netscreens
