// The selection rules every menu cursor shares: list moves that stop or
// wrap (wrapping only where the call before allowed it) and skip disabled
// items without running on for ever when none is left, grid moves that
// skip empty rows and clamp the column, direct selection and enabling, and
// which of them tell the cursor (OnJump, OnMove, OnItemEnabled).
#include <gtest/gtest.h>

#include <vector>

#include "ui/framework/CursorBase.h"

namespace cursor_base_test {

using ui::CursorBase;

// Writes down the item index behind every notification.
class Recorder final : public CursorBase {
public:
    void Follow() override {}
    void Draw(xgl::gs::Context&) override {}
    std::vector<int32_t> jumps, moves, enables;

protected:
    void OnJump(Item& item) override { jumps.push_back(IndexOf(item)); }
    void OnMove(Item& item) override { moves.push_back(IndexOf(item)); }
    void OnItemEnabled(Item& item, bool enabled) override { enables.push_back(enabled ? IndexOf(item) : -1); }

private:
    int32_t IndexOf(const Item& item) const { return static_cast<int32_t>(item.value); }
};

// n items of one column, 30 high, each carrying its index as its value.
void AddItems(Recorder& cursor, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        CursorBase::ItemDesc desc;
        desc.rect = {0, 30 * i, 100, 30};
        desc.value = static_cast<uint64_t>(i);
        EXPECT_EQ(cursor.AddItem(desc), i);
    }
}

int32_t Current(const Recorder& cursor) {
    return cursor.GetCurrent() ? static_cast<int32_t>(cursor.GetCurrent()->value) : -1;
}

