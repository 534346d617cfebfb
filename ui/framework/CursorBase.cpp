/*
 * Keeps a list of selectable items and moves one selection through it, either along the list or
 * through rows of item indices. Move dispatches on the mode to MoveList or MoveGrid, which step
 * m_row and m_index and pass the item they land on to Select. Subclasses follow through hooks:
 * OnMove for a step to another item, OnJump for a selection set directly. In a grid the items must
 * be added as well as the rows, because rows hold only indices into the item list.
 */
#include "ui/framework/CursorBase.h"

#include <algorithm>

namespace ui {

namespace {

// [0, count - 1]; 0 for an empty range.
int32_t ClampIndex(int32_t index, int32_t count) { return std::max(0, std::min(index, count - 1)); }

}  // namespace

CursorBase::CursorBase() { m_items.reserve(kReservedItems); }

CursorBase::~CursorBase() {
    ClearRows();
    m_current.Reset();
    m_items.clear();
}

// Returns the new item's index, which AddRow's lists refer to. The first item added while nothing
// is selected becomes the selection and is announced through OnJump.
int32_t CursorBase::AddItem(const ItemDesc& desc) {
    auto item = tpk::ut::MakeShared<Item>();
    item->rect = desc.rect;
    item->value = desc.value;
    item->enabled = 1;
    if (m_items.size() == m_items.capacity()) m_items.reserve(m_items.size() * 2 + 2);
    m_items.push_back(item);
    if (!m_current) {
        m_current = item;
        OnJump(*item);
    }
    return static_cast<int32_t>(m_items.size()) - 1;
}

// Leaves the rows, the position and the current item alone. As m_current still holds its item, the
// next AddItem will not select anything unless ResetSelection was called.
void CursorBase::ClearItems() { m_items.clear(); }

void CursorBase::ClearRows() { m_rows.clear(); }

// The indices are not checked here; a bad one is caught by GetItem when the cursor reaches it.
void CursorBase::AddRow(std::vector<int32_t> itemIndices) { m_rows.push_back(std::move(itemIndices)); }

CursorBase::Item* CursorBase::GetItem(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < m_items.size() ? m_items[static_cast<size_t>(index)].Get()
                                                                      : nullptr;
}

// Calls no hook, so subclasses do not hear of it.
void CursorBase::ResetSelection() {
    m_row = 0;
    m_index = 0;
    m_current.Reset();
}

// True only when the selection changes to another item. m_current is updated before the hook,
// which therefore sees the new state.
bool CursorBase::Select(const ItemHandle& item) {
    if (!item || item.Get() == m_current.Get()) return false;
    m_current = item;
    OnMove(*item);
    return true;
}

// Wrap permission lasts until the next call with a direction. Move(0, kDirNext) only records it; a
// following Move(kDirNext, 0) may then wrap, and clears it for the one after.
bool CursorBase::Move(int32_t dirs, int32_t wrapDirs) {
    // Wrapping is allowed by the call before this one, not by this one.
    const int32_t prevWrap = m_wrapState;
    if (dirs != 0) m_wrapState = 0;
    m_wrapState |= wrapDirs;
    switch (m_mode) {
    case kModeList:
        return MoveList(dirs, prevWrap);
    case kModeGrid:
        return MoveGrid(dirs, prevWrap);
    default:
        return false;
    }
}

// Steps past disabled items until an enabled one is found. Returning to the item it started from
// counts as no move, since Select then gives false.
bool CursorBase::MoveList(int32_t dirs, int32_t prevWrap) {
    const auto count = static_cast<int32_t>(m_items.size());
    if (count == 0) return false;
    const int32_t start = m_index;
    // Every item that can be reached is reached within `count` steps; a list
    // with none enabled ahead would otherwise step for ever.
    for (int32_t tries = 0; tries < count; ++tries) {
        if (dirs & kDirPrevious) --m_index;
        if (dirs & kDirNext) ++m_index;
        if (m_wrapMode == 0) {
            // Without wrapping, a step over either end falls back to the start.
            if (m_index < 0 || m_index >= count) m_index = start;
        } else if (m_wrapMode == 1) {
            // With three items at index 2, a step to 3 becomes 0 if wrapping forward was allowed;
            // otherwise the clamp below holds it at 2.
            if ((prevWrap & kDirPrevious) && m_index < 0) m_index = count - 1;
            if ((prevWrap & kDirNext) && m_index >= count) m_index = 0;
        }
        m_index = ClampIndex(m_index, count);
        const ItemHandle& item = m_items[static_cast<size_t>(m_index)];
        if (item->enabled) return Select(item);
    }
    // Nothing enabled was found, so the position goes back to where it was.
    m_index = ClampIndex(start, count);
    return false;
}

// Changes row first, then column, so one call may do both. Wrapping is judged for the row step and
// the column step separately.
bool CursorBase::MoveGrid(int32_t dirs, int32_t prevWrap) {
    const auto rowCount = static_cast<int32_t>(m_rows.size());
    if (rowCount == 0 || m_row < 0 || m_row >= rowCount) return false;
    const auto length = [this](int32_t row) { return static_cast<int32_t>(m_rows[static_cast<size_t>(row)].size()); };
    if (dirs & (kDirPreviousRow | kDirNextRow)) {
        const int32_t startRow = m_row, startCol = m_index;
        bool placed = false;
        // With wrapping, rows that are all empty would be visited for ever;
        // without it, the walk leaves the grid within rowCount steps.
        for (int32_t step = 0; step <= rowCount && !placed; ++step) {
            if (dirs & kDirPreviousRow) --m_row;
            if (dirs & kDirNextRow) ++m_row;
            m_index = -1;
            if (m_wrapMode == 1 && (prevWrap & (kDirPreviousRow | kDirNextRow))) {
                if (m_row < 0) m_row = rowCount - 1;
                else if (m_row > rowCount - 1) m_row = 0;
            }
            if (m_row < 0 || m_row >= rowCount) break;
            // Keeps the column where it can: from column 4 into a row of three it lands on 2. An
            // empty row gives -1, which sends the walk on to the next row.
            m_index = std::min(length(m_row) - 1, startCol);
            placed = m_index >= 0;
        }
        if (!placed) {
            m_row = startRow;
            m_index = startCol;
        }
    }
    if (dirs & kDirPrevious) --m_index;
    if (dirs & kDirNext) ++m_index;
    const int32_t rowLength = length(m_row);
    if (m_wrapMode == 1) {
        if ((prevWrap & kDirPrevious) && m_index < 0) m_index = rowLength - 1;
        if ((prevWrap & kDirNext) && m_index >= rowLength) m_index = 0;
    }
    m_index = ClampIndex(m_index, rowLength);
    // Must come before the row is indexed, because ClampIndex gives 0 for an empty row.
    if (rowLength == 0) return false;
    // Disabled items are not skipped in a grid.
    const int32_t itemIndex = m_rows[static_cast<size_t>(m_row)][static_cast<size_t>(m_index)];
    if (!GetItem(itemIndex)) return false;
    return Select(m_items[static_cast<size_t>(itemIndex)]);
}

// Sets the position without looking at whether the item is enabled. A list clamps col and ignores
// row; a grid rejects a bad cell and keeps the old selection.
void CursorBase::SetSelection(int32_t row, int32_t col) {
    if (m_mode == kModeList) {
        m_row = 0;
        if (m_items.empty()) {
            m_index = 0;
            m_current.Reset();
        } else {
            m_index = ClampIndex(col, static_cast<int32_t>(m_items.size()));
            m_current = m_items[static_cast<size_t>(m_index)];
        }
    } else if (m_mode == kModeGrid) {
        if (row < 0 || static_cast<size_t>(row) >= m_rows.size()) return;
        const std::vector<int32_t>& cells = m_rows[static_cast<size_t>(row)];
        if (col < 0 || static_cast<size_t>(col) >= cells.size()) return;
        const int32_t itemIndex = cells[static_cast<size_t>(col)];
        if (!GetItem(itemIndex)) return;
        m_row = row;
        m_index = col;
        m_current = m_items[static_cast<size_t>(itemIndex)];
    } else {
        return;
    }
    // Runs even when the same item is set again, unlike Select.
    if (m_current) OnJump(*m_current);
}

// In a list the index is clamped, so one past the end changes the last item. In a grid it counts
// along the first row only. Disabling the current item does not move the cursor.
void CursorBase::SetItemEnabled(int32_t index, bool enabled) {
    Item* item = nullptr;
    if (m_mode == kModeList) {
        if (m_items.empty()) return;
        item = m_items[static_cast<size_t>(ClampIndex(index, static_cast<int32_t>(m_items.size())))].Get();
    } else if (m_mode == kModeGrid) {
        if (m_rows.empty() || index < 0 || static_cast<size_t>(index) >= m_rows[0].size()) return;
        item = GetItem(m_rows[0][static_cast<size_t>(index)]);
    }
    if (!item) return;
    item->enabled = enabled ? 1 : 0;
    // Called on every request, even if the flag already had that value.
    OnItemEnabled(*item, enabled);
}

}  // namespace ui
