/*
 * Lets the player pick text and voice languages, then carries the switch out on a second screen.
 * The choices are only held in the settings screen; nothing running changes until apply creates
 * the change screen with both of them. That screen starts the text load and switches the voice in
 * its constructor, then polls the resource manager from Update. It finishes the text change there
 * before it asks to close, so the switch depends on its updates continuing to run.
 */
#include "ui/options/system/UiHQ_OptionLanguage.h"

#include "audio_media/sound/SoundController.h"
#include "base/resource/ResourceManager.h"
#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "graphics/font/Font.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/dialogs/CommonDialog.h"
#include "ui/hq/HqCommon.h"
#include "ui/hq/HqEquipment.h"
#include "ui/options/player/OptionRows.h"

namespace {

const UiHQ_SystemOptionList::Layout kLanguageLayout = {
    UiHQ_OptionLanguage::kRows, 2, {-300, -150, 600, 150}, 0.8f, u"OptionSystem_LanguageSetting", 374.0f, false,
    120.0f, 106.0f, true};

}  // namespace

// Game data is asked first, then the resource manager, and 0 is the answer when neither exists.
int32_t RunningTextLanguage() {
    if (const GameDataMgr* data = GameDataMgr::GetInstance()) return data->GetTextLanguage();
    const tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    return resources ? resources->GetTextLanguage() : 0;
}

int32_t RunningVoiceLanguage() {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    return data ? data->GetVoiceLanguage() : 0;
}

const char16_t* LanguageNameKey(int32_t language) {
    switch (language) {
        case 0: return u"OptionSystem_LanguageJapan";
        case 1: return u"OptionSystem_LanguageEnglish";
        case 2: return u"OptionSystem_LanguageChainese";
        default: return u"";
    }
}

// ---- UiHQ_OptionLanguage ----

UiHQ_OptionLanguage::UiHQ_OptionLanguage(InitParamBase& param) : UiHQ_SystemOptionList(param, kLanguageLayout) {
    m_text = RunningTextLanguage();
    m_voice = RunningVoiceLanguage();
    Build();
}

// Both value rows share this code through a reference to the row's own choice. The step touches
// that choice alone, so leaving without apply keeps the running languages.
void UiHQ_OptionLanguage::StepRow(int32_t row, bool right) {
    if (row != kText && row != kVoice) return;
    int32_t& choice = row == kText ? m_text : m_voice;
    int32_t next = choice + (right ? 1 : -1);
    // Only Japanese and English are offered; Chinese steps to English.
    if (next < 0) next = 0;
    // From 2 a step right gives 3, cut to 1, and a step left gives 1 directly. Both differ from 2,
    // so the sound plays either way.
    if (next > 1) next = 1;
    if (next != choice) ui::PlayMenuSe(ui::kCursorMoveSe);
    choice = next;
    RefreshTexts(true);
}

void UiHQ_OptionLanguage::DecideRow(int32_t row) {
    if (row != kApply) return;
    ui::PlayMenuSe(kDecideSe);
    // The decide sound has already played here, so apply answers the press even when both choices
    // match the running languages and no screen opens.
    if (m_text == RunningTextLanguage() && m_voice == RunningVoiceLanguage()) return;
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return;
    UiHQ_ChangingLanguage::InitParam record;
    record.text = m_text;
    record.voice = m_voice;
    m_change = system->Create<UiHQ_ChangingLanguage>(record);
}

void UiHQ_OptionLanguage::RefreshTexts(bool) {
    RowAt(kText).first = ui::DialogText(u"OptionSystem_Language");
    RowAt(kVoice).first = ui::DialogText(u"OptionSystem_VoiceLanguage");
    RowAt(kApply).first = ui::DialogText(u"RoomSetting_Apply");
    RowAt(kText).second = ui::DialogText(LanguageNameKey(m_text));
    RowAt(kVoice).second = ui::DialogText(LanguageNameKey(m_voice));
    // With two choices one arrow is enough: 0 can only go right, and 1 or 2 points left.
    RowAt(kText).value = m_text <= 0 ? kArrowRight : kArrowLeft;
    RowAt(kVoice).value = m_voice <= 0 ? kArrowRight : kArrowLeft;
    RefreshBars();
}

