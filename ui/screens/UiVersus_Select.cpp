/*
 * Lets the players choose the versus map, then its weather, and switch each player's radar.
 * Deciding a map opens the weather list, which gets a weak handle to the map screen and uses it to
 * show previews there. Deciding a weather writes map and weather to the game data together and
 * closes both screens, so leaving either list by cancel changes nothing stored. The radar screen
 * has no such final step: each switch is stored at once.
 */
#include "ui/screens/UiVersus_Select.h"

#include <bit>
#include <numbers>

#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/UiInput.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "animation_physics/animation/AnimationModel.h"
#include "platform/gpu/Gpu.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/UiResource.h"
#include "ui/hq/HqCommon.h"

namespace {

constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// Each vertex is x, y, z, u, v and the four form a triangle strip, so callers list them top right,
// top left, bottom right, bottom left. Listing them around the edge of the rectangle would draw a
// different shape.
void DrawQuad(xgl::gs::Context& context, const xgl::gs::SamplerState& sampler, const xgl::gs::TextureFile& texture,
              const float (&quad)[4][5]) {
    xgl::ren::DrawUtility::SetColorTexture(context, sampler, texture);
    xgl::ren::DrawUtility::DrawTexturedVertices(context, tpk::mt::kIdentityMatrix, kWhite,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleStrip), quad,
                                                4);
}

// A screen's own close: its close request, then the close.
void CloseScreen(ui::FrameBase& screen) {
    screen.OnCloseRequest();
    screen.RequestClose();
}

// The common frame of the three screens: window, group, slide, every pad.
void PlaceSelectFrame(ui::FrameBase& frame, UiTransition_Transform& transition, int32_t x, int32_t y, int32_t w,
                      int32_t h, float tx, float ty) {
    hq::PlaceFrame(frame, x, y, w, h, 0.0f, tx, ty);
    hq::AttachSlide(frame, transition, 0.0f, 400.0f, 4);
    frame.EnableInput(-1);
}

// Up and down move the highlight (no wrap); true when it moved.
bool MoveByRepeat(ui::CursorBase& cursor, uint32_t repeat) {
    bool moved = false;
    // Move stands left of the || so that it runs even when moved is already true. The other way
    // round, the down step would be skipped when both directions arrive in one frame and the up
    // step succeeded.
    if (repeat & xgs::kUiUp) moved = cursor.Move(ui::CursorBase::kDirPrevious, 0) || moved;
    if (repeat & xgs::kUiDown) moved = cursor.Move(ui::CursorBase::kDirNext, 0) || moved;
    return moved;
}

// Writes straight into the progress data; without game data the change lives only in the screen's
// own row.
void StoreRadar(int32_t player, uint8_t on) {
    if (GameDataMgr* data = GameDataMgr::GetInstance()) data->Progress().versusRadar[player] = on;
}

}  // namespace

// ---- UiVersus_MapSelect ----

