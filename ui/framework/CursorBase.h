#pragma once
// The selection logic every menu cursor shares: a list of selectable items
// (a rectangle, a value of the owner's choosing and an enabled switch), the
// current item, and the rules by which directional input moves the
// selection through a vertical list (mode 2) or a grid of rows (mode 3),
// stopping or wrapping at the ends, skipping disabled items (list) and
// empty rows (grid). It draws nothing: the cursor classes (UiCursor_*.h)
// bind it to a frame, fill its items, react to its notifications (OnJump,
// OnMove, OnItemEnabled) and draw.
//
// Wrapping happens only for a direction that the previous Move allowed
// through its wrapDirs, so a screen that passes 0 stops at the ends even in
// wrap mode 1, and a first Move(2, 2) at the end of a list stays there.
//
// A cursor is a member of the screen that owns it: operations run on the
// main thread inside the screen's construction and Update, Draw on the
// render thread from the screen's Draw (the frame loop keeps the two apart),
// so it holds no lock. Items are shared handles so that the current item
// outlives ClearItems until it is replaced. Units: item rectangles are
// pixels of the bound frame, before its scroll offset is subtracted.
#include <cstdint>
#include <vector>

#include "base/handles/SmartPtr.h"

namespace xgl::gs {
class Context;
}

namespace ui {

class FrameBase;

class CursorBase {
public:
    enum Mode : int32_t {
        kModeNone = 0,
        kModeList = 2,
        kModeGrid = 3,
    };
    // Direction bits of Move; in a grid 1 and 2 move the column.
    enum Direction : int32_t {
        kDirPrevious = 1,
        kDirNext = 2,
        kDirPreviousRow = 4,
        kDirNextRow = 8,
    };
    static constexpr size_t kReservedItems = 16;

    // x, y, width, height.
    struct Rect {
        int32_t x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Rect&) const = default;
    };
    struct Item {
        Rect rect;
        uint64_t value = 0;
        uint8_t enabled = 1;
    };
    // What AddItem is given.
    struct ItemDesc {
        Rect rect;
        uint64_t value = 0;
    };
    using ItemHandle = tpk::ut::SmartPtr<Item>;

    CursorBase();
    virtual ~CursorBase();
    CursorBase(const CursorBase&) = delete;
    CursorBase& operator=(const CursorBase&) = delete;

    // Appends an enabled item; the first item of a cursor without a current
    // one becomes current (OnJump). Returns the new item's index.
    int32_t AddItem(const ItemDesc& desc);
    // Drops every item; the current item stays current until replaced.
    void ClearItems();
    void ClearRows();
    // Grid layout: appends a row of item indices.
    void AddRow(std::vector<int32_t> itemIndices);

    // dirs and wrapDirs are Direction bits; true when the current item
    // changed (OnMove). A list whose reachable items are all disabled stays
    // on the current item; so does a grid with nothing but empty rows ahead.
    bool Move(int32_t dirs, int32_t wrapDirs);
    // List: the item at col clamped into the list (row ignored). Grid: the
    // item at rows[row][col]; a row or column outside the layout changes
    // nothing. OnJump when there is a current item afterwards.
    void SetSelection(int32_t row, int32_t col);
    // List: the item at index clamped into the list. Grid: the item at
    // position index of the first row (outside it: nothing). OnItemEnabled.
    void SetItemEnabled(int32_t index, bool enabled);

    // Once per frame from the cursor's own update: the displayed rectangle
    // follows the current item.
    virtual void Follow() = 0;
    virtual void Draw(xgl::gs::Context& context) = 0;

    void SetMode(int32_t mode) { m_mode = mode; }
    int32_t GetMode() const { return m_mode; }
    void SetWrapMode(int32_t wrapMode) { m_wrapMode = wrapMode; }
    int32_t GetWrapMode() const { return m_wrapMode; }
    int32_t GetRow() const { return m_row; }
    // The current item's index (list) or column (grid).
    int32_t GetIndex() const { return m_index; }
    Item* GetCurrent() const { return m_current.Get(); }
    size_t ItemCount() const { return m_items.size(); }
    // Null outside the list.
    Item* GetItem(int32_t index) const;
    const std::vector<ItemHandle>& Items() const { return m_items; }
    size_t ItemCapacity() const { return m_items.capacity(); }
    const std::vector<std::vector<int32_t>>& Rows() const { return m_rows; }
    FrameBase* GetFrame() const { return m_frame; }
    void SetFrame(FrameBase* frame) { m_frame = frame; }

protected:
    // The selection was set without a move (first item, SetSelection).
    virtual void OnJump(Item& item) { (void)item; }
    virtual void OnMove(Item& item) { (void)item; }
    virtual void OnItemEnabled(Item& item, bool enabled) {
        (void)item;
        (void)enabled;
    }
    // Subclasses rebinding the cursor: index and row 0, no current item.
    void ResetSelection();

private:
    bool MoveList(int32_t dirs, int32_t prevWrap);
    bool MoveGrid(int32_t dirs, int32_t prevWrap);
    // Makes the item current and tells OnMove; false when it already was.
    bool Select(const ItemHandle& item);

    std::vector<ItemHandle> m_items;
    FrameBase* m_frame = nullptr;
    int32_t m_mode = kModeNone;
    int32_t m_wrapMode = 0;
    int32_t m_row = 0;
    int32_t m_index = 0;
    ItemHandle m_current;
    std::vector<std::vector<int32_t>> m_rows;
    int32_t m_wrapState = 0;
};

}  // namespace ui
