/*
 * Lists the soldier entries of the game data for one player and shows the highlighted one beside
 * the list, with pictures and text. The list owns the choice: a move updates the description
 * window at once, while the preview for the rest of the screen goes out as a broadcast after a
 * delay. The game data is written only on decide, so a cancel just has to broadcast the entry
 * found at opening. The description window runs its own slide show from its update and takes no
 * input. ProvideSoldierSelect has to run before the equipment menu can open this list.
 */
#include "ui/hq/UiHQEquipment_SelectSoldier.h"

#include <algorithm>

#include "audio_media/sound/SoundController.h"
#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "flow/gamedata/GameDataMgr.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "graphics/model/ModelResource.h"
#include "platform/gpu/Gpu.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/UiResource.h"
#include "ui/hq/HqCommon.h"
#include "ui/hq/HqEquipment.h"
#include "ui/hq/UiHQEquipment_Main.h"

namespace {

constexpr const char16_t* kSoldierWindow = u"app:/Menu/Window05.tpo";
constexpr int32_t kSoldierRow = 64;

const tpk::TpoValue* SoldierRow(int32_t entry) {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    return data ? data->GetTable().GetSoldier(entry) : nullptr;
}

// The key in column 1 of the soldier's row is the root of several names: the button label uses it
// as it stands, the voice line puts "Select_" before it and the description adds "_Info". Without
// a key the result is empty, not null, so callers can append to it.
std::u16string SoldierKey(int32_t entry) {
    const char16_t* key = TpoText(SoldierRow(entry), 1);
    return key ? key : u"";
}

int32_t SoldierCount() {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    return data ? data->GetTable().GetSoldierCount() : 0;
}

}  // namespace

// ---- the list ----

UiHQEquipment_SelectSoldier::UiHQEquipment_SelectSoldier(InitParamBase& param) : UiFrame_Transparent(param) {
    if (auto* own = dynamic_cast<InitParam*>(&param)) {
        m_player = own->player;
        m_owner = own->ownerHandle;
    }
    hq::PlaceFrame(*this, -125, -300, 250, 600, 0.5f, -500.0f, 40.0f);
    hq::AttachSlide(*this, m_transition, -400.0f, 0.0f, 0);
    // Any negative player number becomes -1 before it reaches the input setting.
    EnableInput(m_player >= 0 ? m_player : -1);
    SetCovers(true);

    hq::InitializeListCursor(m_cursor, *this);
    const int32_t count = SoldierCount();
    for (int32_t i = 0; i < count; ++i) {
        ui::CursorBase::ItemDesc item;
        item.rect = {0, kSoldierRow * i, 300, 32};
        // The item's value is the soldier entry itself, so a move can read the new entry from the
        // cursor without a lookup.
        item.value = static_cast<uint64_t>(i);
        m_cursor.AddButton(item, hq::Text(SoldierKey(i)).c_str(), true, false);
    }

    const GameDataMgr* data = GameDataMgr::GetInstance();
    const int32_t current = data ? data->GetSelectedSoldier(m_player) : 0;
    if (xgs::ui::System* system = xgs::ui::System::GetInstance()) {
        // The window's constructor reads the player's selected soldier itself, so it opens on the
        // same entry as the cursor without a call to SetSoldierClass here.
        UiHQEquipment_SelectSoldierDescription::InitParam description;
        description.player = m_player;
        m_description = system->Create<UiHQEquipment_SelectSoldierDescription>(description);
    }
    m_header = hq::OpenHeader(hq::Text(u"SoldierType_Title"), 284.0f, 64.0f, 24.0f, -230.0f);
    m_footer = hq::OpenFooter(hq::Text(hq::EquipmentFooterKey(m_player)), 690.0f, 0.7f, 740.0f, 30.0f);

    // The selection is set after the buttons are added, since it names one of them.
    m_cursor.SetSelection(0, current);
    m_highlighted = current;
    m_opening = current;
    m_decidePending = 0;
    // Counts as sent from the start: the player already has this entry, and nothing needs a
    // preview until the cursor moves.
    m_previewSent = 1;
    m_restDelay = kRestSeconds;
    m_previewTime = 0.0f;
    m_runningTime = 0.0f;
    m_voice.PlaySettingName(kOpenVoice);
}