UiVersus_MapSelect::UiVersus_MapSelect(InitParamBase& param)
    : UiFrame_Model(param, hq::kWindowFile, hq::kWindowBorder) {
    PlaceSelectFrame(*this, m_transition, -350, -200, 700, kHeight, 0.0f, -75.0f);
    if (!m_archive.Open(versus::kPictureArchive))
        tpk::DebugPrint(u"UiVersus_MapSelect( archive not found : %ls )\n", versus::kPictureArchive);
    m_samplerMade = ui::CreateIconSampler(m_sampler);
    if (!m_arrow.Load(tpk::fs::PathKey(versus::kArrowTexture)))
        tpk::DebugPrint(u"UiVersus_MapSelect( arrows not loaded : %ls )\n", versus::kArrowTexture);
    // The table stays open as a member: the previews and descriptions read from it, and its
    // weather rows are handed to the weather select.
    m_table.Open(versus::ModeMapTablePath().c_str());

    UiCursor_PanelCursor::Param cursor;
    cursor.centerLabel = 1;
    cursor.labelScaleX = cursor.labelScaleY = 0.7f;
    cursor.labelOffsetY = 5;
    cursor.maxLabelWidth = 250;
    cursor.decided = &UiVersus_MapSelect::OnMapDecided;
    cursor.context = this;
    m_cursor.Initialize(this, hq::kButtonModelScale, cursor);
    // The item value is the map's row in the table, the number used for keys, pictures and the
    // stored choice. A row without a key still gets a button, so buttons and rows stay aligned.
    // The rows touch each other, which the arithmetic in ShowsDownArrow relies on.
    for (int32_t i = 0; i < m_table.MapCount(); ++i) {
        ui::CursorBase::ItemDesc item;
        item.rect = {0, kItemHeight * i, 270, kItemHeight};
        item.value = static_cast<uint64_t>(i);
        const char16_t* key = m_table.MapKey(i);
        m_cursor.AddButton(item, hq::Text(key ? key : u"").c_str());
    }
    if (const char16_t* key = m_table.MapKey(0)) m_description = hq::Text(std::u16string(key) + u"_desc");
    // Always the first map, whatever was stored.
    m_selectedMap = 0;
    // With an empty table there is no row to name a picture from, so the preview stays empty.
    if (m_table.MapCount() > 0) ShowPreview(0);
    versus::PlayVoice("E110_34");
}

// Shows the selected map in the given weather, a row of the weather table. The weather select
// calls this too while its highlight moves; nothing is stored here.
void UiVersus_MapSelect::ShowPreview(int32_t weather) {
    m_previewName = versus::PictureName(m_selectedMap, m_table.WeatherSuffix(weather));
    versus::FindPicture(m_archive, m_previewName, m_preview);
}

void UiVersus_MapSelect::Update(const UpdateParam& param) {
    UpdateTransition(param);
    if (hq::ReadsInput(*this, param) && !m_cursor.IsDeciding()) {
        const xgs::UiInput::DeviceSet& set = hq::MenuSet(*this, *param.activeInput);
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        const bool moved = MoveByRepeat(m_cursor, repeat);
        if (moved && m_cursor.GetCurrent()) {
            // A newly highlighted map starts again with weather row 0, whichever weather was
            // previewed for the map before it.
            m_selectedMap = static_cast<int32_t>(m_cursor.GetCurrent()->value);
            const char16_t* key = m_table.MapKey(m_selectedMap);
            m_description = key ? hq::Text(std::u16string(key) + u"_desc") : std::u16string();
            ShowPreview(0);
        }
        // The selection is taken from the cursor once more before Decide, because OnMapDecided
        // reads m_selectedMap and not the item it is given. When decide and cancel arrive in the
        // same frame, decide wins as long as there is a current item.
        if ((pressed & xgs::kUiDecide) && m_cursor.GetCurrent()) {
            m_selectedMap = static_cast<int32_t>(m_cursor.GetCurrent()->value);
            m_cursor.Decide(2);
        } else if (pressed & xgs::kUiCancel) {
            ui::PlayMenuSe(versus::kCancelSe);
            CloseScreen(*this);
            // A closing screen skips its cursor and scroll update for this frame.
            return;
        }
    }
    m_cursor.Update(param.elapsed);
    UpdateScroll();
}

