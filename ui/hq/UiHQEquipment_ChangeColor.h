#pragma once
// The colour screen of one player: the palette of the soldier the player
// uses now, twelve primary chips above twelve secondary chips (the row's
// chosen one beside each row), a reset button below, a help window and the
// header and footer bars. The cursor moves through columns [primary k,
// secondary k, reset]; moving up or down into a chip row jumps to that row's
// chosen chip. The soldier view previews the highlighted chip with the other
// row's chosen colour (screen message 5, sent every update with input);
// decide on a chip chooses it at once (stored in the game data), on the
// reset button asks "OptionPlayer_ConfirmDefault" and, on yes, reloads the
// soldier's default palette and chooses chip 0 of both rows. Y (pad) or the
// Y key opens the custom colour editor on the highlighted chip. Cancel gives
// the view the chosen pair back and closes with its side frames.
//
// A chip or button file that is missing leaves those models undrawn
// (traced); a missing default colour file keeps the palette and still
// chooses chip 0 of both rows.
//
// Main thread but for Draw (render thread), as ui::FrameBase. Owned by the
// UI core; side frames by weak handles, closed with it. Units: frame pixels.
#include <cstdint>
#include <string>

#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiCursor_Panel.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"

class UiHQEquipment_ChangeColor : public UiFrame_Model {
public:
    static constexpr const char16_t* kChipFile = u"app:/Menu/ColorChipBox.tpo";
    static constexpr int32_t kResetValue = -1;
    // Chip models: normal, pressed, highlighted.
    enum Chip : int32_t { kChipNormal = 0, kChipPressed = 1, kChipHighlighted = 2, kChips = 3 };

    struct InitParam : InitParamBase {
        int32_t player = 0;
    };

    // The grid cursor: a plain box that plays "カーソル移動" on every move.
    class UiCursor_ChangeColor : public UiCursor_SimpleBox {
    protected:
        void OnMove(Item& item) override;
    };

    explicit UiHQEquipment_ChangeColor(InitParamBase& param);
    ~UiHQEquipment_ChangeColor() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    void OnCloseRequest() override;

    // The highlighted cell's value: 0-23 a chip, -1 the reset button.
    int32_t GetPreviewed() const { return m_previewed; }
    bool IsPressing() const { return m_pressing != 0; }
    const UiCursor_ChangeColor& GetCursor() const { return m_cursor; }
    const xgs::ui::ObjectWeak& GetDescription() const { return m_description; }
    const xgs::ui::ObjectWeak& GetResetButton() const { return m_reset; }
    const xgs::ui::ObjectWeak& GetHeader() const { return m_header; }
    const xgs::ui::ObjectWeak& GetFooter() const { return m_footer; }
    bool HasChips() const { return m_chips[kChipNormal].HasModel(); }
    // The reset question's answer (1 yes): the default palette, chip 0 of
    // both rows.
    void OnResetAnswer(int32_t answer);

private:
    int32_t CurrentValue() const;
    std::u16string CellHelp() const;
    void Preview();

    UiCursor_ChangeColor m_cursor;
    UiTransition_Transform m_transition;
    int32_t m_player = 0;
    int32_t m_entry = 0;
    int32_t m_previewed = 0;
    uint8_t m_pressing = 0;
    xgs::ui::ObjectWeak m_description;
    xgs::ui::ObjectWeak m_header;
    xgs::ui::ObjectWeak m_footer;
    xgs::ui::ObjectWeak m_reset;
    xgs::ui::ObjectWeak m_question;
    UiCursor_File m_chipFile;
    UiCursor_ModelSlot m_chips[kChips];
};

// The help window below the palette.
class UiHQEquipment_ChangeColorDescription : public UiFrame_Model {
public:
    explicit UiHQEquipment_ChangeColorDescription(InitParamBase& param);
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    void SetText(const std::u16string& text) { m_text = text; }
    const std::u16string& GetText() const { return m_text; }

private:
    std::u16string m_text;
    UiTransition_Transform m_transition;
};

// The palette's reset button: a button model lit while the cursor is on it,
// a press animation when decided, and the label "ColorChange_Default".
class UiHQEquipment_InitializeColorPallet : public UiFrame_Transparent {
public:
    explicit UiHQEquipment_InitializeColorPallet(InitParamBase& param);
    ~UiHQEquipment_InitializeColorPallet() override;
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    void SetHighlight(bool on);
    void PlayPress();
    bool IsHighlighted() const { return m_highlighted != 0; }
    bool IsPressing() const { return m_pressing != 0; }

private:
    UiTransition_Transform m_transition;
    UiCursor_File m_file;
    UiCursor_ModelSlot m_button;
    uint8_t m_highlighted = 0;
    uint8_t m_pressing = 0;
};

namespace hq {
// Opens the colour screen of the player (empty without a UI system).
xgs::ui::ObjectWeak OpenChangeColor(int32_t player);
}  // namespace hq