UiHQEquipment_SelectSoldier::~UiHQEquipment_SelectSoldier() = default;

void UiHQEquipment_SelectSoldier::Update(const UpdateParam& param) {
    UpdateTransition(param);
    m_voice.Update(param.elapsed);
    // While the button's press animation plays, this block is skipped: no input is read and the
    // preview clock stands still. The choice is carried out in the first update after the
    // animation has ended, and m_decidePending tells that case from an idle cursor.
    if (!m_cursor.IsDeciding()) {
        if (m_decidePending) {
            m_decidePending = 0;
            // The game data is written before the broadcast, so a listener that reads the selected
            // soldier on the message finds the new one.
            if (GameDataMgr* data = GameDataMgr::GetInstance()) data->SelectSoldier(m_player, m_highlighted);
            hq::Broadcast(hq::kMessageClassPreview, {m_player, m_highlighted});
            m_previewSent = 1;
            OnCloseRequest();
            RequestClose();
            return;
        }
        if (hq::ReadsInput(*this, param)) {
            const xgs::UiInput::DeviceSet& set = param.activeInput->GetPadBindings(m_player);
            const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
            int32_t dirs = 0;
            if (repeat & xgs::kUiUp) dirs |= ui::CursorBase::kDirPrevious;
            if (repeat & xgs::kUiDown) dirs |= ui::CursorBase::kDirNext;
            if (dirs && m_cursor.Move(dirs, 0) && m_cursor.GetCurrent()) {
                m_highlighted = static_cast<int32_t>(m_cursor.GetCurrent()->value);
                if (auto description = xgs::ui::LockAs<UiHQEquipment_SelectSoldierDescription>(m_description))
                    description->SetSoldierClass(m_highlighted);
                // A further move before the time is up pushes the preview back again. With the
                // clock at 2.0 s and a delay of 1.0 s, the preview is due once the clock passes
                // 3.0 s; another move at 2.5 s makes that 3.5 s. Running quickly through the list
                // thus sends one preview, for the entry where the cursor stops.
                m_previewTime = m_runningTime + m_restDelay;
                m_previewSent = 0;
                // The previous name is stopped first, so that names don't queue up behind each
                // other while the cursor moves.
                m_voice.Stop();
                m_voice.PlaySettingName(tpk::FormatWideString(u"Select_%ls", SoldierKey(m_highlighted).c_str()).c_str());
            }
            // Decide and cancel come from any player's controller.
            const uint32_t shared = param.activeInput->anyWords[xgs::UiInput::kPressed];
            // Decide is tested before cancel, so when both are pressed in one update the decide
            // wins. It merely starts the press here; the entry is written later, at the top of
            // this method.
            if ((shared & xgs::kUiDecide) && m_cursor.GetCurrent()) {
                m_decidePending = 1;
                m_voice.Stop();
                m_cursor.Decide();
            } else if (shared & xgs::kUiCancel) {
                // Sends the opening entry even if no preview went out; this takes back any preview
                // shown since. The game data needs no undoing, as it hasn't been written.
                hq::Broadcast(hq::kMessageClassPreview, {m_player, m_opening});
                m_previewSent = 1;
                if (audio::SoundController* sound = audio::SoundController::GetInstance())
                    sound->PlayPresetSe(u"キャンセル");
                // Fades the line out over 15 frames and empties the queue.
                m_voice.Stop();
                OnCloseRequest();
                RequestClose();
                return;
            }
        }
        if (m_runningTime > m_previewTime && !m_previewSent) {
            hq::Broadcast(hq::kMessageClassPreview, {m_player, m_highlighted});
            m_previewSent = 1;
        }
        // Advanced after the comparison above, so a move made in this update is measured from the
        // clock before this step.
        m_runningTime += param.elapsed;
    }
    m_cursor.Update(param.elapsed);
}

void UiHQEquipment_SelectSoldier::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    EndFrameDraw(context);
}

// Update calls this itself on decide and cancel, before it asks for the list's own close, so the
// three child frames go together with the list.
void UiHQEquipment_SelectSoldier::OnCloseRequest() {
    ui::CloseAndRelease(m_description);
    ui::CloseAndRelease(m_footer);
    ui::CloseAndRelease(m_header);
}