// Scrolls just far enough to bring the highlighted item fully into the frame; an item already in
// view leaves the target at the current offset. It runs after the input so that a move starts
// scrolling in the same frame.
void UiVersus_MapSelect::UpdateScroll() {
    const ui::CursorBase::Item* current = m_cursor.GetCurrent();
    if (!current) return;
    const auto w = static_cast<float>(GetRect()->width), h = static_cast<float>(GetRect()->height);
    const auto& r = current->rect;
    // Gives the offset wanted on one axis. In a frame of 300 at scroll 0, an item at 320 with size
    // 40 sticks out by 320 + 40 - 0 - 300 = 60, so the target is 60. At scroll 180 an item at 100
    // lies above the view and the target is 100.
    const auto target = [](float at, float size, float scroll, float frame) {
        float t = at < scroll ? at : scroll;
        const float over = at + size - scroll - frame;
        if (over > 0.0f) t += over;
        return t;
    };
    const float ty = target(static_cast<float>(r.y), static_cast<float>(r.height), m_scroll[1], h);
    const float tx = target(static_cast<float>(r.x), static_cast<float>(r.width), m_scroll[0], w);
    // Half of the remaining distance is covered per update, whatever the elapsed time: towards 60
    // the offset goes 0, 30, 45. The fraction stays in m_scroll and only the frame gets whole
    // pixels; easing on the rounded value would stop short of the target.
    m_scroll[0] += (tx - m_scroll[0]) * 0.5f;
    m_scroll[1] += (ty - m_scroll[1]) * 0.5f;
    SetScrollOffset(static_cast<int32_t>(m_scroll[0]), static_cast<int32_t>(m_scroll[1]));
}

bool UiVersus_MapSelect::ShowsUpArrow() const { return m_scroll[1] > 0.0f; }

bool UiVersus_MapSelect::ShowsDownArrow() const {
    // The limit is one row less than the full scroll range. Ten rows of 40 in a frame of 300 give
    // 9 * 40 - 300 = 60, while the last row is fully visible at 100, so the arrow goes out as the
    // last row scrolls in. The count is made signed first: an empty list gives -1 and a negative
    // limit, hence no arrow.
    const auto limit = static_cast<float>((static_cast<int32_t>(m_cursor.ItemCount()) - 1) * kItemHeight -
                                          GetRect()->height);
    return m_scroll[1] < limit;
}

// Opens the weather list for the map under the highlight. The item is not needed, as Update has
// already put its value in m_selectedMap.
void UiVersus_MapSelect::OnMapDecided(ui::CursorBase::Item*, void* context) {
    auto* screen = static_cast<UiVersus_MapSelect*>(context);
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!screen || !system || screen->IsClosed()) return;
    UiVersus_WeatherSelect::InitParam weather;
    // The weak handle lets the weather list reach this screen later without keeping it alive. The
    // two table pointers lead into this screen's table.
    weather.opener = screen->GetWeakSelf();
    weather.weathers = screen->m_table.Weathers();
    weather.allowed = screen->m_table.AllowedList(screen->m_selectedMap);
    screen->m_weatherSelect = system->Create<UiVersus_WeatherSelect>(weather);
}

