#pragma once
// The cursors that mark a panel rather than a button row:
// - UiCursor_PanelCursor: a field of panel buttons, each a four-corner
//   model (nodes "LT", "RT", "LB", "RB" at the item's corners) from
//   "app:/Menu/PanelButton01.tpo" with a label; items scroll with the frame
//   and only those within it are drawn. The owner decides (Decide plays
//   "決定" and starts the press; the decided callback follows when the
//   press track has ended).
// - UiCursor_SlidePanelCursor: one four-corner frame model (the role it
//   shows, 3 selected unless the owner picks another) that glides to the
//   selected item of a list or grid.
// - UiCursor_SimpleBox: a translucent red box that glides to the selected
//   item.
// Moves play "カーソル移動". Model roles and tracks as UiCursor_ModelSlot.
//
// Threads as ui::CursorBase: everything but Draw on the main thread; Draw on
// the render thread from the owner's Draw between its frame's
// BeginFrameDraw and EndFrameDraw, never at the same time. Members of their
// screen; each owns its file and models. Units: pixels of the bound frame,
// before its scroll offset is subtracted.
#include <cstdint>
#include <map>
#include <string>

#include "ui/framework/CursorBase.h"
#include "ui/framework/UiCursorSlot.h"

// What the two model panel cursors share: the file, the four slots, the
// model scale and the displayed rectangle.
class UiCursor_PanelBase : public ui::CursorBase {
public:
    static constexpr int32_t kAnchors = 4;
    // The anchor nodes in the order LT, RT, LB, RB.
    static const char16_t* const kAnchorNodes[kAnchors];

    UiCursor_PanelBase();
    ~UiCursor_PanelBase() override;

    void Follow() override;
    float GetModelScale() const { return m_modelScale; }
    const float* GetDisplayedRect() const { return m_displayed.v; }
    UiCursor_ModelSlot& Slot(int32_t role) { return m_slots[role]; }
    bool IsFileOpen() const { return m_file.IsOpen(); }

protected:
    // Opens the file (a file that is no parameter document of our version is
    // traced "invalid TPO data" and not used), builds the four slots and
    // starts tracks 0 (mode 1), 3 and 2 (mode 2) of the slots of those roles
    // that have material animation.
    void LoadPanels(const char16_t* file, const char* owner);
    void UpdateTracks(float elapsed);
    // The four corners of a rectangle, less the frame's scroll offset.
    void DrawPanel(xgl::gs::Context& context, int32_t role, float x, float y, float width, float height);
    void OnJump(Item& item) override;
    void OnMove(Item& item) override;

    UiCursor_DisplayedRect m_displayed;
    UiCursor_File m_file;
    UiCursor_ModelSlot m_slots[UiCursor_ModelSlot::kRoles];
    float m_modelScale = 1.0f;
};

class UiCursor_PanelCursor : public UiCursor_PanelBase {
public:
    static constexpr const char16_t* kFile = u"app:/Menu/PanelButton01.tpo";
    static constexpr float kEdgeWidth = 3.0f;
    static constexpr float kLetterSpacing = 3.0f;

    using Callback = void (*)(Item* item, void* context);
    struct Param {
        uint8_t centerLabel = 0;
        float labelScaleX = 1.0f;
        float labelScaleY = 1.0f;
        int32_t labelOffsetY = 0;
        int32_t maxLabelWidth = 0;  // 0: no limit
        Callback decided = nullptr;
        void* context = nullptr;
    };

    // List mode (the wrap mode stays as it was), no items, the settings,
    // the file and its slots, no press under way.
    void Initialize(ui::FrameBase* frame, float modelScale, const Param& param);
    // Appends the item and a decidable entry with the label.
    int32_t AddButton(const ItemDesc& item, const char16_t* label);
    // Plays "決定", starts the pressed slot's track 1 from 0 in the mode
    // given (the versus map selection uses 2) and marks the press. Ignored
    // while pressing or without a current item.
    void Decide(int32_t trackMode);
    bool IsDeciding() const { return m_deciding != 0; }
    // The decided callback when the press has ended, Follow, the tracks.
    void Update(float elapsed);
    void Draw(xgl::gs::Context& context) override;

    // The label of an item index (empty when it has none).
    const std::u16string& GetLabel(int32_t index) const;
    const Param& GetParam() const { return m_param; }

private:
    // Item i's corner less the scroll; false when it lies outside the frame.
    bool Place(int32_t index, float& x, float& y) const;

    std::map<int32_t, std::u16string> m_labels;
    Param m_param;
    uint8_t m_deciding = 0;
};

class UiCursor_SlidePanelCursor : public UiCursor_PanelBase {
public:
    struct Param {
        int32_t wrapMode = 0;
    };

    // Binds to the frame in list (2) or grid (3) mode, clears the items and
    // the selection, loads the file and shows role 3.
    void Initialize(ui::FrameBase* frame, int32_t layoutMode, const char16_t* file, float modelScale,
                    const Param& param);
    // Follow and the tracks.
    void UpdateAnimations(float elapsed);
    // The shown role's model at the displayed rectangle.
    void Draw(xgl::gs::Context& context) override;

    int32_t shownRole = UiCursor_ModelSlot::kRoleSelected;
};

class UiCursor_SimpleBox : public ui::CursorBase {
public:
    static constexpr float kColor[4] = {1.0f, 0.3f, 0.3f, 0.5f};

    // The owner calls it once per frame.
    void Follow() override;
    void Draw(xgl::gs::Context& context) override;
    const float* GetDisplayedRect() const { return m_displayed.v; }

protected:
    void OnJump(Item& item) override;
    void OnMove(Item& item) override;

private:
    UiCursor_DisplayedRect m_displayed;
};