// ---- the description window ----

UiHQEquipment_SelectSoldierDescription::UiHQEquipment_SelectSoldierDescription(InitParamBase& param)
    : UiFrame_Model(param, kSoldierWindow, hq::kWindowBorder) {
    if (auto* own = dynamic_cast<InitParam*>(&param)) m_player = own->player;
    hq::PlaceFrame(*this, -320, -250, 640, 570, 0.0f, 35.0f, 20.0f);
    hq::AttachSlide(*this, m_transition, 0.0f, 400.0f, 4);
    m_samplerMade = ui::CreateIconSampler(m_sampler);
    const GameDataMgr* data = GameDataMgr::GetInstance();
    SetSoldierClass(data ? data->GetSelectedSoldier(m_player) : 0);
}

UiHQEquipment_SelectSoldierDescription::~UiHQEquipment_SelectSoldierDescription() = default;

// Restarts everything that depends on the entry. Element 5 of the soldier's row describes the
// pictures: its element 2 is the archive's path, its element 3 the list of picture names.
void UiHQEquipment_SelectSoldierDescription::SetSoldierClass(int32_t entry) {
    m_class = entry;
    m_text = hq::Text(SoldierKey(entry) + u"_Info");
    const tpk::TpoValue* pictures = SoldierRow(entry) ? SoldierRow(entry)->GetElement(5) : nullptr;
    // Released before the new path is looked at, so that a soldier without an archive doesn't go
    // on showing the previous soldier's pictures.
    m_archive.Release();
    const char16_t* archive = TpoText(pictures, 2);
    if (archive && *archive && !m_archive.Open(archive))
        tpk::DebugPrint(u"UiHQEquipment_SelectSoldierDescription( archive not found : %ls )\n", archive);
    const tpk::TpoValue* names = pictures && pictures->Is(tpk::TpoValueType::Array) ? pictures->GetElement(3) : nullptr;
    m_pictureCount = names && names->Is(tpk::TpoValueType::Array) ? std::max(names->GetArrayCount(), 0) : 0;
    m_time = 0.0f;
    // With no length, the first fade ends as soon as time has passed: one update shows black, the
    // next switches to the hold, and the one after sets full brightness. The first picture
    // therefore appears at once, and later ones fade in over kFadeSeconds.
    m_duration = 0.0f;
    m_brightness = 0.0f;
    m_phase = kFadeIn;
    m_picture = 0;
    TakePicture(0);
}

void UiHQEquipment_SelectSoldierDescription::TakePicture(int32_t index) {
    // The old picture is dropped first, so each early return below leaves the window without a
    // picture instead of with a stale one.
    m_texture = xgl::gs::TextureFile();
    m_hasPicture = false;
    m_aspect = 0.0f;
    if (!m_archive.IsOpen() || index < 0 || index >= m_pictureCount) return;
    const tpk::TpoValue* row = SoldierRow(m_class);
    const tpk::TpoValue* node = row ? row->GetElement(5) : nullptr;
    const char16_t* name = TpoText(node && node->Is(tpk::TpoValueType::Array) ? node->GetElement(3) : nullptr, index);
    auto* found = name ? dynamic_cast<tpm::res::TextureResource*>(m_archive.FindResource(u"Texture", name)) : nullptr;
    if (!found) {
        tpk::DebugPrint(u"UiHQEquipment_SelectSoldierDescription( picture not found : %ls )\n", name ? name : u"");
        return;
    }
    m_texture = found->texture;
    const uint32_t width = m_texture.Width();
    // A zero width would divide by zero in the aspect, so such a texture counts as no picture.
    if (width == 0) return;
    m_hasPicture = true;
    m_aspect = static_cast<float>(m_texture.Height()) / static_cast<float>(width);
}