void UiVersus_MapSelect::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    if (xgl::Font* font = UiResource::CurrentFont()) {
        constexpr float kScale = 0.6f;
        // The border is a setting of the current font, which other screens draw with too. It is
        // therefore put back to plain after EndDraw; otherwise later text could come out outlined.
        font->SetBorder(xgl::Font::kMaterialBordered, kBlack, 3.0f);
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        text.scale = kScale;
        // Only the list scrolls: the description stays where it is.
        ui::DrawTaggedText(text, {300.0f, 250.0f, 320.0f, 256.0f}, m_description.c_str(), true);
        font->EndDraw(context);
        font->SetBorder(xgl::Font::kMaterialPlain, kBlack, 0.0f);
    }
    if (m_samplerMade && m_preview.Handle()) {
        // The preview is 330 by 190 pixels and, like the description, stands to the right of the
        // 270 wide list.
        const float quad[4][5] = {{630.0f, 50.0f, 0.0f, 1.0f, 0.0f},
                                  {300.0f, 50.0f, 0.0f, 0.0f, 0.0f},
                                  {630.0f, 240.0f, 0.0f, 1.0f, 1.0f},
                                  {300.0f, 240.0f, 0.0f, 0.0f, 1.0f}};
        DrawQuad(context, m_sampler, m_preview, quad);
    }
    if (m_samplerMade && m_arrow.Handle()) {
        const auto h = static_cast<float>(GetRect()->height);
        if (ShowsUpArrow()) {
            // The arrow is 52 pixels square and centred on x = 135, the middle of the 270 wide
            // buttons. It straddles the frame's top edge, from 36 above it to 16 below.
            const float up[4][5] = {{161.0f, -36.0f, 0.0f, 1.0f, 0.0f},
                                    {109.0f, -36.0f, 0.0f, 0.0f, 0.0f},
                                    {161.0f, 16.0f, 0.0f, 1.0f, 1.0f},
                                    {109.0f, 16.0f, 0.0f, 0.0f, 1.0f}};
            DrawQuad(context, m_sampler, m_arrow, up);
        }
        // The v coordinate runs from 0 to -1, which flips the picture only with a sampler that
        // repeats: v = -0.25 then reads the texture at 0.75. A clamping sampler would smear the
        // edge row instead.
        if (ShowsDownArrow()) {
            // The same picture mirrored top to bottom.
            const float down[4][5] = {{161.0f, h - 16.0f, 0.0f, 1.0f, 0.0f},
                                      {109.0f, h - 16.0f, 0.0f, 0.0f, 0.0f},
                                      {161.0f, h + 36.0f, 0.0f, 1.0f, -1.0f},
                                      {109.0f, h + 36.0f, 0.0f, 0.0f, -1.0f}};
            DrawQuad(context, m_sampler, m_arrow, down);
        }
    }
    EndFrameDraw(context);
}

// ---- UiVersus_WeatherSelect ----

UiVersus_WeatherSelect::UiVersus_WeatherSelect(InitParamBase& param)
    : UiFrame_Model(param, hq::kWindowFile, hq::kWindowBorder) {
    PlaceSelectFrame(*this, m_transition, -120, -170, 240, 340, -250.0f, -50.0f);
    // Parameters of another type leave the list without weathers and without an opener. The table
    // pointers are used only inside this constructor; what is kept is the weak handle and the list
    // of allowed flags.
    const auto* own = dynamic_cast<const InitParam*>(&param);
    const tpk::TpoValue* weathers = own ? own->weathers : nullptr;
    if (own) m_opener = own->opener;
    m_allowed = versus::AllowedWeathers(weathers, own ? own->allowed : nullptr);

    UiCursor_Model::Param settings = hq::MenuButtonParam(0, 5);
    settings.decided = &UiVersus_WeatherSelect::OnWeatherDecided;
    settings.context = this;
    m_cursor.Initialize(this, UiCursor_Model::kDefaultFile, 20.0f, settings);
    // The loop follows m_allowed but reads rows from weathers unchecked, so AllowedWeathers must
    // return an empty list when weathers is null. Weathers the map does not allow are added as
    // disabled buttons instead of being left out. This keeps the item value equal to the weather's
    // table row, the number that is stored. The third weather, for example, has value 2 and its
    // top edge at 20 + 50 * 2 = 120.
    for (size_t i = 0; i < m_allowed.size(); ++i) {
        ui::CursorBase::ItemDesc item;
        item.rect = {20, 20 + 50 * static_cast<int32_t>(i), 200, 40};
        item.value = i;
        const tpk::TpoValue* row = weathers->GetElement(static_cast<int32_t>(i));
        const char16_t* key = TpoText(row, 0);
        m_cursor.AddButton(item, hq::Text(key ? key : u"").c_str(), m_allowed[i] != 0, false);
    }
}

