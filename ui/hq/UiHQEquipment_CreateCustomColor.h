#pragma once
// The custom colour editor of one palette entry (cell 0-23: row = cell / 12,
// 0 primary and 1 secondary; column = cell mod 12) of a player's current
// soldier: three sliders, hue 0-360 and saturation and value 0-100, opened
// on the entry's colour. Up and down pick a slider, left and right move it
// by one (the cursor sound only when it moved). The soldier view previews
// the edited colour every update (screen message 5); decide stores it (alpha
// 1) into the entry and makes the entry its row's chosen colour; cancel
// gives the view the entry's stored colour back. Its bars, slider arrows
// and result chip are models whose nodes and material parameters it sets.
//
// A model file that is missing stays unbuilt (traced); a node it lacks is
// not placed.
//
// Main thread but for Draw (render thread), as ui::FrameBase. Owned by the
// UI core. Units: frame pixels, degrees, percent.
#include <cstdint>

#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiCursor_Panel.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"

class UiHQEquipment_CreateCustomColor : public UiFrame_Model {
public:
    static constexpr const char16_t* kFocusFile = u"app:/Menu/FreeColorFocusFrame.tpo";
    static constexpr const char16_t* kHueFile = u"app:/Menu/FreeColorBar_Hue.tpo";
    static constexpr const char16_t* kGradientFile = u"app:/Menu/FreeColor_HSVGradiant.tpo";
    static constexpr const char16_t* kArrowFile = u"app:/Menu/FreeColorBarArrow.tpo";
    static constexpr const char16_t* kResultFile = u"app:/Menu/FreeColorResult.tpo";
    enum Slider : int32_t { kHue = 0, kSaturation = 1, kValue = 2 };
    enum Model : int32_t { kHueBar = 0, kSaturationBar, kValueBar, kArrow, kResult, kModels };

    struct InitParam : InitParamBase {
        int32_t player = 0;
        int32_t cell = 0;
    };

    explicit UiHQEquipment_CreateCustomColor(InitParamBase& param);
    ~UiHQEquipment_CreateCustomColor() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    int32_t GetHue() const { return m_hue; }
    int32_t GetSaturation() const { return m_saturation; }
    int32_t GetValue() const { return m_value; }
    int32_t GetRow() const { return m_row; }
    int32_t GetColumn() const { return m_column; }
    bool HasModel(int32_t model) const { return model >= 0 && model < kModels && m_models[model].HasModel(); }
    const UiCursor_SlidePanelCursor& GetCursor() const { return m_cursor; }
    // The edited colour, alpha 1.
    void EditedColour(float (&rgba)[4]) const;

private:
    void StoredColour(float (&rgba)[4]) const;

    UiCursor_SlidePanelCursor m_cursor;
    UiTransition_Transform m_transition;
    UiCursor_File m_files[kModels];
    UiCursor_ModelSlot m_models[kModels];
    int32_t m_player = 0;
    int32_t m_hue = 0;
    int32_t m_value = 0;
    int32_t m_saturation = 0;
    int32_t m_row = 0;
    int32_t m_column = 0;
};

namespace hq {
// Opens the editor on the player's palette cell (0-23; nothing outside, nor
// without a UI system).
xgs::ui::ObjectWeak OpenCustomColor(int32_t player, int32_t cell);
}  // namespace hq
