/*
 * Shows the mission list with its description, medal table, header and footer, and reports the
 * chosen mission to the opener. BuildMissionStates turns the clear table into one state per row;
 * the constructor makes the buttons from these and opens the helper screens. Update reads input,
 * passes a changed highlight on through Highlighted and eases the list after it, and
 * OnCloseRequest closes the helpers. The description screen takes its picture from MissionImage,
 * and its Draw measures the text to set the limit that Scroll obeys on later updates.
 */
#include "ui/hq/UiHQ_MissionSelect.h"

#include <algorithm>
#include <cmath>

#include "audio_media/sound/SoundController.h"
#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/device/Device.h"
#include "graphics/font/Font.h"
#include "graphics/model/ModelResource.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiClip.h"
#include "ui/framework/UiResource.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/hq/UiHQ_MissionMedal.h"

namespace hq {

// Gives one state per mission from the first up to the last one reached, and at least up to the
// current one, so the result is not empty even without a table. A negative missionCount means no
// table. With missions 0, 1 and 3 cleared out of 60 and mission 0 current, the states are
// kPlayable, kPlayable, kNotCleared, kPlayable.
std::vector<int32_t> BuildMissionStates(const uint8_t (&clears)[10][512], int32_t soldierClasses,
                                        int32_t missionCount, int32_t currentMission) {
    constexpr int32_t kRows = 10, kMissions = 512;
    const bool hasTable = missionCount >= 0;
    const int32_t count = hasTable ? std::min(missionCount, kMissions) : 0;
    const int32_t classes = std::clamp(soldierClasses, 0, kRows);
    int32_t reached = 0;
    // Finds the highest mission with a mark, looking at all ten rows and the whole byte. The clear
    // test further down is narrower: it takes only the given classes and the five low bits, so a
    // mission can count as reached without being cleared.
    for (int32_t j = kMissions - 1; j >= 0 && reached == 0; --j)
        for (int32_t r = 0; r < kRows; ++r)
            if (clears[r][j] != 0) {
                reached = j + 1;
                break;
            }
    reached = hasTable ? std::min(reached, count) : 0;

    std::vector<int32_t> states(static_cast<size_t>(reached), kLocked);
    int32_t cleared = 0;
    for (int32_t k = 0; k < reached; ++k) {
        bool clear = false;
        for (int32_t r = 0; r < classes && !clear; ++r) clear = (clears[r][k] & 0x1F) != 0;
        if (clear) {
            states[k] = kPlayable;
            ++cleared;
        } else if (k == 0) {
            states[k] = kNotCleared;
        } else {
            // Relies on the states being filled in order. An uncleared mission opens only when the
            // one before it is cleared, so clears at 0 and 4 alone leave 1 open and 2 and 3
            // locked.
            states[k] = states[k - 1] == kPlayable ? kNotCleared : kLocked;
        }
    }
    // The next mission after a run of cleared ones shows unmarked.
    if (cleared == reached && count > reached) states.push_back(kPlayable);
    const int32_t current = std::clamp(currentMission, 0, std::max(0, count - 1));
    // Fills the list up to the current mission so that the constructor can select it. With nothing
    // cleared, 60 missions and mission 3 current, the step above adds mission 0 and this loop the
    // rest: kPlayable, kLocked, kLocked, kNotCleared.
    while (static_cast<int32_t>(states.size()) <= current)
        states.push_back(static_cast<int32_t>(states.size()) == current ? kNotCleared : kLocked);
    return states;
}

}  // namespace hq