void UiVersus_WeatherSelect::Update(const UpdateParam& param) {
    UpdateTransition(param);
    if (hq::ReadsInput(*this, param) && !m_cursor.IsDeciding()) {
        const xgs::UiInput::DeviceSet& set = hq::MenuSet(*this, *param.activeInput);
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        const bool moved = MoveByRepeat(m_cursor, repeat);
        const ui::CursorBase::Item* current = m_cursor.GetCurrent();
        // Highlighting a weather the map does not allow leaves the last preview standing. The
        // opener is locked for each use because it is held only weakly; if it is gone, the preview
        // is skipped.
        if (moved && current && Allowed(current->value)) {
            if (auto opener = xgs::ui::LockAs<UiVersus_MapSelect>(m_opener))
                opener->ShowPreview(static_cast<int32_t>(current->value));
        }
        if (pressed & xgs::kUiDecide) {
            // A weather the map does not allow has no refusal: nothing happens.
            m_cursor.Decide();
        } else if (pressed & xgs::kUiCancel) {
            ui::PlayMenuSe(versus::kCancelSe);
            CloseScreen(*this);
            return;
        }
    }
    m_cursor.Update(param.elapsed);
}

// The end of the choice. Map and weather are stored in one step, and only while the map select
// still exists, since the map number comes from it. This must happen before the map select is
// closed; the menu's panel reads both values again when its input returns.
void UiVersus_WeatherSelect::OnWeatherDecided(ui::CursorBase::Item* item, void* context) {
    auto* screen = static_cast<UiVersus_WeatherSelect*>(context);
    if (!item || !screen || screen->IsClosed()) return;
    auto opener = xgs::ui::LockAs<UiVersus_MapSelect>(screen->m_opener);
    if (opener) {
        if (GameDataMgr* data = GameDataMgr::GetInstance()) {
            data->Progress().versus[0] = opener->GetSelectedMap();
            data->Progress().versus[1] = static_cast<int32_t>(item->value);
        }
        CloseScreen(*opener.object);
    }
    // The list closes itself even if the map select is gone, so it cannot be left open on its own.
    CloseScreen(*screen);
}

void UiVersus_WeatherSelect::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    EndFrameDraw(context);
}

// ---- UiVersus_RaderSetting ----

namespace {
// The anchor names are in the order in which Draw passes its points: left top, right top, left
// bottom, right bottom.
constexpr const char16_t* const kRadarBaseCorners[] = {u"LT", u"RT", u"LB", u"RB"};
constexpr const char16_t* const kRadarButtonAnchors[] = {u"left", u"right"};
constexpr const char16_t* const kRadarArrowNode[] = {u"Arrow01"};
// The row number is the player number as well: it selects the label, the stored switch and the
// cursor item.
constexpr const char16_t* kRadarRowKeys[UiVersus_RaderSetting::kRows] = {u"VsMode_Radar1P", u"VsMode_Radar2P"};
constexpr int32_t kRadarRowY[UiVersus_RaderSetting::kRows] = {100, 187};
constexpr int32_t kRadarRowHeight = 40;

// Opens one model file and loads each of the given slots from its document. If the file does not
// open, the slots are left as they are.
void LoadRadarSlots(UiCursor_File& file, const char16_t* path, const char16_t* const* anchors, int32_t count,
               std::initializer_list<UiCursor_ModelSlot*> slots) {
    if (!file.Open(path, "UiVersus_RaderSetting")) return;
    for (UiCursor_ModelSlot* slot : slots) slot->Load(file.Document(), anchors, count);
}

// Fades the highlight of a base model through the alpha of one material colour. The parameter
// takes raw 32-bit words, so the floats are passed by their bit pattern: 1.0 goes in as
// 0x3F800000, not as the integer 1. A slot without a model is passed over.
void SetRadarHighlight(UiCursor_ModelSlot& slot, float alpha) {
    AnimationModel* model = slot.Model();
    if (!model) return;
    const float colour[4] = {1.0f, 1.0f, 1.0f, alpha};
    uint32_t words[4];
    for (int i = 0; i < 4; ++i) words[i] = std::bit_cast<uint32_t>(colour[i]);
    model->SetMaterialParameter(u"SelectBase", u"prog_control_color", words);
}
}  // namespace