// ---- UiHQ_ChangingLanguage ----

UiHQ_ChangingLanguage::UiHQ_ChangingLanguage(InitParamBase& param)
    : UiFrame_Model(param, u"app:/Menu/Window01.tpo", 10.0f) {
    // A record of another type falls back to the running languages. Both comparisons below then
    // find no difference, so the screen starts no change and just shows its message before
    // closing.
    if (const auto* own = dynamic_cast<const InitParam*>(&param)) {
        m_param.text = own->text;
        m_param.voice = own->voice;
    } else {
        m_param.text = RunningTextLanguage();
        m_param.voice = RunningVoiceLanguage();
    }
    hq::PlaceFrame(*this, -300, -100, 600, 50, 0.0f, 0.0f, 0.0f);
    EnableInput(-1);
    SetCovers(true);

    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    if (resources && m_param.text != RunningTextLanguage()) {
        // One change at a time: while one is under way this one starts
        // nothing and the screen waits for that one.
        if (!resources->IsLanguageChanging() && resources->BeginLanguageChange(m_param.text))
            tpk::DebugPrint("UiHQ_ChangingLanguage : text language %d requested\n", m_param.text);
    }
    GameDataMgr* data = GameDataMgr::GetInstance();
    // There is no Chinese voice bank.
    if (m_param.voice != RunningVoiceLanguage() && m_param.voice != 2) {
        // The sound controller and the game data are updated independently, so the voice choice is
        // still recorded when there is no sound controller.
        if (audio::SoundController* sound = audio::SoundController::GetInstance())
            sound->SetVoiceLanguage(m_param.voice);
        if (data) data->SetVoiceLanguage(m_param.voice);
        tpk::DebugPrint("UiHQ_ChangingLanguage : voice language %d\n", m_param.voice);
    }
    hq::Broadcast(kLanguageMessage, {1});
    m_message = ui::DialogText(u"Sys_Changing_Language");
    m_elapsed = 0.0f;
}

// Pairs with the {1} sent by the constructor, so receivers get the end message however the screen
// goes away.
UiHQ_ChangingLanguage::~UiHQ_ChangingLanguage() { hq::Broadcast(kLanguageMessage, {0}); }

void UiHQ_ChangingLanguage::Update(const UpdateParam& param) {
    UpdateTransition(param);
    m_elapsed += param.elapsed;
    // The closed check keeps later updates from finishing a change or requesting the close a
    // second time.
    if (m_elapsed <= kMinimumSeconds || IsClosed()) return;
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    if (resources && resources->IsLanguageChanging()) {
        // The order matters: the manager must be idle before the flush, and the flush comes before
        // the finish. Each early return leaves the screen open, and the next update starts again
        // from the idle check, so a refused finish is retried after another flush.
        if (!resources->IsIdle()) return;
        resources->Flush();
        if (!resources->FinishLanguageChange()) return;
        // The program's language host tells the game data; without one the
        // game data follows here.
        if (GameDataMgr* data = GameDataMgr::GetInstance(); data && data->GetTextLanguage() != resources->GetTextLanguage())
            data->SetTextLanguage(resources->GetTextLanguage());
    }
    // Also reached when no text change is under way, as with a voice-only switch, which therefore
    // closes on the first update past 1.5 seconds.
    RequestClose();
}

void UiHQ_ChangingLanguage::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    // Without a font only the message is skipped; the frame drawing begun above must still be
    // ended below.
    if (xgl::Font* font = ui::BeginCursorLabels(context, this, 3.0f, 3.0f)) {
        ui::CursorLabel how;
        how.scaleX = how.scaleY = 0.7f;
        how.centre = true;
        // Centred on the frame; the label is drawn from its top.
        ui::DrawCursorLabel(*font, context, m_message, how, static_cast<float>(GetRect()->width) / 2.0f,
                            static_cast<float>(GetRect()->height) / 2.0f - 12.0f);
        ui::EndCursorLabels(*font, context);
    }
    EndFrameDraw(context);
}