namespace {

constexpr float kScrollStep = 3.0f;

std::u16string NumberedTitle(int32_t mission, int32_t state) {
    std::u16string label;
    for (char c : std::to_string(mission + 1)) label += static_cast<char16_t>(c);
    label += u".";
    if (state == hq::kLocked) return label + u"???";
    const GameDataMgr* data = GameDataMgr::GetInstance();
    const char16_t* title = data ? data->GetTable().GetMissionText(mission, data->GetTextLanguage()) : nullptr;
    return label + (title ? title : u"");
}

bool Pressed(const xgs::UiInput::DeviceSet& set, const char16_t* name) {
    const xgs::controller::InputBinding* binding = xgs::UiInput::FindBinding(set, name);
    return binding && binding->pressed;
}

bool Held(const xgs::UiInput::DeviceSet& set, const char16_t* name) {
    const xgs::controller::InputBinding* binding = xgs::UiInput::FindBinding(set, name);
    return binding && binding->held;
}

float Value(const xgs::UiInput::DeviceSet& set, const char16_t* name) {
    const xgs::controller::InputBinding* binding = xgs::UiInput::FindBinding(set, name);
    return binding ? binding->value : 0.0f;
}

}  // namespace

UiHQ_MissionSelect::UiHQ_MissionSelect(InitParamBase& param) : UiFrame_Transparent(param) {
    if (auto* own = dynamic_cast<InitParam*>(&param)) {
        m_param.mode = own->mode;
        m_param.callback = own->callback;
        m_param.user = own->user;
    }
    hq::PlaceFrame(*this, -185, 0, 370, 600, 0.5f, -400.0f, -270.0f);
    hq::TakeMenuInput(*this, true);
    hq::AttachSlide(*this, m_transition, -400.0f, 0.0f, 0);

    const GameDataMgr* data = GameDataMgr::GetInstance();
    static const uint8_t kNoClears[10][512] = {};
    const GameDataTable* table = data ? &data->GetTable() : nullptr;
    // The cast lets Progress() be called through the const pointer; the clears are only read here.
    // Without game data the zero table and a count of -1 still give one row.
    m_states = hq::BuildMissionStates(data ? const_cast<GameDataMgr*>(data)->Progress().clears : kNoClears,
                                      table ? table->GetSoldierCount() : 0,
                                      table && table->missionTable ? table->GetMissionCount() : -1,
                                      data ? data->GetMissionIndex() : 0);
    m_reached = static_cast<int32_t>(m_states.size());

    UiCursor_Model::Param settings;
    settings.scrollList = 1;
    settings.clip = 0;
    settings.slide = 1;
    settings.mustClearIcon = 1;
    settings.labelOffsetX = 25;
    settings.labelOffsetY = 17;
    settings.labelScaleX = settings.labelScaleY = 0.8f;
    settings.letterSpacing = 3.0f;
    settings.edgeWidth = 3.0f;
    settings.iconOffsetX = 15.0f;
    settings.wrapMode = 1;
    settings.decided = &OnDecided;
    settings.refused = &OnRefused;
    settings.context = this;
    m_cursor.Initialize(this, UiCursor_Model::kDefaultFile, hq::kButtonModelScale, settings);
    for (size_t k = 0; k < m_states.size(); ++k) {
        const int32_t state = m_states[k];
        ui::CursorBase::ItemDesc item;
        item.rect = {15, static_cast<int32_t>(kRowHeight) * static_cast<int32_t>(k), 295, 64};
        item.value = k;
        // Locked rows are listed too, with the first flag false; choosing one leads to OnRefused
        // instead of OnDecided.
        m_cursor.AddButton(item, NumberedTitle(static_cast<int32_t>(k), state).c_str(), state != hq::kLocked,
                           state != hq::kPlayable);
    }

    const int32_t last = static_cast<int32_t>(m_states.size()) - 1;
    // The rows already reach the current mission, so the clamp matters only for an index outside
    // the table: 70 with 60 missions selects the last row, 59.
    const int32_t current = std::clamp(data ? data->GetMissionIndex() : 0, 0, std::max(0, last));
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (system) {
        UiHQ_MissionDescription::InitParam description;
        description.mission = current;
        description.open = m_states.empty() || m_states[current] != hq::kLocked;
        m_description = system->Create<UiHQ_MissionDescription>(description);
    }
    m_header = hq::OpenHeader(hq::Text(u"MissionSelectTitleBar"), 344.0f);
    // Mode 2 only shows the missions: Update accepts no decide in it, so the footer carries a
    // different help text.
    if (m_param.mode == 2)
        m_footer = hq::OpenFooter(hq::Text(hq::ControlHelpKey(u"Description_MissionView")), 535.0f, 0.55f, 670.0f,
                                  30.0f);
    else
        m_footer =
            hq::OpenFooter(hq::Text(hq::ControlHelpKey(u"Description_Mission")), 535.0f, 0.55f, 545.0f, 30.0f);
    if (system) {
        UiHQ_MissionMedal::InitParam medal;
        const float rect[4] = {-270.0f, 0.0f, 540.0f, 530.0f};
        // The same x and y as the description screen is placed at. The table's rows start at 402,
        // and four of them end at 402 + 128 = 530, the frame's height.
        const float position[4] = {37.0f, -240.0f, hq::kDepth, 1.0f};
        const float placement[4] = {240.0f, 402.0f, 300.0f, 128.0f};
        std::copy(std::begin(rect), std::end(rect), medal.rect);
        std::copy(std::begin(position), std::end(position), medal.position);
        std::copy(std::begin(placement), std::end(placement), medal.placement);
        medal.openDelay = 4;
        m_medals = system->Create<UiHQ_MissionMedal>(medal);
        // The medal screen starts from the unclamped mission index, so it is given the clamped
        // one.
        if (auto medals = xgs::ui::LockAs<UiHQ_MissionMedal>(m_medals)) medals->SetMission(current);
    }
    if (!m_states.empty()) m_cursor.SetSelection(0, current);
    m_scroll = m_scrollTarget = 0.0f;
    if (audio::SoundController* sound = audio::SoundController::GetInstance()) sound->PlaySingleVoice("E110_22");
}