UiVersus_RaderSetting::UiVersus_RaderSetting(InitParamBase& param)
    : UiFrame_Model(param, hq::kWindowFile, hq::kWindowBorder) {
    PlaceSelectFrame(*this, m_transition, -550, -150, kWidth, 300, 0.0f, 0.0f);
    m_cursor.SetFrame(this);
    m_cursor.SetMode(ui::CursorBase::kModeList);
    m_cursor.SetWrapMode(0);
    m_cursor.ClearItems();
    GameDataMgr* data = GameDataMgr::GetInstance();
    for (int32_t row = 0; row < kRows; ++row) {
        ui::CursorBase::ItemDesc item;
        // The margin of 50 on both sides puts the middle of each item on the middle of the frame,
        // which Draw relies on when it splits a row into label and value.
        item.rect = {50, kRadarRowY[row], kWidth - 100, kRadarRowHeight};
        item.value = static_cast<uint64_t>(row);
        m_cursor.AddItem(item);
        m_rows[row].label = hq::Text(kRadarRowKeys[row]);
        // Any stored value but 0 counts as on, and without game data the rows start as on.
        m_rows[row].on = !data || data->Progress().versusRadar[row] != 0;
    }
    LoadRadarSlots(m_baseFile, kSelectBaseFile, kRadarBaseCorners, 4, {&m_base});
    LoadRadarSlots(m_buttonFile, kButtonFile, kRadarButtonAnchors, 2, {&m_buttons[0], &m_buttons[1]});
    LoadRadarSlots(m_arrowFile, kArrowFile, kRadarArrowNode, 1, {&m_arrows[0], &m_arrows[1]});
    // The two button slots come from the same file and differ in the track they play: Draw uses
    // slot 1 for the selected row and slot 0 for the other.
    m_buttons[0].PlayTrack(0, 2);
    m_buttons[1].PlayTrack(3, 2);
    m_arrows[0].PlayTrack(0, 2);
    m_arrows[1].PlayTrack(1, 2);
}

// Sets the selected player's radar and stores it straight away. Asking for the state it already
// has does nothing, so a held direction, which keeps arriving as a repeat, does not store or sound
// again.
void UiVersus_RaderSetting::Switch(bool on) {
    Row& row = m_rows[m_selected];
    if (row.on == on) return;
    row.on = on;
    StoreRadar(m_selected, on ? 1 : 0);
    ui::PlayMenuSe(ui::kCursorMoveSe);
    // A flash of the second arrow model at every change.
    m_arrows[1].PlayTrack(1, 2);
}

void UiVersus_RaderSetting::Update(const UpdateParam& param) {
    UpdateTransition(param);
    if (hq::ReadsInput(*this, param)) {
        const xgs::UiInput::DeviceSet& set = hq::MenuSet(*this, *param.activeInput);
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        const bool moved = MoveByRepeat(m_cursor, repeat);
        // Taken over before left and right are read, so a switch in the same frame applies to the
        // newly highlighted row.
        if (moved && m_cursor.GetCurrent()) m_selected = static_cast<int32_t>(m_cursor.GetCurrent()->value);
        // Left means on and right means off; they are fixed directions and not a toggle. If both
        // arrive in one frame, left is handled last and the row ends as on.
        if (repeat & xgs::kUiRight) Switch(false);
        if (repeat & xgs::kUiLeft) Switch(true);
        if (pressed & (xgs::kUiDecide | xgs::kUiCancel)) {
            // Every change is stored already: both only close.
            ui::PlayMenuSe(versus::kCancelSe);
            CloseScreen(*this);
            return;
        }
    }
    m_cursor.Follow();
    for (UiCursor_ModelSlot* slot : {&m_buttons[0], &m_buttons[1], &m_arrows[0], &m_arrows[1]})
        slot->UpdateTracks(param.elapsed);
}