// One step of the cycle fade in, hold, fade out. An update that changes the phase leaves the
// brightness as it was; the new phase sets it from the next update on.
void UiHQEquipment_SelectSoldierDescription::SlideStep() {
    switch (m_phase) {
    case kFadeIn:
        if (m_duration < m_time) {
            m_phase = kHold;
            m_duration = kHoldSeconds;
            m_time = 0.0f;
        } else {
            // The fade of no length that starts a class shows black.
            m_brightness = m_duration > 0.0f ? std::min(m_time / m_duration, 1.0f) : 0.0f;
        }
        break;
    case kHold:
        if (m_duration < m_time) {
            m_phase = kFadeOut;
            m_duration = kFadeSeconds;
            m_time = 0.0f;
        } else {
            m_brightness = 1.0f;
        }
        break;
    case kFadeOut:
        if (m_duration < m_time) {
            m_phase = kFadeIn;
            m_duration = kFadeSeconds;
            m_time = 0.0f;
            // Wraps to the first picture after the last: with three pictures, 2 is followed by 0.
            // With one picture or none the index stays 0. The change happens at the end of the
            // fade out, when the old picture is dark.
            m_picture = m_picture + 1 >= m_pictureCount ? 0 : m_picture + 1;
            TakePicture(m_picture);
        } else {
            m_brightness = m_duration > 0.0f ? std::max(1.0f - m_time / m_duration, 0.0f) : 0.0f;
        }
        break;
    default:
        break;
    }
}

void UiHQEquipment_SelectSoldierDescription::Update(const UpdateParam& param) {
    UpdateTransition(param);
    // The step comes before the time is added, so a newly set entry is first seen at time 0.
    SlideStep();
    m_time += param.elapsed;
}

void UiHQEquipment_SelectSoldierDescription::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    const float width = static_cast<float>(GetRect()->width);
    const float height = static_cast<float>(GetRect()->height);
    if (m_hasPicture && m_samplerMade) {
        const float w = width - 50.0f;
        // The height follows from the picture's shape: the window is 640 wide, so w is 590, and a
        // 512 by 256 texture (aspect 0.5) is drawn 295 high.
        const float h = w * m_aspect;
        const float x0 = 35.0f, y0 = 35.0f;
        const float quad[4][5] = {{x0 + w, y0, 0.0f, 1.0f, 0.0f},
                                  {x0, y0, 0.0f, 0.0f, 0.0f},
                                  {x0 + w, y0 + h, 0.0f, 1.0f, 1.0f},
                                  {x0, y0 + h, 0.0f, 0.0f, 1.0f}};
        // The brightness scales the colour while alpha stays 1, so the picture fades to black and
        // not to the window behind it.
        const float colour[4] = {m_brightness, m_brightness, m_brightness, 1.0f};
        xgl::ren::DrawUtility::SetColorTexture(context, m_sampler, m_texture);
        xgl::ren::DrawUtility::DrawTexturedVertices(context, tpk::mt::kIdentityMatrix, colour,
                                                    static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleStrip),
                                                    quad, 4);
    }
    if (xgl::Font* font = UiResource::CurrentFont()) {
        static constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        font->SetBorder(xgl::Font::kMaterialBordered, kBlack, 2.0f);
        font->SetScale(0.7f, 0.7f);
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        text.scale = 0.7f;
        text.letterSpacing = 1.0f;
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        // In the 640 by 570 window the text area is 565 wide and 300 high, starting at 238.
        ui::DrawTaggedText(text, {25.0f, 238.0f, width - 75.0f, height - 270.0f}, m_text.c_str(), true);
        font->EndDraw(context);
        // The font is shared with other frames, so its border is put back to plain after use;
        // otherwise text drawn later could inherit the outline.
        font->SetBorder(xgl::Font::kMaterialPlain, kBlack, 0.0f);
    }
    EndFrameDraw(context);
}

namespace hq {

void ProvideSoldierSelect() {
    // Works on a copy of the current record, because the setter replaces all three openers at once
    // and the colour and armour ones must survive.
    EquipmentScreenOpeners openers = GetEquipmentScreenOpeners();
    openers.soldier = [](int32_t player, const xgs::ui::ObjectWeak& owner) -> xgs::ui::ObjectWeak {
        xgs::ui::System* system = xgs::ui::System::GetInstance();
        if (!system) return {};
        UiHQEquipment_SelectSoldier::InitParam param;
        param.player = player;
        param.ownerHandle = owner;
        return system->Create<UiHQEquipment_SelectSoldier>(param);
    };
    SetEquipmentScreenOpeners(std::move(openers));
}

}  // namespace hq