UiHQ_MissionSelect::~UiHQ_MissionSelect() = default;

// The description and medal screens are held by handles, so each is locked and tested before use.
// An index outside the list counts as not open.
void UiHQ_MissionSelect::Highlighted(int32_t mission) {
    const bool open = mission >= 0 && mission < static_cast<int32_t>(m_states.size()) &&
                      m_states[static_cast<size_t>(mission)] != hq::kLocked;
    if (auto description = xgs::ui::LockAs<UiHQ_MissionDescription>(m_description))
        description->SetMission(mission, open);
    if (auto medals = xgs::ui::LockAs<UiHQ_MissionMedal>(m_medals)) medals->SetMission(mission);
}

void UiHQ_MissionSelect::Update(const UpdateParam& param) {
    UpdateTransition(param);
    if (hq::ReadsInput(*this, param) && !m_cursor.IsDeciding()) {
        const xgs::UiInput& input = *param.activeInput;
        const xgs::UiInput::DeviceSet& set = hq::MenuSet(*this, input);
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        const uint32_t released = set.words[xgs::UiInput::kReleased];
        // A held direction stops at the end; a fresh press wraps.
        const int32_t wrap = ((released & xgs::kUiUp) ? ui::CursorBase::kDirPrevious : 0) |
                             ((released & xgs::kUiDown) ? ui::CursorBase::kDirNext : 0);
        int32_t dirs = 0;
        if (repeat & xgs::kUiUp) dirs |= ui::CursorBase::kDirPrevious;
        if (repeat & xgs::kUiDown) dirs |= ui::CursorBase::kDirNext;
        // The helpers are told only when the highlight moved, which keeps the description's scroll
        // position from being reset on each update.
        if (m_cursor.Move(dirs, wrap) && m_cursor.GetCurrent())
            Highlighted(static_cast<int32_t>(m_cursor.GetCurrent()->value));
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        if ((pressed & xgs::kUiDecide) && m_param.mode != 2) m_cursor.Decide();
        if (pressed & xgs::kUiCancel) {
            if (audio::SoundController* sound = audio::SoundController::GetInstance())
                sound->PlayPresetSe(u"キャンセル");
            OnCloseRequest();
            RequestClose();
            return;
        }
        const xgs::UiInput::DeviceSet& first = input.PlayerSet(0);
        bool toggle = Pressed(first, u"Y") || Pressed(first, u"KeyY");
        if (hq::PlayerCount() >= 2) toggle = toggle || Pressed(input.PlayerSet(1), u"Y");
        if (toggle) {
            if (auto medals = xgs::ui::LockAs<UiHQ_MissionMedal>(m_medals)) {
                if (audio::SoundController* sound = audio::SoundController::GetInstance())
                    sound->PlayPresetSe(u"決定");
                medals->SetMode(medals->GetMode() == 1 ? 0 : 1);
            }
        }
        float down = Held(first, u"KeyPageDown") ? 1.0f : Value(first, u"RightTrigger");
        float up = Held(first, u"KeyPageUp") ? 1.0f : Value(first, u"RB");
        if (Held(first, u"MouseWheel")) {
            // The wheel carries both directions in the sign of one value, so it goes through up
            // alone: a MouseMoveZ of -2 gives up = -6, which Scroll turns into 18 pixels down.
            down = 0.0f;
            up = Value(first, u"MouseMoveZ") * 3.0f;
        }
        if (auto description = xgs::ui::LockAs<UiHQ_MissionDescription>(m_description)) {
            description->Scroll(down, up);
            auto medals = xgs::ui::LockAs<UiHQ_MissionMedal>(m_medals);
            // Set on each update that reads input, so the text area follows the table as it
            // switches between one row and a row per class.
            description->SetBottomMargin(medals ? medals->GetTableHeight() : 0.0f);
        }
    }
    m_cursor.Update(param.elapsed);
    // The list follows the highlight, halving the distance each frame.
    if (const ui::CursorBase::Item* current = m_cursor.GetCurrent()) {
        const float y = static_cast<float>(current->rect.y), h = static_cast<float>(current->rect.height);
        const float height = static_cast<float>(GetRect()->height);
        // The target moves only as far as needed to show the whole row. In a 600 high frame a row
        // at 640 with height 64 moves it from 0 to 640 + 64 - 600 = 104; going back to a row at 64
        // then gives 64.
        if (y - m_scrollTarget < 0.0f) m_scrollTarget += y - m_scrollTarget;
        if (y + h - m_scrollTarget - height > 0.0f) m_scrollTarget += y + h - m_scrollTarget - height;
    }
    // On the way from 0 to 104 the list stands at 52, 78, 91 and so on, and rounding gives whole
    // pixels. The step is taken per update and ignores the elapsed time.
    m_scroll += (m_scrollTarget - m_scroll) * 0.5f;
    SetScrollOffset(0, static_cast<int32_t>(std::lround(m_scroll)));
}