TEST(CursorBaseTest, ListMovesStopWrapAndSkipDisabledItems) {
    struct Step {
        int32_t dirs, wrapDirs;
        bool changed;
        int32_t current;
    };
    struct Case {
        const char* name;
        int32_t wrapMode;
        int32_t start;
        std::vector<int32_t> disabled;
        std::vector<Step> steps;
    };
    const Case kCases[] = {
        {"stops at the end", 0, 4, {}, {{CursorBase::kDirNext, 0, false, 4}}},
        {"stops at the start", 0, 0, {}, {{CursorBase::kDirPrevious, 0, false, 0}}},
        // The permission a call gives holds for the next one only.
        {"wraps where the call before allowed it", 1, 4, {},
         {{CursorBase::kDirNext, CursorBase::kDirNext, false, 4},
          {CursorBase::kDirNext, 0, true, 0},
          {CursorBase::kDirPrevious, 0, false, 0}}},
        {"a call without a direction keeps the permission", 1, 0, {},
         {{0, CursorBase::kDirPrevious, false, 0}, {CursorBase::kDirPrevious, 0, true, 4}}},
        {"wrap mode 1 without permission stops", 1, 4, {}, {{CursorBase::kDirNext, 0, false, 4}}},
        {"skips a disabled item", 0, 1, {2}, {{CursorBase::kDirNext, 0, true, 3}}},
        {"skips back over disabled items", 0, 4, {1, 2, 3}, {{CursorBase::kDirPrevious, 0, true, 0}}},
        {"nothing enabled ahead: stays", 0, 1, {2, 3, 4}, {{CursorBase::kDirNext, 0, false, 1}}},
        // Without the bound these would step for ever.
        {"all disabled: stays", 0, 0, {0, 1, 2, 3, 4}, {{CursorBase::kDirNext, 0, false, 0}}},
        {"all disabled, wrapping: stays", 1, 2, {0, 1, 2, 3, 4},
         {{0, CursorBase::kDirNext, false, 2}, {CursorBase::kDirNext, 0, false, 2}}},
        {"a disabled last item without permission: stays", 1, 3, {4}, {{CursorBase::kDirNext, 0, false, 3}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Recorder cursor;
        cursor.SetMode(CursorBase::kModeList);
        cursor.SetWrapMode(c.wrapMode);
        AddItems(cursor, 5);
        cursor.SetSelection(0, c.start);
        for (int32_t index : c.disabled) cursor.SetItemEnabled(index, false);
        for (const Step& step : c.steps) {
            const size_t movesBefore = cursor.moves.size();
            EXPECT_EQ(cursor.Move(step.dirs, step.wrapDirs), step.changed);
            EXPECT_EQ(Current(cursor), step.current);
            EXPECT_EQ(cursor.GetIndex(), step.current);
            EXPECT_EQ(cursor.moves.size(), movesBefore + (step.changed ? 1u : 0u));
        }
    }
}

TEST(CursorBaseTest, GridMovesSkipEmptyRowsAndClampTheColumn) {
    struct Case {
        const char* name;
        std::vector<std::vector<int32_t>> rows;
        int32_t wrapMode;
        int32_t wrapDirs;  // given by a call before the move
        int32_t row, col;
        int32_t dirs;
        bool changed;
        int32_t toRow, toCol, toItem;
    };
    const Case kCases[] = {
        {"down over an empty row", {{0, 1, 2}, {}, {3, 4}}, 0, 0, 0, 2, CursorBase::kDirNextRow, true, 2, 1, 4},
        {"up over an empty row", {{0, 1, 2}, {}, {3, 4}}, 0, 0, 2, 1, CursorBase::kDirPreviousRow, true, 0, 1, 1},
        {"right", {{0, 1, 2}, {}, {3, 4}}, 0, 0, 0, 0, CursorBase::kDirNext, true, 0, 1, 1},
        {"right at the row's end", {{0, 1, 2}, {}, {3, 4}}, 0, 0, 0, 2, CursorBase::kDirNext, false, 0, 2, 2},
        {"right at the end, wrapping", {{0, 1, 2}}, 1, CursorBase::kDirNext, 0, 2, CursorBase::kDirNext, true, 0, 0, 0},
        {"down off the grid", {{0, 1, 2}, {}, {3, 4}}, 0, 0, 2, 1, CursorBase::kDirNextRow, false, 2, 1, 4},
        {"only empty rows ahead", {{0, 1}, {}, {}}, 0, 0, 0, 1, CursorBase::kDirNextRow, false, 0, 1, 1},
        {"down off the grid, wrapping", {{0, 1, 2}, {}, {3, 4}}, 1, CursorBase::kDirNextRow, 2, 1,
         CursorBase::kDirNextRow, true, 0, 1, 1},
        // All rows empty but one: with wrapping the walk comes round to it.
        {"round to the same row", {{0}, {}, {}}, 1, CursorBase::kDirNextRow, 0, 0, CursorBase::kDirNextRow, false, 0, 0,
         0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Recorder cursor;
        cursor.SetMode(CursorBase::kModeGrid);
        cursor.SetWrapMode(c.wrapMode);
        AddItems(cursor, 5);
        for (const auto& row : c.rows) cursor.AddRow(row);
        cursor.SetSelection(c.row, c.col);
        if (c.wrapDirs) cursor.Move(0, c.wrapDirs);
        EXPECT_EQ(cursor.Move(c.dirs, 0), c.changed);
        EXPECT_EQ(cursor.GetRow(), c.toRow);
        EXPECT_EQ(cursor.GetIndex(), c.toCol);
        EXPECT_EQ(Current(cursor), c.toItem);
    }
}

// Rows that are all empty would be walked round for ever with wrapping.
TEST(CursorBaseTest, AGridOfEmptyRowsStaysPutWhenWrapping) {
    Recorder cursor;
    cursor.SetMode(CursorBase::kModeGrid);
    cursor.SetWrapMode(1);
    AddItems(cursor, 1);
    cursor.AddRow({});
    cursor.AddRow({});
    cursor.Move(0, CursorBase::kDirNextRow | CursorBase::kDirNext);
    EXPECT_FALSE(cursor.Move(CursorBase::kDirNextRow | CursorBase::kDirNext, 0));
    EXPECT_EQ(cursor.GetRow(), 0);
    EXPECT_EQ(Current(cursor), 0);
    EXPECT_TRUE(cursor.moves.empty());
}

TEST(CursorBaseTest, SelectionAndEnablingClampInAListAndIgnoreWhatLiesOutsideAGrid) {
    Recorder list;
    list.SetMode(CursorBase::kModeList);
    AddItems(list, 4);
    // Only the first item added jumps.
    EXPECT_EQ(list.jumps, std::vector<int32_t>{0});
    list.SetSelection(0, 10);
    EXPECT_EQ(Current(list), 3);
    EXPECT_EQ(list.GetIndex(), 3);
    list.SetSelection(5, -2);
    EXPECT_EQ(Current(list), 0);
    EXPECT_EQ(list.GetRow(), 0);
    EXPECT_EQ(list.jumps, (std::vector<int32_t>{0, 3, 0}));
    list.SetItemEnabled(9, false);
    EXPECT_EQ(list.enables, std::vector<int32_t>{-1});
    EXPECT_EQ(list.GetItem(3)->enabled, 0);
    // Clearing keeps the current item until it is replaced; a selection in
    // the empty list drops it without a jump.
    list.ClearItems();
    EXPECT_EQ(Current(list), 0);
    list.SetSelection(0, 1);
    EXPECT_EQ(list.GetCurrent(), nullptr);
    EXPECT_EQ(list.jumps.size(), 3u);
    list.SetItemEnabled(0, true);
    EXPECT_EQ(list.enables.size(), 1u);

    Recorder grid;
    grid.SetMode(CursorBase::kModeGrid);
    AddItems(grid, 5);
    grid.AddRow({0, 1, 2});
    grid.AddRow({3, 4});
    grid.SetSelection(1, 1);
    EXPECT_EQ(Current(grid), 4);
    struct Cell {
        int32_t row, col;
    };
    for (const Cell& c : {Cell{2, 0}, Cell{-1, 0}, Cell{1, 2}, Cell{0, -1}}) {
        SCOPED_TRACE(c.row * 10 + c.col);
        grid.SetSelection(c.row, c.col);
        EXPECT_EQ(Current(grid), 4);
        EXPECT_EQ(grid.GetRow(), 1);
        EXPECT_EQ(grid.GetIndex(), 1);
    }
    EXPECT_EQ(grid.jumps, (std::vector<int32_t>{0, 4}));
    // Enabling goes by the first row's columns.
    grid.SetItemEnabled(2, false);
    grid.SetItemEnabled(3, false);
    grid.SetItemEnabled(-1, false);
    EXPECT_EQ(grid.enables, std::vector<int32_t>{-1});
    EXPECT_EQ(grid.GetItem(2)->enabled, 0);
    EXPECT_EQ(grid.GetItem(3)->enabled, 1);

    // Any other mode moves and selects nothing.
    Recorder none;
    AddItems(none, 2);
    EXPECT_FALSE(none.Move(CursorBase::kDirNext, 0));
    none.SetSelection(0, 1);
    none.SetItemEnabled(1, false);
    EXPECT_EQ(Current(none), 0);
    EXPECT_TRUE(none.enables.empty());
}

}  // namespace cursor_base_test
