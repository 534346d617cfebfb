/*
 * Turns three integer sliders into one colour and keeps the soldier view in step with it until the
 * player decides or cancels. The constructor splits the cell into row and column, reads that
 * palette entry and converts it to hue, saturation and value; from then on these integers are the
 * editing state. Update changes them, converts them back through EditedColour and sends the result
 * as a preview, while the palette itself is written only on decide. Draw works from the same
 * integers to colour the bars, place the arrows and fill the result chip.
 */
#include "ui/hq/UiHQEquipment_CreateCustomColor.h"

#include <algorithm>
#include <bit>

#include "animation_physics/animation/AnimationModel.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/UiInput.h"
#include "graphics/font/Font.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiResource.h"
#include "ui/hq/HqColour.h"
#include "ui/hq/HqCommon.h"
#include "ui/hq/HqText.h"
#include "ui/hud/HudLabels.h"

namespace {

constexpr float kEditorScale = 25.0f;
constexpr float kBarLeft = 256.0f;
constexpr float kBarLength = 480.0f;
constexpr float kBarRight = kBarLeft + kBarLength;
// Each bar's top and bottom edge.
constexpr float kBarTop[3] = {70.0f, 134.0f, 196.0f};
constexpr float kBarBottom[3] = {90.0f, 154.0f, 216.0f};
constexpr const char16_t* kGradientMaterial = u"ColorBar_HSVGradiant";
// Upper ends indexed by Slider, in the units the members hold; the lower end is 0 for all three.
constexpr int32_t kSliderTop[3] = {360, 100, 100};

struct SliderItem {
    int32_t x, y, width, height;
};
// Each row is 64 high and encloses its bar: the first spans 48 to 112 around the bar at 70 to 90,
// the second 112 to 176 around 134 to 154. Moving a row means moving its bar edges and its text
// line in Draw as well.
constexpr SliderItem kSliderItems[3] = {{100, 48, 750, 64}, {100, 112, 750, 64}, {100, 176, 750, 64}};

// Material parameters are passed as raw words, so the float's bits are copied, not its value
// converted: 1.0f becomes 0x3F800000, not 1.
void ColourWords(const float (&rgba)[4], uint32_t (&words)[4]) {
    for (int32_t c = 0; c < 4; ++c) words[c] = std::bit_cast<uint32_t>(rgba[c]);
}

}  // namespace

namespace hq {
xgs::ui::ObjectWeak OpenCustomColor(int32_t player, int32_t cell) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system || cell < 0 || cell >= kPaletteCells) return {};
    UiHQEquipment_CreateCustomColor::InitParam param;
    param.player = player;
    param.cell = cell;
    return system->Create<UiHQEquipment_CreateCustomColor>(param);
}
}  // namespace hq

UiHQEquipment_CreateCustomColor::UiHQEquipment_CreateCustomColor(InitParamBase& param)
    : UiFrame_Model(param, u"app:/Menu/Window01.tpo", hq::kWindowBorder) {
    int32_t cell = 0;
    // With a parameter block of another type the editor falls back to player 0 and cell 0. The
    // clamp keeps the row and column valid even when the frame is created without OpenCustomColor,
    // which refuses such cells instead.
    if (auto* own = dynamic_cast<InitParam*>(&param)) {
        m_player = own->player;
        cell = std::clamp(own->cell, 0, hq::kPaletteCells - 1);
    }
    hq::PlaceFrame(*this, -500, -200, 1000, 400, 0.0f, 0.0f, 0.0f);
    const float in[4] = {200.0f, 0.0f, 0.0f, 1.0f}, open[4] = {-200.0f, 0.0f, 0.0f, 1.0f};
    m_transition.SetOffsets(in, open, in);
    m_transition.duration = hq::kSlideSeconds;
    SetTransition(&m_transition);
    EnableInput(m_player);
    SetCovers(false);

    UiCursor_SlidePanelCursor::Param cursor;
    cursor.wrapMode = 0;
    m_cursor.Initialize(this, ui::CursorBase::kModeList, kFocusFile, kEditorScale, cursor);
    for (int32_t i = 0; i < 3; ++i) {
        ui::CursorBase::ItemDesc item;
        item.rect = {kSliderItems[i].x, kSliderItems[i].y, kSliderItems[i].width, kSliderItems[i].height};
        // The value is the Slider index; Update uses it to pick the member to change and its upper
        // end.
        item.value = static_cast<uint64_t>(i);
        m_cursor.AddItem(item);
    }

    // Cell 17 gives row 1, column 5. Both must be set before StoredColour, which reads them.
    m_row = cell / hq::kPaletteColours;
    m_column = cell % hq::kPaletteColours;
    float stored[4];
    StoredColour(stored);
    const hq::Hsv hsv = hq::RgbToHsv(stored[0], stored[1], stored[2]);
    m_hue = hsv.hue;
    m_saturation = hsv.saturation;
    m_value = hsv.value;

    const char16_t* files[kModels] = {kHueFile, kGradientFile, kGradientFile, kArrowFile, kResultFile};
    // This node order must match the corner order in Draw, since positions are handed over by
    // index.
    const char16_t* corners[] = {u"LT", u"RT", u"LB", u"RB"};
    const char16_t* arrow[] = {u"FreeColorBarArrow"};
    const char16_t* result[] = {u"FreeColorBarResultColor", u"FreeColorBarResultFrame"};
    // The saturation and value bars open the same file twice because each needs a model of its
    // own: Draw gives them different end colours. A file that fails to open is skipped and the
    // other models still load.
    for (int32_t m = 0; m < kModels; ++m) {
        if (!m_files[m].Open(files[m], "UiHQEquipment_CreateCustomColor")) continue;
        if (m <= kValueBar) m_models[m].Load(m_files[m].Document(), corners, 4);
        else if (m == kArrow) m_models[m].Load(m_files[m].Document(), arrow, 1);
        else m_models[m].Load(m_files[m].Document(), result, 2);
    }
}