void UiHQ_MissionSelect::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    UiScrollIndicator::LayoutParam layout;
    layout.xOffset = 15.0f;
    layout.contentLength = kRowHeight * static_cast<float>(m_reached);
    m_indicator.Layout(this, layout);
    m_indicator.SetThumbPos(static_cast<int32_t>(m_scroll * m_indicator.GetRatio() * m_indicator.GetTrackScale()));
    m_indicator.Draw(context);
    EndFrameDraw(context);
}

void UiHQ_MissionSelect::OnCloseRequest() {
    ui::CloseAndRelease(m_description);
    ui::CloseAndRelease(m_footer);
    ui::CloseAndRelease(m_header);
    ui::CloseAndRelease(m_medals);
}

// The mode travels back as the pass-through value. The screen stays open here, so closing it is up
// to the opener.
void UiHQ_MissionSelect::OnDecided(ui::CursorBase::Item* item, void* context) {
    auto* screen = static_cast<UiHQ_MissionSelect*>(context);
    if (!screen || !item) return;
    hq::Deliver(screen->m_param.callback, screen->m_param.user, static_cast<int32_t>(item->value), screen->m_param.mode,
                screen);
}

void UiHQ_MissionSelect::OnRefused(ui::CursorBase::Item*, void* context) {
    auto* screen = static_cast<UiHQ_MissionSelect*>(context);
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!screen || !system) return;
    UiCommonDialog_Message::InitParam notice;
    notice.kind = kKindScreen;
    notice.message = hq::Text(u"MissionSelectNotOpen");
    notice.maxWidth = 600;
    notice.inputGroup = -1;
    screen->m_notice = system->Create<UiCommonDialog_Message>(notice);
}

