// Render objects of the map's model renderer: the tint table, the choice of
// detail levels by the viewer's distance, hiding, copying and reserving, and
// the build's items, tints, matrices and recorded set-up.
#include "map/loading/MapRenderObject.h"

#include <gtest/gtest.h>

#include "map/loading/MapLodScales.h"
#include "map/loading/MapModelRenderer.h"

namespace {

using map::RenderItem;
using map::RenderObject;

// The rows share one table and depend on their order. Red, green and blue decide whether a colour
// is already there, and a match returns its old index, so the six calls give 0, 0, 0, 1, 2, 1 and
// store three colours.
TEST(TintTableTest, ColoursAreStoredOnceComparedWithoutAlpha) {
    map::TintTable table;
    struct Case {
        const char* name;
        map::TintTable::Colour colour;
        uint16_t index;
    };
    const Case kCases[] = {
        {"first", {1.0f, 0.5f, 0.25f, 1.0f}, 0},
        {"same", {1.0f, 0.5f, 0.25f, 1.0f}, 0},
        {"alpha differs", {1.0f, 0.5f, 0.25f, 0.0f}, 0},
        {"blue differs", {1.0f, 0.5f, 0.26f, 1.0f}, 1},
        {"red differs", {0.9f, 0.5f, 0.25f, 1.0f}, 2},
        {"blue again", {1.0f, 0.5f, 0.26f, 0.3f}, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table.FindOrAdd(c.colour), c.index);
    }
    EXPECT_EQ(table.Colours().Count(), 3u);
    // The stored colour keeps the alpha it came with first.
    EXPECT_FLOAT_EQ(table.Colours()[0][3], 1.0f);
}

// One item with levels switching at 0, 100 and 400 and the given distance
// value.
RenderObject ThreeLevels(float distance) {
    RenderObject object;
    object.items.Append();
    RenderItem& item = object.items.Back();
    item.distance = distance;
    // Level selection passes over items that are not visible, so without this flag the level
    // checks would find the old level unchanged.
    item.flags = RenderItem::kVisible;
    for (float at : {0.0f, 100.0f, 400.0f}) {
        RenderObject::Unit unit;
        // The unit's item pointer is left unset here. A test that needs it beforehand fills it in
        // once the object has its final place.
        unit.switchDistance = at;
        item.levels.Append(unit);
    }
    return object;
}

TEST(RenderObjectTest, LevelsFollowTheViewersDistanceValue) {
    struct Case {
        const char* name;
        float distance;
        float b;
        // 7 is no valid index for three levels, so an item that was left alone cannot be mistaken
        // for one that was given a level.
        uint16_t before;
        uint16_t level;
    };
    // The chosen level is the last one whose switch distance is strictly below b: 150 is past 0
    // and 100 but not 400, which gives level 1, while 0 is past none. An item distance of 0 or
    // less sets no limit. A positive one must be greater than b for the level to be updated, so
    // 500 against 500 changes nothing.
    const Case kCases[] = {
        {"at the model", 0.0f, 0.0f, 7, RenderItem::kNoLevel},
        {"near", 0.0f, 50.0f, 7, 0},
        {"on the first switch", 0.0f, 100.0f, 7, 0},
        {"past the first switch", 0.0f, 150.0f, 7, 1},
        {"past the last switch", 0.0f, 500.0f, 7, 2},
        {"no limit below 0", -1.0f, 500.0f, 7, 2},
        {"inside the distance value", 1000.0f, 500.0f, 7, 2},
        // Beyond its distance value the item is left as it was.
        {"at the distance value", 500.0f, 500.0f, 7, 7},
        {"beyond the distance value", 200.0f, 500.0f, 7, 7},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RenderObject object = ThreeLevels(c.distance);
        object.items[0].currentLevel = c.before;
        map::ModelRenderer::SelectLevels(object, c.b);
        EXPECT_EQ(object.items[0].currentLevel, c.level);
    }
    // A level with a negative switch distance is walked over, never chosen.
    RenderObject object = ThreeLevels(0.0f);
    // Compared as a plain number, -1 would be below 150 and level 1 would win. Passing over it
    // leaves level 0, as 400 is still out of reach.
    object.items[0].levels[1].switchDistance = -1.0f;
    map::ModelRenderer::SelectLevels(object, 150.0f);
    EXPECT_EQ(object.items[0].currentLevel, 0);
    // A hidden item keeps its levels and its level.
    object.items[0].SetVisible(false);
    // A visible item would get level 2 at 500, so starting from 1 shows that nothing was chosen.
    object.items[0].currentLevel = 1;
    map::ModelRenderer::SelectLevels(object, 500.0f);
    EXPECT_EQ(object.items[0].currentLevel, 1);
    EXPECT_EQ(object.items[0].levels.Count(), 3u);
}

TEST(RenderObjectTest, ANewObjectHasTheDefaultsAndCopiesKeepTheirOwnItems) {
    const RenderObject empty;
    EXPECT_EQ(empty.Bitmask(), 0x10000000u);
    // This is the largest finite float, so no finite squared distance exceeds the default limit.
    EXPECT_EQ(empty.CullDistanceSquared(), 3.4028235e38f);
    const RenderObject emptyCopy(empty);
    EXPECT_TRUE(emptyCopy.items.Empty());
    EXPECT_EQ(emptyCopy.Library(), nullptr);

    RenderObject object = ThreeLevels(0.0f);
    // Points the units at the original's item. A plain member copy would keep these addresses, and
    // the check on the copy's last level would fail.
    for (auto& unit : object.items[0].levels) unit.item = &object.items[0];
    const tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    object.worldMatrix = &world;
    object.value = 7;
    const RenderObject copy(object);
    ASSERT_EQ(copy.items.Count(), 1u);
    ASSERT_EQ(copy.items[0].levels.Count(), 3u);
    EXPECT_FLOAT_EQ(copy.items[0].levels[2].switchDistance, 400.0f);
    EXPECT_EQ(copy.items[0].levels[2].item, &copy.items[0]);
    // The matrix is held by pointer and shared with the copy, so it has to outlive both objects.
    EXPECT_EQ(copy.worldMatrix, &world);
    EXPECT_EQ(copy.value, 7u);
}

TEST(RenderObjectTest, ReservingGivesExactlyTheRoomAskedFor) {
    RenderObject object = ThreeLevels(0.0f);
    // A request for no room is refused with false.
    EXPECT_FALSE(object.ReserveItems(0));
    ASSERT_TRUE(object.ReserveItems(5));
    EXPECT_EQ(object.items.Capacity(), 5u);
    ASSERT_EQ(object.items.Count(), 1u);
    EXPECT_EQ(object.items[0].levels.Count(), 3u);
    // Units point back at their item, so the pointer has to match the item's address in the
    // enlarged storage.
    EXPECT_EQ(object.items[0].levels[0].item, &object.items[0]);
    // Asking again for the room already there succeeds without moving the items, so pointers to
    // them stay good.
    const RenderItem* before = object.items.Data();
    EXPECT_TRUE(object.ReserveItems(5));
    EXPECT_EQ(object.items.Data(), before);
}

TEST(ModelRendererTest, AnEmptyListBuildsNothing) {
    map::ModelRenderer renderer;
    RenderObject object;
    map::RenderItemDescList list;
    EXPECT_FALSE(renderer.BuildRenderObject(object, list, 100.0f, nullptr, nullptr));
    EXPECT_TRUE(object.items.Empty());
    // A description without a model is no item either.
    list.Append();
    map::RenderItemDesc::Init(list.Back(), tpk::mt::kIdentityMatrix, {}, 0.0f, nullptr, 1.0f);
    EXPECT_FALSE(renderer.BuildRenderObject(object, list, 100.0f, nullptr, nullptr));
    // The description was passed over, so it has no item index, and the renderer has taken in no
    // model for it.
    EXPECT_EQ(list[0].index, -1);
    EXPECT_EQ(renderer.ModelCount(), 0u);
}

TEST(MapLodScalesTest, TheConsoleValueBlendsEachScaleWithItsShare) {
    map::MapLodScales scales;
    for (float s : {scales.lodBuilding, scales.lodOther, scales.viewBuilding, scales.viewOther, scales.prop,
                    scales.grass})
        EXPECT_EQ(s, 1.0f);
    // At 0 the scales come down to different values, so a mixed-up assignment would show, except
    // between the two lod scales, which both become 0.3.
    scales.SetFromConsole(0.0f);
    EXPECT_FLOAT_EQ(scales.lodBuilding, 0.3f);
    EXPECT_FLOAT_EQ(scales.lodOther, 0.3f);
    EXPECT_FLOAT_EQ(scales.viewBuilding, 0.2f);
    EXPECT_FLOAT_EQ(scales.viewOther, 0.5f);
    EXPECT_FLOAT_EQ(scales.prop, 0.4f);
    EXPECT_FLOAT_EQ(scales.grass, 0.1f);
    struct Case {
        int32_t kind;
        float view;
    };
    // Kinds 2, 4, 5 and 6 take the building scale and the others listed take the general one. Kind
    // 3 lies between them, so the choice is not a simple range from 2 to 6.
    const Case kCases[] = {{2, 0.2f}, {4, 0.2f}, {5, 0.2f}, {6, 0.2f}, {0, 0.5f}, {3, 0.5f}, {7, 0.5f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kind);
        EXPECT_FLOAT_EQ(scales.ViewScale(c.kind), c.view);
    }
}

}  // namespace