UiHQEquipment_CreateCustomColor::~UiHQEquipment_CreateCustomColor() {
    // The models were loaded from the files' documents, so they go first.
    for (UiCursor_ModelSlot& model : m_models) model.Release();
    for (UiCursor_File& file : m_files) file.Release();
}

void UiHQEquipment_CreateCustomColor::StoredColour(float (&rgba)[4]) const {
    hq::PaletteColour(m_player, m_row, m_column, rgba);
}

void UiHQEquipment_CreateCustomColor::EditedColour(float (&rgba)[4]) const {
    // Hue is passed in degrees, the two percentages as fractions. Hue 120, saturation 100 and
    // value 50 give (0, 0.5, 0).
    hq::ConvertHsvToRgb(static_cast<float>(m_hue), static_cast<float>(m_saturation) / 100.0f,
                        static_cast<float>(m_value) / 100.0f, rgba);
}

void UiHQEquipment_CreateCustomColor::Update(const UpdateParam& param) {
    UpdateTransition(param);
    if (IsClosed()) return;
    // While input is not read, no preview is sent either; only the cursor animation goes on.
    if (!hq::ReadsInput(*this, param)) {
        m_cursor.UpdateAnimations(param.elapsed);
        return;
    }
    const xgs::UiInput::DeviceSet& set = param.activeInput->GetPadBindings(m_player);
    // Moves and slider steps use the repeat word, so holding a direction keeps going; decide and
    // cancel use the pressed word.
    const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
    const uint32_t pressed = set.words[xgs::UiInput::kPressed];
    int32_t dirs = 0;
    if (repeat & xgs::kUiUp) dirs |= ui::CursorBase::kDirPrevious;
    if (repeat & xgs::kUiDown) dirs |= ui::CursorBase::kDirNext;
    m_cursor.Move(dirs, 0);

    if (pressed & xgs::kUiDecide) {
        float colour[4];
        EditedColour(colour);
        // Without a palette row nothing is stored, but the preview, the sound and the closing
        // still follow.
        if (ColorRecord* record = hq::PaletteRow(m_player, m_row)) {
            for (int32_t c = 0; c < 3; ++c) record->colours[m_column][c] = colour[c];
            record->colours[m_column][3] = 1.0f;
            record->selected = m_column;
        }
        hq::SendColourPreview(m_player, m_row, colour);
        ui::PlayMenuSe(ui::kCursorDecideSe);
        OnCloseRequest();
        RequestClose();
        return;
    }
    if (pressed & xgs::kUiCancel) {
        // The entry's own floats are sent, not a colour rebuilt from the sliders, because whole
        // degrees and percents cannot express every stored colour.
        float stored[4];
        StoredColour(stored);
        hq::SendColourPreview(m_player, m_row, stored);
        ui::PlayMenuSe(u"キャンセル");
        OnCloseRequest();
        RequestClose();
        return;
    }
    // Read after the cursor move, so a sideways step in the same update acts on the newly picked
    // slider. With no current item the hue slider is used.
    const ui::CursorBase::Item* current = m_cursor.GetCurrent();
    const int32_t slider = current ? static_cast<int32_t>(current->value) : kHue;
    int32_t* values[3] = {&m_hue, &m_saturation, &m_value};
    if (slider >= kHue && slider <= kValue && (repeat & (xgs::kUiLeft | xgs::kUiRight))) {
        int32_t& v = *values[slider];
        const int32_t before = v;
        // Right wins when both directions are held. The ends do not wrap: a step right at hue 360
        // stays at 360.
        v = std::clamp(v + ((repeat & xgs::kUiRight) ? 1 : -1), 0, kSliderTop[slider]);
        if (v != before) ui::PlayMenuSe(ui::kCursorMoveSe);
    }
    float colour[4];
    EditedColour(colour);
    hq::SendColourPreview(m_player, m_row, colour);
    m_cursor.UpdateAnimations(param.elapsed);
}