namespace hq {

// The text's place is language x 2 + 1, so languages 0, 1 and 2 read places 1, 3 and 5. Another
// language or a missing text gives an empty string.
std::u16string MissionDescriptionText(int32_t mission) {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    const tpk::TpoValue* texts = data ? data->GetTable().missionTextTable : nullptr;
    const int32_t language = data ? data->GetTextLanguage() : 1;
    const char16_t* text =
        texts && mission >= 0 && language >= 0 && language <= 2 ? TpoText(texts->GetElement(mission), language * 2 + 1)
                                                                : nullptr;
    return text ? text : u"";
}

// Does nothing without a device. The sampler is made even when the archive fails to open, because
// Show can supply a picture that does not come from it.
void MissionImage::Open(const char* owner) {
    if (!xgl::gs::Device::Get().IsCreated()) return;
    const GameDataMgr* data = GameDataMgr::GetInstance();
    const tpk::TpoValue* mode = data ? data->GetTable().modeEntry : nullptr;
    const char16_t* archive = TpoText(mode ? mode->GetElement(5) : nullptr, 2);
    if (archive && *archive && !m_archive.Open(archive))
        tpk::DebugPrint(u"%hs( mission images not read : %ls )\n", owner, archive);
    m_samplerMade = ui::CreateIconSampler(m_sampler);
}

void MissionImage::Release() {
    m_image.Release();
    m_hasImage = false;
    m_aspect = 0.0f;
    m_name.clear();
}

// The width test guards the division. A picture that fails it leaves m_hasImage false, as Release
// set it, and Draw then paints nothing.
void MissionImage::Measure() {
    if (m_image.Handle() && m_image.Width() > 0) {
        m_hasImage = true;
        m_aspect = static_cast<float>(m_image.Height()) / static_cast<float>(m_image.Width());
    }
}

// Drops the old picture first, so that a failed load shows none rather than the last mission's.
// The name is stored even when the archive is closed; "M01" in the table becomes "M01.dds".
bool MissionImage::Load(int32_t mission) {
    Release();
    const GameDataMgr* data = GameDataMgr::GetInstance();
    const tpk::TpoValue* missions = data ? data->GetTable().missionTable : nullptr;
    const bool inTable = missions && mission >= 0 && mission < data->GetTable().GetMissionCount();
    const char16_t* picture = inTable ? TpoText(missions->GetElement(mission), 1) : nullptr;
    if (!picture || !*picture) return false;
    m_name = std::u16string(picture) + u".dds";
    auto* found = m_archive.IsOpen()
                      ? dynamic_cast<tpm::res::TextureResource*>(m_archive.FindResource(u"Texture", m_name.c_str()))
                      : nullptr;
    if (found) m_image = found->texture;
    Measure();
    return m_hasImage;
}

// The arguments must not refer to this object's own image or name, as Release clears both before
// they are read.
void MissionImage::Show(const xgl::gs::TextureFile& texture, const std::u16string& name) {
    Release();
    m_name = name;
    if (texture.Handle()) m_image = texture;
    Measure();
}

void MissionImage::Draw(xgl::gs::Context& context, float width, float height) const {
    if (!m_hasImage || !m_samplerMade) return;
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Fits the width and rests on the bottom edge: at 540 x 562 a picture half as high as wide
    // starts at 562 - 270 = 292. One taller than the frame gets a negative top.
    const float top = height - width * m_aspect;
    const float quad[4][5] = {{width, top, 0.0f, 1.0f, 0.0f},
                              {0.0f, top, 0.0f, 0.0f, 0.0f},
                              {width, height, 0.0f, 1.0f, 1.0f},
                              {0.0f, height, 0.0f, 0.0f, 1.0f}};
    xgl::ren::DrawUtility::SetStates(0, 1, 0);
    xgl::ren::DrawUtility::SetColorTexture(context, m_sampler, m_image);
    xgl::ren::DrawUtility::DrawTexturedVertices(context, tpk::mt::kIdentityMatrix, kWhite,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleStrip), quad,
                                                4);
}

}  // namespace hq

// ---- UiHQ_MissionDescription ----

