/*
 * Runs a vertical menu of five difficulties, each button carrying its index as its value. Update
 * moves the cursor and copies the current item's value into m_highlighted, which both the
 * description in Draw and the result in OnDecided read, so that field has to stay a valid index.
 * Deciding only starts the cursor's press; the cursor calls OnDecided later, while cancelling
 * closes the screen without calling the opener back.
 */
#include "ui/hq/UiHQ_MissionDifficulty.h"

#include <algorithm>

#include "audio_media/sound/SoundController.h"
#include "flow/gamedata/GameDataMgr.h"
#include "graphics/font/Font.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiResource.h"

namespace {


// The key is the stem of two text keys: the button's label and, with "_Desc" added, the
// description.
struct DifficultyButton {
    int32_t y;
    const char16_t* key;
};
// The last button stands at 280, one pixel closer than the step.
constexpr DifficultyButton kDifficultyButtons[UiHQ_MissionDifficulty::kDifficulties] = {
    {25, u"LevelSelect_Easy"},     {89, u"LevelSelect_Normal"},   {153, u"LevelSelect_Hard"},
    {217, u"LevelSelect_Hardest"}, {280, u"LevelSelect_Inferno"},
};

}  // namespace

const char16_t* UiHQ_MissionDifficulty::LabelKey(int32_t difficulty) {
    return difficulty >= 0 && difficulty < kDifficulties ? kDifficultyButtons[difficulty].key : nullptr;
}

UiHQ_MissionDifficulty::UiHQ_MissionDifficulty(InitParamBase& param) : UiFrame_Model(param, hq::kWindowFile, hq::kWindowBorder) {
    if (auto* own = dynamic_cast<InitParam*>(&param)) {
        m_param.player = own->player;
        m_param.passThrough = own->passThrough;
        m_param.callback = own->callback;
        m_param.user = own->user;
    }
    hq::PlaceFrame(*this, -145, -185, 690, 420, 0.0f, -150.0f, 0.0f);
    hq::AttachSlide(*this, m_transition, 0.0f, 400.0f, 0);
    hq::TakeMenuInput(*this, false);

    UiCursor_Model::Param settings;
    settings.labelOffsetX = 15;
    settings.labelOffsetY = 20;
    settings.labelScaleX = settings.labelScaleY = 0.8f;
    settings.letterSpacing = 3.0f;
    settings.edgeWidth = 3.0f;
    settings.iconOffsetX = -20.0f;
    settings.wrapMode = 0;
    // OnDecided is static, so the cursor hands this screen back through context.
    settings.decided = &OnDecided;
    settings.context = this;
    m_cursor.Initialize(this, UiCursor_Model::kDefaultFile, hq::kButtonModelScale, settings);
    for (int32_t d = 0; d < kDifficulties; ++d) {
        ui::CursorBase::ItemDesc item;
        // Each button is 64 high, the same as the step between the first four, so they touch: 25 +
        // 64 = 89.
        item.rect = {25, kDifficultyButtons[d].y, 240, 64};
        item.value = static_cast<uint64_t>(d);
        m_cursor.AddButton(item, hq::Text(kDifficultyButtons[d].key).c_str(), true, false);
    }
    // A stored difficulty outside the five highlights the nearest end, so the
    // description and the result always name a real difficulty.
    const GameDataMgr* data = GameDataMgr::GetInstance();
    m_highlighted = std::clamp(data ? data->GetDifficulty() : 0, 0, kDifficulties - 1);
    m_cursor.SetSelection(0, m_highlighted);
    m_voice.PlaySettingName(kVoiceSetting);
}

UiHQ_MissionDifficulty::~UiHQ_MissionDifficulty() = default;

void UiHQ_MissionDifficulty::Update(const UpdateParam& param) {
    UpdateTransition(param);
    // The voice here and the cursor at the end advance even when no input is read, because queued
    // lines and a press already begun have to run on.
    m_voice.Update(param.elapsed);
    if (hq::ReadsInput(*this, param)) {
        const xgs::UiInput::DeviceSet& set = hq::MenuSet(*this, *param.activeInput);
        // While a decision runs the highlight is frozen, so OnDecided delivers the difficulty that
        // was pressed.
        if (!m_cursor.IsDeciding()) {
            const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
            bool moved = false;
            // Move stands on the left of || so that it still runs when the other direction has
            // already moved.
            if (repeat & xgs::kUiUp) moved = m_cursor.Move(ui::CursorBase::kDirPrevious, 0) || moved;
            if (repeat & xgs::kUiDown) moved = m_cursor.Move(ui::CursorBase::kDirNext, 0) || moved;
            if (moved && m_cursor.GetCurrent()) m_highlighted = static_cast<int32_t>(m_cursor.GetCurrent()->value);
        }
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        if (pressed & xgs::kUiDecide) {
            m_voice.Stop();
            m_cursor.Decide();
        }
        if (pressed & xgs::kUiCancel) {
            if (audio::SoundController* sound = audio::SoundController::GetInstance())
                sound->PlayPresetSe(u"キャンセル");
            // Fades the line out over 15 frames and empties the queue.
            m_voice.Stop();
            OnCloseRequest();
            RequestClose();
        }
    }
    m_cursor.Update(param.elapsed);
}

// Stops a line still playing when the opener closes the screen without a decide or cancel having
// stopped it.
void UiHQ_MissionDifficulty::OnClose() { m_voice.Stop(); }

void UiHQ_MissionDifficulty::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    const char16_t* key = LabelKey(m_highlighted);
    xgl::Font* font = UiResource::CurrentFont();
    if (key && font) {
        // With highlight 2 the key is LevelSelect_Hard_Desc.
        const std::u16string description = hq::Text(std::u16string(key) + u"_Desc");
        static constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        font->SetBorder(xgl::Font::kMaterialBordered, kBlack, 3.0f);
        font->SetScale(0.7f, 0.7f);
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        text.scale = 0.7f;
        text.letterSpacing = 3.0f;
        // The text starts at 25 + 240 + 25 = 290, right of the buttons, and keeps 25 free at the
        // right edge: 690 - 290 - 25 = 375 wide and 420 - 100 = 320 high.
        const ui::TextRect area{290.0f, 50.0f, static_cast<float>(GetRect()->width) - 290.0f - 25.0f,
                                static_cast<float>(GetRect()->height) - 100.0f};
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        ui::DrawTaggedText(text, area, description.c_str(), true);
        font->EndDraw(context);
        font->SetBorder(xgl::Font::kMaterialPlain, kBlack, 0.0f);
    }
    EndFrameDraw(context);
}

// Hands over m_highlighted and not the item's value; the two agree because the highlight follows
// each move and cannot move during the press. The choice is not written to the game data here, so
// keeping it is up to the opener.
void UiHQ_MissionDifficulty::OnDecided(ui::CursorBase::Item*, void* context) {
    auto* screen = static_cast<UiHQ_MissionDifficulty*>(context);
    if (!screen) return;
    hq::Deliver(screen->m_param.callback, screen->m_param.user, screen->m_highlighted, screen->m_param.passThrough,
                screen);
}
