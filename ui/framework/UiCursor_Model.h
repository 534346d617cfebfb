#pragma once
// The common button list of dialogs and menus: each item is a button drawn
// as a model stretched between its anchor nodes "left" and "right" (from a
// cursor file, normally "app:/Menu/Button01.tpo"), with a text label, an
// optional turning arrow or must-clear mark to its left, a slide of the
// selected button 20 pixels to the right (the newly selected button glides
// out and the one before glides back, halving the distance at each draw),
// and a press animation before the decided callback runs.
//
// The button's look comes from its button entry, not from the item's
// enabled switch (which only steers navigation): an entry that is not
// decidable draws disabled (model role 2) and refuses Decide; the current
// item draws selected (3), or pressed (1) while deciding; the rest normal
// (0). Each role is its own model with its own material-animation track.
//
// The owning screen calls Initialize (the first call loads the file, the
// models and, when an icon is asked for, the icon textures; later calls
// rebind and clear the items but keep them), AddButton, feeds its input to
// Move and Decide, calls Update once per frame and Draw from its own Draw
// between the frame's BeginFrameDraw and EndFrameDraw. Moves play
// "カーソル移動", a decide "決定".
//
// Threads as ui::CursorBase: everything but Draw on the main thread; Draw on
// the render thread (it halves the slide offset), never at the same time.
// A member of its screen; it owns its file, models, textures and sampler.
// Units: pixels of the bound frame; the model scale multiplies the anchor
// nodes; the slide offset in pixels; the arrow phase in half turns.
#include <cstdint>
#include <map>
#include <string>

#include "graphics/device/SamplerState.h"
#include "graphics/device/TextureFile.h"
#include "ui/framework/CursorBase.h"
#include "ui/framework/UiCursorSlot.h"

class UiCursor_Model : public ui::CursorBase {
public:
    static constexpr const char16_t* kDefaultFile = u"app:/Menu/Button01.tpo";
    static constexpr const char16_t* kArrowTexture = u"app:/Menu/CircleArrowRotation.dds";
    static constexpr const char16_t* kMustClearTexture = u"app:/Menu/MustClearMission.dds";
    static constexpr int32_t kAnchors = 2;
    // The anchor nodes in the order left, right.
    static const char16_t* const kAnchorNodes[kAnchors];
    // Buttons narrower than this are drawn this wide.
    static constexpr int32_t kMinButtonWidth = 125;
    // How far the selected button rests right of its place.
    static constexpr float kSlide = 20.0f;
    static constexpr float kIconSize = 20.0f;
    static constexpr float kArrowStep = 0.02f;
    // A label is shrunk to fit the maximum width as if it were this much
    // wider than measured.
    static constexpr float kLabelWidthFactor = 1.2f;
    // The gap a label keeps before the end of its button.
    static constexpr float kLabelEndMargin = 8.0f;

    // (current item, the settings' context).
    using Callback = void (*)(Item* item, void* context);

    struct Param {
        uint8_t scrollList = 0;  // items are laid out by index and scroll with the frame
        uint8_t clip = 0;        // with scrollList: only items wholly inside the frame
        uint8_t slide = 1;
        uint8_t centerLabel = 0;
        uint8_t arrowIcon = 0;      // the turning arrow beside buttons that are not decidable
        uint8_t mustClearIcon = 0;  // the must-clear mark beside buttons that carry it
        int32_t labelOffsetX = 0;
        int32_t labelOffsetY = 0;
        int32_t maxLabelWidth = 0;  // 0: no limit
        float labelScaleX = 0.9f;
        float labelScaleY = 0.9f;
        float letterSpacing = 3.0f;
        float edgeWidth = 3.0f;
        float iconOffsetX = -20.0f;
        int32_t wrapMode = 0;
        Callback decided = nullptr;
        Callback refused = nullptr;
        void* context = nullptr;
    };