UiHQ_MissionDescription::UiHQ_MissionDescription(InitParamBase& param) : UiFrame_Model(param, hq::kWindowFile, hq::kWindowBorder) {
    hq::PlaceFrame(*this, -270, -32, 540, 562, 0.0f, 37.0f, -240.0f);
    hq::AttachSlide(*this, m_transition, 1000.0f, 0.0f, 4);
    int32_t mission = 0;
    bool open = true;
    if (auto* own = dynamic_cast<InitParam*>(&param)) {
        mission = own->mission;
        open = own->open != 0;
    }
    // The archive and the locked picture have to be ready before SetMission, which takes its
    // picture from one of them.
    m_image.Open("UiHQ_MissionDescription");
    // Textures need the device; without one the names are still chosen.
    if (xgl::gs::Device::Get().IsCreated() && !m_lockedImage.Load(tpk::fs::PathKey(kLockedImage)))
        tpk::DebugPrint(u"UiHQ_MissionDescription( not read : %ls )\n", kLockedImage);
    SetMission(mission, open);
}

void UiHQ_MissionDescription::SetMission(int32_t mission, bool open) {
    if (!open) {
        m_text = hq::Text(u"MissionSelect_NotOpenMissionDesc");
        m_image.Show(m_lockedImage, kLockedImage);
    } else {
        m_text = hq::MissionDescriptionText(mission);
        m_image.Load(mission);
    }
    m_scroll = 0.0f;
}

// Clamped after each half: at the lower limit down adds nothing while up still takes off its 3
// pixels. A negative up scrolls down. Draw keeps m_limit at 0 or more, which std::clamp needs for
// a valid range.
void UiHQ_MissionDescription::Scroll(float down, float up) {
    m_scroll = std::clamp(m_scroll + down * kScrollStep, 0.0f, m_limit);
    m_scroll = std::clamp(m_scroll - up * kScrollStep, 0.0f, m_limit);
}

void UiHQ_MissionDescription::Update(const UpdateParam& param) { UpdateTransition(param); }

void UiHQ_MissionDescription::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    const float width = static_cast<float>(GetRect()->width), height = static_cast<float>(GetRect()->height);
    // With one medal row 562 - 25 - 32 = 505 pixels stay for the text, with four rows 409.
    const float visible = height - 25.0f - m_bottomMargin;
    m_image.Draw(context, width, height);
    float textHeight = 0.0f;
    if (xgl::Font* font = UiResource::CurrentFont()) {
        static constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        font->SetBorder(xgl::Font::kMaterialBordered, kBlack, 3.0f);
        font->SetScale(0.7f, 0.7f);
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        text.scale = 0.7f;
        text.letterSpacing = 4.0f;
        // The text moves up with m_scroll while the clip rectangle below stays put, so lines
        // leaving the area are cut off.
        const ui::TextRect area{25.0f, 9.0f - m_scroll, width - 50.0f, visible};
        // This height sets the scroll limit below: 600 pixels of text in 505 visible ones leave
        // 600 + 15 - 505 = 110 to scroll. A text that fits, or a missing font, gives 0.
        textHeight = ui::MeasureTaggedText(text, area, m_text.c_str(), true).y;
        ui::SetClipRect(context, {25.0f, 9.0f, width - 50.0f, visible});
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        ui::DrawTaggedText(text, area, m_text.c_str(), true);
        font->EndDraw(context);
        font->SetBorder(xgl::Font::kMaterialPlain, kBlack, 0.0f);
        ui::EndFrameClip(context, GetSpaceMode());
    }
    // Read by the next update's scroll (the frame loop keeps the two apart).
    m_limit = std::max(0.0f, textHeight + 15.0f - visible);
    UiScrollIndicator::LayoutParam layout;
    layout.contentLength = textHeight + 36.0f;
    layout.align = 1;
    UiScrollIndicator::PageLabels(&layout.topLabel, &layout.bottomLabel);
    m_indicator.Layout(this, layout);
    m_indicator.SetThumbPos(static_cast<int32_t>(m_scroll * m_indicator.GetRatio() * m_indicator.GetTrackScale()));
    m_indicator.Draw(context);
    EndFrameDraw(context);
}