void UiHQEquipment_CreateCustomColor::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    const float hue = static_cast<float>(m_hue), s = static_cast<float>(m_saturation) / 100.0f,
                v = static_cast<float>(m_value) / 100.0f;
    // Sets the two end colours of a bar before it is drawn; a bar whose model did not load is
    // passed over.
    const auto gradient = [&](UiCursor_ModelSlot& bar, const float (&from)[4], const float (&to)[4]) {
        AnimationModel* model = bar.Model();
        if (!model) return;
        uint32_t words[4];
        ColourWords(from, words);
        model->SetMaterialParameter(kGradientMaterial, u"prog_control_color_1", words);
        ColourWords(to, words);
        model->SetMaterialParameter(kGradientMaterial, u"prog_control_color_2", words);
    };
    // Each bar shows what moving its own slider would do with the other two held. At hue 0 and
    // value 50 the saturation bar runs from grey (0.5, 0.5, 0.5) to (0.5, 0, 0). The hue bar gets
    // no colours from here.
    float from[4], to[4];
    hq::ConvertHsvToRgb(hue, 0.0f, v, from);
    hq::ConvertHsvToRgb(hue, 1.0f, v, to);
    gradient(m_models[kSaturationBar], from, to);
    hq::ConvertHsvToRgb(hue, s, 0.0f, from);
    hq::ConvertHsvToRgb(hue, s, 1.0f, to);
    gradient(m_models[kValueBar], from, to);
    for (int32_t bar = kHueBar; bar <= kValueBar; ++bar) {
        const float corners[4][2] = {{kBarLeft, kBarTop[bar]}, {kBarRight, kBarTop[bar]},
                                     {kBarLeft, kBarBottom[bar]}, {kBarRight, kBarBottom[bar]}};
        m_models[bar].Draw(context, corners, 4, kEditorScale);
    }
    // The arrow sits on the bar's top edge at the slider's share of the length: hue 180 gives 0.5
    // * 480 + 256 = 496. One arrow model is drawn three times.
    const float fractions[3] = {hue / 360.0f, s, v};
    for (int32_t bar = 0; bar < 3; ++bar) {
        const float at[1][2] = {{fractions[bar] * kBarLength + kBarLeft, kBarTop[bar]}};
        m_models[kArrow].Draw(context, at, 1, kEditorScale);
    }
    if (AnimationModel* model = m_models[kResult].Model()) {
        float colour[4];
        EditedColour(colour);
        uint32_t words[4];
        ColourWords(colour, words);
        model->SetMaterialParameter(u"ResultColor", u"prog_control_color", words);
        // The colour node and the frame node share one position, so the frame surrounds the
        // colour.
        const float at[2][2] = {{800.0f, 300.0f}, {800.0f, 300.0f}};
        m_models[kResult].Draw(context, at, 2, kEditorScale);
    }
    if (hq::MenuTextScope text(context, *this, 3.0f, 4.0f, 0.8f); text.Active()) {
        const char16_t* labels[3] = {u"ColorChange_H", u"ColorChange_S", u"ColorChange_V"};
        const int32_t values[3] = {m_hue, m_saturation, m_value};
        for (int32_t i = 0; i < 3; ++i) {
            // Lines fall at 64, 128 and 192, one in each slider row. The scale is set twice per
            // row because labels are drawn smaller than numbers.
            const float y = 64.0f * static_cast<float>(i + 1);
            text.SetScale(0.8f);
            text.Draw(hq::Text(labels[i]).c_str(), 120.0f, y, 200.0f, 40.0f);
            text.SetScale(1.0f);
            text.Draw(IntToWString(values[i]).c_str(), 750.0f, y, 200.0f, 40.0f);
        }
    }
    EndFrameDraw(context);
}