    struct ButtonInfo {
        std::u16string label;
        bool decidable = false;
        bool mustClear = false;
    };

    UiCursor_Model();
    ~UiCursor_Model() override;

    void Initialize(ui::FrameBase* frame, const char16_t* file, float modelScale, const Param& param);
    // Appends the item and its button entry; returns its index.
    int32_t AddButton(const ItemDesc& item, const char16_t* label, bool decidable, bool mustClear);
    // A decidable current button starts its press (the decided callback
    // follows when the press track has ended) and plays "決定"; any other
    // calls the refused callback at once. Ignored while deciding.
    void Decide();
    // Once per frame: the decided callback when the press has ended, Follow,
    // the tracks (by the elapsed time, in frames), the arrow's turn.
    void Update(float elapsed);
    void Follow() override;
    // Halves the slide offset, then in list mode draws the buttons, their
    // icons and their labels.
    void Draw(xgl::gs::Context& context) override;

    // Replaces the label of an item index's button; an index without one
    // gets an entry with that label (not decidable, no mark) and no item.
    void SetButtonText(int32_t index, const std::u16string& label);
    // The entry of an item index (an empty, undecidable one when it has none).
    const ButtonInfo& GetButton(int32_t index) const;
    // Replaces an existing entry's label (menus relabel when the language
    // changes); nothing for an index without an entry.
    void SetLabel(int32_t index, const std::u16string& label) {
        if (auto entry = m_buttons.find(index); entry != m_buttons.end()) entry->second.label = label;
    }
    // Switches an existing entry between decidable and drawn inactive
    // (settings rows a screen disables); nothing for an index without one.
    void SetDecidable(int32_t index, bool decidable) {
        if (auto entry = m_buttons.find(index); entry != m_buttons.end()) entry->second.decidable = decidable;
    }
    const Param& GetParam() const { return m_param; }
    bool IsLoaded() const { return m_loaded; }
    bool IsDeciding() const { return m_deciding != 0; }
    float GetSlideOffset() const { return m_slideOffset; }
    float GetArrowPhase() const { return m_arrowPhase; }
    float GetModelScale() const { return m_modelScale; }
    // x, y, width, height.
    const float* GetDisplayedRect() const { return m_displayed.v; }
    void SetHideHighlight(bool hide) { m_hideHighlight = hide ? 1 : 0; }
    UiCursor_ModelSlot& Slot(int32_t role) { return m_slots[role]; }
    bool HasIcons() const { return m_iconsLoaded; }

protected:
    void OnJump(Item& item) override;
    void OnMove(Item& item) override;

private:
    struct Placement {
        const Item* item;
        int32_t index;
        float x, y, slide;
    };
    void Load(const char16_t* file);
    // The drawn place of item i, false when a scrolling list leaves it out.
    bool Place(int32_t index, const Rect& current, const Rect& previous, Placement& out) const;
    // The width a label starting at `left` may take on its placed button.
    float LabelRoom(const Placement& at, float left) const;
    void DrawIcon(xgl::gs::Context& context, const Placement& at, bool arrow);

    Param m_param;
    std::map<int32_t, ButtonInfo> m_buttons;
    UiCursor_DisplayedRect m_displayed;
    Rect m_movedTo{-1, -1, -1, -1};
    Rect m_movedFrom{-1, -1, -1, -1};
    UiCursor_File m_file;
    UiCursor_ModelSlot m_slots[UiCursor_ModelSlot::kRoles];
    float m_modelScale = 1.0f;
    bool m_loaded = false;
    uint8_t m_hideHighlight = 0;
    uint8_t m_deciding = 0;
    float m_slideOffset = kSlide;
    float m_arrowPhase = 0.0f;
    bool m_iconsLoaded = false;
    xgl::gs::TextureFile m_arrowTexture;
    xgl::gs::TextureFile m_mustClearTexture;
    xgl::gs::SamplerState m_sampler;
};