void UiVersus_RaderSetting::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    // The frame's middle is also the middle of each item. In a frame 1000 wide an item runs from
    // 50 to 950, so the label takes 50 to 500 and the value 500 to 950.
    const auto half = static_cast<float>(kWidth) / 2.0f;
    for (int32_t row = 0; row < kRows; ++row) {
        const ui::CursorBase::Item* item = m_cursor.GetItem(row);
        if (!item) continue;
        const auto x = static_cast<float>(item->rect.x), y = static_cast<float>(item->rect.y);
        const auto h = static_cast<float>(item->rect.height);
        const float corners[4][2] = {{x, y}, {half, y}, {x, y + h}, {half, y + h}};
        // Both rows are drawn with the one m_base slot, so the highlight has to be set before
        // every draw, with 0 as well as 1. Without the 0, a row would keep the highlight set for
        // the row before it.
        SetRadarHighlight(m_base, row == m_selected ? 1.0f : 0.0f);
        m_base.Draw(context, corners, 4, 25.0f);
    }
    for (int32_t row = 0; row < kRows; ++row) {
        const ui::CursorBase::Item* item = m_cursor.GetItem(row);
        if (!item) continue;
        const auto y = static_cast<float>(item->rect.y) + static_cast<float>(item->rect.height) / 2.0f;
        // The button spans the right half of the row at its vertical middle: y is 100 + 20 = 120
        // for the first row and 187 + 20 = 207 for the second.
        const float anchors[2][2] = {{half, y}, {static_cast<float>(item->rect.x + item->rect.width), y}};
        m_buttons[row == m_selected ? 1 : 0].Draw(context, anchors, 2, 25.0f);
    }
    if (xgl::Font* font = UiResource::CurrentFont()) {
        font->SetBorder(xgl::Font::kMaterialBordered, kBlack, 3.0f);
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        const int32_t centred = ui::kTextCenterX | ui::kTextCenterY;
        text.scale = 1.0f;
        ui::DrawTextAligned(text, {0.0f, 30.0f, static_cast<float>(kWidth), 32.0f},
                            hq::Text(u"VsMode_RadarTitle").c_str(), ui::kTextCenterX);
        for (int32_t row = 0; row < kRows; ++row) {
            const ui::CursorBase::Item* item = m_cursor.GetItem(row);
            if (!item) continue;
            const auto x = static_cast<float>(item->rect.x), y = static_cast<float>(item->rect.y);
            const auto w = static_cast<float>(item->rect.width / 2), h = static_cast<float>(item->rect.height);
            // The scale is set anew for label and value because both use the same text object.
            text.scale = 0.8f;
            ui::DrawTextAligned(text, {x, y, w, h}, m_rows[row].label.c_str(), centred);
            text.scale = 1.0f;
            const std::u16string value = hq::Text(m_rows[row].on ? u"VsMode_RadarOn" : u"VsMode_RadarOff");
            ui::DrawTextAligned(text, {x + w, y, w, h}, value.c_str(), centred);
        }
        font->EndDraw(context);
        font->SetBorder(xgl::Font::kMaterialPlain, kBlack, 0.0f);
    }
    if (const ui::CursorBase::Item* item = m_cursor.GetItem(m_selected)) {
        // The arrow points the way that changes the value.
        const float y = static_cast<float>(item->rect.y) + static_cast<float>(item->rect.height) / 2.0f;
        // In a frame 1000 wide the arrow stands at 950 - 50 = 900 while the radar is on and at 500
        // + 50 = 550 while it is off. One model serves both sides, turned by half a turn for the
        // right one.
        if (m_rows[m_selected].on) {
            const float at[1][2] = {{static_cast<float>(item->rect.x + item->rect.width) - 50.0f, y}};
            m_arrows[0].Draw(context, at, 1, 35.0f, std::numbers::pi_v<float>);
        } else {
            const float at[1][2] = {{half + 50.0f, y}};
            m_arrows[0].Draw(context, at, 1, 35.0f);
        }
    }
    EndFrameDraw(context);
}
