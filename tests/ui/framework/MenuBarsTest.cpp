// The menu bars and the scroll indicator: the control-description keys and
// lines (runs and icon names at the pen), the bars' places, anchors, slides
// and drawing on the null GPU backend (the title as text, the line's runs
// and icon quads), and the indicator's track, thumb, icons and labels.
#include <gtest/gtest.h>

#include <string>

#include "UiWindowRig.h"
#include "animation_physics/animation/AnimationModel.h"
#include "graphics/font/Font.h"
#include "tests/ui/framework/UiTextRig.h"
#include "ui/framework/ControlDescription.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/UiResource.h"
#include "ui/framework/UiScrollIndicator.h"

namespace menu_bars_test {

// The two-argument call takes the form from its caller, while the one-argument call reads the
// global UiPadPrompts. Each row goes through both, so the two ways of choosing cannot drift apart.
// For type 11 the pad form must give the same _Search key from an explicit true and from
// UiPadPrompts = 1.
TEST(ControlDescriptionTest, KeysByTypeInThePadAndTheKeyboardForm) {
    struct Case {
        int32_t type;
        const char16_t* pad;
        const char16_t* keyboard;
    };
    // Types 12 and -1 lie on either side of the known ones. Their key must be an empty string and
    // not a null pointer, because the checks build a std::u16string from the result.
    const Case kCases[] = {
        {0, u"Sys_Control_EnableOnly", u"Sys_Control_KeyboardEnableOnly"},
        {1, u"Sys_Control_Description", u"Sys_Control_KeyboardDescription"},
        {11, u"Sys_Control_Description_Search", u"Sys_Control_KeyboardDescription_Search"},
        {12, u"", u""},
        {-1, u"", u""},
    };
    // UiPadPrompts is global, so the value found here is put back after the loop. The loop uses
    // only EXPECT checks, which carry on after a failure. An ASSERT would return early and leave
    // the changed value to later tests.
    const uint8_t saved = UiPadPrompts;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(std::u16string(ui::GetControlDescriptionKey(c.type, true)), c.pad);
        EXPECT_EQ(std::u16string(ui::GetControlDescriptionKey(c.type, false)), c.keyboard);
        UiPadPrompts = 1;
        EXPECT_EQ(std::u16string(ui::GetControlDescriptionKey(c.type)), c.pad);
        UiPadPrompts = 0;
        EXPECT_EQ(std::u16string(ui::GetControlDescriptionKey(c.type)), c.keyboard);
    }
    UiPadPrompts = saved;
}

using Items = std::vector<ui::ControlDescriptionItem>;

// Drops the x position and keeps text and kind, so a parse can be compared before any layout has
// run. The isIcon field is widened to int32_t to match the tables.
std::vector<std::pair<std::u16string, int32_t>> Pieces(const Items& items) {
    std::vector<std::pair<std::u16string, int32_t>> out;
    for (const ui::ControlDescriptionItem& item : items) out.emplace_back(item.text, item.isIcon);
    return out;
}

TEST(ControlDescriptionTest, ALineSplitsIntoRunsAndIconNames) {
    struct Case {
        const char* name;
        const char16_t* text;
        std::vector<std::pair<std::u16string, int32_t>> items;
    };
    // The run in front of an icon is kept even when empty, so a line that opens with an icon
    // starts with an empty run. Nothing is added after a closing icon that ends the line. An icon
    // without its closing bracket is dropped together with the run before it: "abc<" plus a ring
    // gives no items, and "Page " is lost in the row after it.
    const Case kCases[] = {
        {"icons first", u"<\u25CB>Move <\u00D7>Back",
         {{u"", 0}, {u"\u25CB", 1}, {u"Move ", 0}, {u"\u00D7", 1}, {u"Back", 0}}},
        {"no icon", u"Select and go back", {{u"Select and go back", 0}}},
        {"an unfinished icon", u"abc<\u25CB", {}},
        {"an unfinished icon after one", u"<R1R2>Page <\u25CB", {{u"", 0}, {u"R1R2", 1}}},
        {"ends with an icon", u"Go<\u25B3>", {{u"Go", 0}, {u"\u25B3", 1}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The list starts with a stale item to show that parsing replaces the contents. The
        // unfinished icon row needs this most: it yields nothing, so the old item would be all
        // that remained.
        Items items{{u"old", 0, 0.0f}};
        ui::ParseControlDescription(c.text, items);
        EXPECT_EQ(Pieces(items), c.items);
    }
}

class ControlLineTest : public uitext::FixedFontTest {};

TEST_F(ControlLineTest, IconsSitAtThePenAndAdvanceIt) {
    Items items;
    ui::ParseControlDescription(u"<\u25CB>Hello<\u00D7>", items);  // "Hello" is 100 wide
    ASSERT_EQ(items.size(), 4u);
    // The pen starts at 740 and the empty first run does not move it. The ring sits at 740 and
    // advances the pen 30.5 to 770.5, "Hello" adds 100 for 870.5, and the cross adds 30.5. The
    // returned 901 is the pen after the last item, not that item's own x.
    const float end = ui::LayOutControlDescription(m_font, items, 740.0f);
    EXPECT_FLOAT_EQ(items[1].x, 740.0f);
    EXPECT_FLOAT_EQ(items[2].x, 770.5f);
    EXPECT_FLOAT_EQ(items[3].x, 870.5f);
    EXPECT_FLOAT_EQ(end, 901.0f);
}

TEST_F(ControlLineTest, ALineLongerThanItsRoomIsNarrowedToEndThereWithItsIconsKept) {
    Items items;
    ui::ParseControlDescription(u"<\u25CB>Hello<\u00D7>", items);  // icons 61, "Hello" 100 at scale 1
    struct Case {
        const char* name;
        float scale, right, squeeze;
    };
    // The squeeze is the room left for words divided by their width at the line's scale, held
    // between 0.1 and 1. With the right edge at 851 there are 111 units, less 61 for icons, so 50
    // / 100 = 0.5. At scale 0.5 and edge 826 it is (86 - 61) / 50 = 0.5. At edge 780 the icons
    // alone exceed the 40 units, so the lower limit applies.
    const Case kCases[] = {
        {"room to spare", 1.0f, 1000.0f, 1.0f},
        {"ends at the edge", 1.0f, 901.0f, 1.0f},
        {"the words halved", 1.0f, 851.0f, 0.5f},
        {"at the line's own scale", 0.5f, 826.0f, 0.5f},
        {"icons alone past the edge", 1.0f, 780.0f, 0.1f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const float squeeze = ui::ControlDescriptionSqueeze(m_font, items, 740.0f, c.scale, c.right);
        EXPECT_FLOAT_EQ(squeeze, c.squeeze);
        const float end = ui::LayOutControlDescription(m_font, items, 740.0f, c.scale, squeeze);
        // At the 0.1 limit the line may overrun its room: 740 + 61 + 10 = 811 against an edge of
        // 780. The end is therefore checked only above that limit, with a small allowance for
        // float rounding.
        if (c.squeeze > 0.1f) EXPECT_LE(end, c.right + 0.01f);
        EXPECT_FLOAT_EQ(items[3].x - items[2].x, 100.0f * c.scale * squeeze) << "the words narrowed";
        // Neither the scale nor the squeeze touches the icon advance. That is why the squeeze has
        // to subtract the icons before it divides.
        EXPECT_FLOAT_EQ(items[2].x - items[1].x, ui::kControlIconAdvance) << "the icons kept";
    }
}

using tpk::mt::Matrix;
using uiwindowrig::DrawCall;
using xgs::ui::ObjectWeak;

constexpr uint32_t kLineList = 2, kStrip = 5;
// Vertex strides: glyphs, textured quads, plain positions.
constexpr uint32_t kGlyph = 28, kTextured = 20, kPosition = 12;

// The vertex stride tells text, icons and plain shapes apart in the recorded calls. Topology 0
// matches any topology, and a call is kept only if both tests pass.
std::vector<DrawCall> DrawsOf(uint32_t stride, uint32_t topology = 0) {
    std::vector<DrawCall> out;
    for (const DrawCall& call : uiwindowrig::DrawCalls())
        if (call.stride == stride && (topology == 0 || call.topology == topology)) out.push_back(call);
    return out;
}

// Bars over the kit-made bar files, the menu font from the installed face,
// a 1280 x 720 display.
class MenuBarsDrawTest : public uiwindowrig::DrawRig {
protected:
    // The ASSERT checks stop the test body when the resource or its font is missing. Googletest
    // still runs TearDown after such a failure, so DestroyInstance is reached even if no instance
    // was made.
    void SetUp() override {
        Begin(1280, 720);
        m_data = std::make_unique<uiwindowrig::WindowData>();
        testsupport::TraceCapture quiet;
        ASSERT_NE(UiResource::CreateInstance(), nullptr);
        ASSERT_TRUE(UiResource::GetInstance()->IsFontLoaded()) << "fonts-ipafont-gothic is not installed";
    }
    void TearDown() override {
        // Runs against the order of SetUp: the frames stop first, then the shared resource goes,
        // and the window data last.
        Stop();
        UiResource::DestroyInstance();
        m_data.reset();
    }
    // Works for the header and the footer because their InitParam types share these field names.
    // The returned pointer does not own the bar. It is good only until the bar has closed, and the
    // weak handle in keep is what can tell afterwards.
    template <typename Bar>
    Bar* MakeBar(const char16_t* text, float barY, float centerX, ObjectWeak* keep) {
        typename Bar::InitParam param;
        param.text = text;
        param.barY = barY;
        param.centerX = centerX;
        param.textScale = 1.0f;
        param.textPos[0] = 740.0f;
        param.textPos[1] = 30.0f;
        return Make<Bar>(param, keep);
    }
    // Until the bars' 0.15 s slides have arrived.
    void Settle() {
        // Twelve frames cover 0.15 s as long as each one steps at least 0.0125 s. A longer slide
        // or a shorter frame step needs a higher count here.
        for (int i = 0; i < 12; ++i) Frame();
    }
    static xgl::Font& MenuFont() { return UiResource::GetInstance()->GetCurrentFont(); }

    std::unique_ptr<uiwindowrig::WindowData> m_data;
};

TEST_F(MenuBarsDrawTest, BarsSitAtTheirPlacesWithTheirAnchorsAtTheEndsAndTheCentre) {
    struct Case {
        const char* name;
        bool header;
        float barY, centerX, slide;
    };
    const Case kCases[] = {{"header", true, -237.0f, 284.0f, -100.0f}, {"footer", false, 237.0f, 690.0f, 100.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ObjectWeak keep;
        // The two branches give pointers to different classes, which have no common type by
        // themselves. Casting the header to the base lets the footer pointer convert to it as
        // well.
        UiFrame_HeaderModel* bar =
            c.header ? static_cast<UiFrame_HeaderModel*>(MakeBar<UiFrame_MenuHeader>(u"Title", c.barY, c.centerX, &keep))
                     : MakeBar<UiFrame_MenuFooter>(u"Line", c.barY, c.centerX, &keep);
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->HasBar());
        EXPECT_EQ(bar->GetKind(), ui::Base::kKindScreen);
        EXPECT_EQ(bar->GetSpaceMode(), ui::Base::kSpaceMenuScaledText);
        EXPECT_EQ(bar->GetLayer(), 3);
        EXPECT_EQ(bar->GetFlags() & xgs::ui::Object::kInput, 0u);
        // The rectangle is centred on the bar's own origin, 500 to each side and 40 up and down,
        // so barY in the transform places the middle of the bar.
        const ui::FrameBase::Rect& rect = *bar->GetRect();
        EXPECT_EQ(std::vector<int32_t>({rect.x, rect.y, rect.width, rect.height}),
                  std::vector<int32_t>({-500, -40, 1000, 80}));
        EXPECT_FLOAT_EQ(bar->GetTransform().m[3][1], c.barY);
        EXPECT_FLOAT_EQ(bar->GetTransform().m[3][2], -500.0f);
        // It slides in from its pose (above or below) and leaves to it.
        const auto* slide = dynamic_cast<const UiTransition_Transform*>(bar->GetTransition());
        // The slide is checked before Settle, while its current matrix still holds the starting
        // pose. The offset lives in the transition and not in the bar's transform, so a header at
        // -237 starts a further 100 away at -337.
        ASSERT_NE(slide, nullptr);
        EXPECT_FLOAT_EQ(slide->duration, 0.15f);
        EXPECT_FLOAT_EQ(slide->current.m[3][1], c.slide);
        EXPECT_FLOAT_EQ(slide->inactivePose.m[3][1], c.slide);
        EXPECT_FLOAT_EQ(slide->closePose.m[3][1], c.slide);

        Settle();
        EXPECT_FLOAT_EQ(slide->current.m[3][1], 0.0f);
        tpm::ModelGpuData& nodes = bar->GetBarModel()->Nodes();
        // Anchors 0 and 1 go to the two ends of the 1000 wide bar and anchor 2 to centerX,
        // measured from the left end. The y of 40 is half the bar's height of 80. Each anchor's
        // node index is one higher than its number, so node 0 is not an anchor.
        const float x[3] = {0.0f, 1000.0f, c.centerX};
        for (int32_t anchor = 0; anchor < UiFrame_HeaderModel::kAnchors; ++anchor) {
            SCOPED_TRACE(anchor);
            ASSERT_EQ(bar->GetAnchorNode(anchor), anchor + 1);
            const Matrix& world = nodes.nodes[static_cast<size_t>(anchor + 1)].world;
            EXPECT_FLOAT_EQ(world.m[0][0], 10.0f);
            EXPECT_FLOAT_EQ(world.m[1][1], 10.0f);
            EXPECT_FLOAT_EQ(world.m[2][2], 10.0f);
            EXPECT_FLOAT_EQ(world.m[3][0], x[anchor]);
            EXPECT_FLOAT_EQ(world.m[3][1], 40.0f);
        }
        // Closing plays the slide back to closePose before the object is released, so the handle
        // expires only after enough frames. From then on bar and slide point to freed objects and
        // must not be read.
        bar->RequestClose();
        Settle();
        EXPECT_TRUE(keep.Expired());
    }
}

// A bar over a file of the test's choice.
class FileBar : public UiFrame_HeaderModel {
public:
    struct InitParam : InitParamBase {
        const char16_t* file = nullptr;
    };
    // The cast on a reference throws std::bad_cast if the parameter is not a FileBar::InitParam,
    // so a bar made with the wrong parameter type fails at once and does not read a bad file
    // pointer.
    explicit FileBar(InitParamBase& param)
        : UiFrame_HeaderModel(param, dynamic_cast<InitParam&>(param).file, 10.0f) {
        SetKind(kKindScreen, kSpaceMenuScaledText);
        SetRect(-500, -40, 1000, 80);
    }
    void Update(const UpdateParam& param) override { UpdateTransition(param); }
    void Draw(xgl::gs::Context& context) override {
        // EndFrameDraw is paired with a BeginFrameDraw that returned true. A refused begin skips
        // both.
        if (BeginFrameDraw(context)) EndFrameDraw(context);
    }
};

TEST_F(MenuBarsDrawTest, ABarWithoutAnAnchorLeavesItsNodeAndAFileThatCannotBeUsedLeavesNoBar) {
    testsupport::TraceCapture trace;
    FileBar::InitParam param;
    param.file = u"app:/Menu/NoCenter.tpo";
    ObjectWeak keep;
    FileBar* bar = Make<FileBar>(param, &keep);
    ASSERT_TRUE(bar->HasBar());
    EXPECT_EQ(bar->GetAnchorNode(2), -1);
    // This has to be a copy, since a reference would follow any change made by the frame. Node 3
    // is where anchor 2 would sit, and the byte comparison after the frame shows that nothing
    // wrote to it.
    const Matrix before = bar->GetBarModel()->Nodes().nodes[3].world;
    Frame();
    EXPECT_EQ(std::memcmp(&bar->GetBarModel()->Nodes().nodes[3].world, &before, sizeof(Matrix)), 0);
    // The right anchor did reach 1000 in the same frame, so the unchanged node 3 is due to the
    // missing anchor and not to a placement that never ran.
    EXPECT_FLOAT_EQ(bar->GetBarModel()->Nodes().nodes[2].world.m[3][0], 1000.0f);

    // An unreadable file does not stop creation: the object exists, reports no bar and leaves a
    // trace. The last Frame runs with such a bar in place.
    FileBar::InitParam missing;
    missing.file = u"app:/Menu/Missing.tpo";
    ObjectWeak keepMissing;
    FileBar* bare = Make<FileBar>(missing, &keepMissing);
    EXPECT_FALSE(bare->HasBar());
    EXPECT_TRUE(trace.Contains("UiFrame_HeaderModel( window file not read"));
    Frame();
}

TEST_F(MenuBarsDrawTest, TheTitleIsDrawnAsTextNotAsAFormat) {
    ObjectWeak keep;
    // As a format, "%%" would come out as one "%".
    MakeBar<UiFrame_MenuHeader>(u"100%%", -237.0f, 284.0f, &keep);
    Settle();
    // Clearing the log after the slide leaves exactly one frame's calls to count. The twelve
    // frames before would otherwise add their glyphs.
    Null().ClearCallLog();
    Frame();
    // Five glyphs of six vertices.
    uint32_t vertices = 0;
    // The sum does not depend on how many calls the text is split into. Printed as it stands,
    // "100%%" gives 30 vertices, while a format pass would leave four glyphs and 24.
    for (const DrawCall& call : DrawsOf(kGlyph)) vertices += call.count;
    EXPECT_EQ(vertices, 5u * 6u);
    // At the text position, with the bars' black edge.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Null().ReadContents(MenuFont().TransformBuffer().Current()->buffer.Get(), 0, &bytes));
    float world[16];
    // The buffer begins with the world matrix as 16 floats. Its translation is at indices 3 and 7,
    // the last column, whereas Matrix keeps it in row 3, so the upload is transposed.
    std::memcpy(world, bytes.data(), sizeof(world));
    EXPECT_FLOAT_EQ(world[3], 740.0f);
    EXPECT_FLOAT_EQ(world[7], 30.0f);
    // The edge stays the bars' own.
    EXPECT_EQ(MenuFont().MaterialIndex(), xgl::Font::kMaterialPlain);
}

TEST_F(MenuBarsDrawTest, TheLineDrawsItsRunsAtThePenAndAQuadPerKnownIcon) {
    ObjectWeak keep;
    UiFrame_MenuFooter* footer = MakeBar<UiFrame_MenuFooter>(u"<○>Hello<×><Nope>", 237.0f, 690.0f, &keep);
    ASSERT_EQ(footer->GetIcons().size(), 5u);
    Settle();
    Null().ClearCallLog();
    Frame();
    // The run as the bar measures it: the menu space's text pixel scale.
    xgl::Font::TextParam measure;
    // The width must come from the same pixel scale the bar uses at a display height of 720, or
    // the expected pen positions below would not match.
    measure.pixelScaleX = measure.pixelScaleY = ui::MenuTextPixelScale(720);
    float width = 0.0f, height = 0.0f;
    MenuFont().MeasureText(u"Hello", &width, &height, measure, false);
    ASSERT_GT(width, 0.0f);
    const std::vector<ui::ControlDescriptionItem>& items = footer->GetItems();
    // "", the ring, "Hello", the cross, "", the unknown icon.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_FLOAT_EQ(items[1].x, 740.0f);
    EXPECT_FLOAT_EQ(items[3].x, 740.0f + 30.5f + width);
    // The unknown name keeps its item and its place at the pen, after two icon advances of 30.5
    // and the word. It is only left out when the quads are drawn.
    EXPECT_FLOAT_EQ(items[5].x, 740.0f + 61.0f + width);

    const std::vector<DrawCall> glyphs = DrawsOf(kGlyph);
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].count, 5u * 6u);
    // Two 27 x 27 quads, the unknown icon left out; each strip's first
    // corner is its top right, with the icon's fifth of the texture.
    const std::vector<DrawCall> quads = DrawsOf(kTextured, kStrip);
    ASSERT_EQ(quads.size(), 2u);
    // The icon's place in the texture gives its u range in steps of 0.2: the ring spans 0 to 0.2
    // and the cross 0.2 to 0.4.
    const float expected[2][3] = {{items[1].x + 27.0f, 0.2f, 0.0f}, {items[3].x + 27.0f, 0.4f, 0.2f}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::vector<float> v = uiwindowrig::DrawVertices(quads[static_cast<size_t>(i)]);
        // Four corners of five floats make 20: position in the first three, then u and v. So index
        // 3 is the first corner's u, 5 + 3 the second corner's u, and 10 + 1 the third corner's y.
        ASSERT_EQ(v.size(), 20u);
        EXPECT_FLOAT_EQ(v[0], expected[i][0]);
        EXPECT_FLOAT_EQ(v[1], 30.0f);
        EXPECT_FLOAT_EQ(v[3], expected[i][1]);
        EXPECT_FLOAT_EQ(v[5 + 3], expected[i][2]);
        EXPECT_FLOAT_EQ(v[10 + 1], 30.0f + 27.0f);
    }

    // A new line shows at the next draw.
    footer->SetDescription(u"<R1R2>Page");
    Null().ClearCallLog();
    Frame();
    const std::vector<DrawCall> page = DrawsOf(kTextured, kStrip);
    ASSERT_EQ(page.size(), 1u);
    // A right edge of 1.0 means the last fifth of the texture, so R1R2 is found by its whole name
    // and replaces the two icons of the former line.
    EXPECT_FLOAT_EQ(uiwindowrig::DrawVertices(page[0])[3], 1.0f);
}

// A frame that draws a scroll indicator laid out against itself.
class ScrolledFrame : public UiFrame_Transparent {
public:
    using UiFrame_Transparent::UiFrame_Transparent;
    void Update(const UpdateParam& param) override { UpdateTransition(param); }
    void Draw(xgl::gs::Context& context) override {
        if (!BeginFrameDraw(context)) return;
        // Layout comes before Draw in the same frame and runs again each time, so a field changed
        // between frames counts from the next one.
        indicator.Layout(this, layout);
        indicator.Draw(context);
        EndFrameDraw(context);
    }
    UiScrollIndicator indicator;
    UiScrollIndicator::LayoutParam layout;  // main thread writes between frames
};

TEST_F(MenuBarsDrawTest, TheScrollIndicatorShowsTheVisiblePartAndTheInputsThatScroll) {
    xgs::ui::ObjectInitParamBase param;
    ObjectWeak keep;
    keep = core->Create<ScrolledFrame>(param);
    // The strong handle from Lock lasts only for this statement. The raw pointer stays usable
    // because the core holds the frame, not because of keep, which is weak.
    auto* frame = dynamic_cast<ScrolledFrame*>(keep.Lock().Get());
    ASSERT_NE(frame, nullptr);
    frame->SetKind(ui::Base::kKindScreen, ui::Base::kSpaceMenuScaledText);
    frame->SetRect(0, 0, 200, 300);
    UiScrollIndicator::LayoutParam& layout = frame->layout;
    layout.xOffset = 1.0f;
    // Content of 600 in a frame 300 high gives the ratio 0.5. The track is 300 - 2 x 36 = 228
    // high, and the thumb takes half of it, 114.
    layout.contentLength = 600.0f;
    layout.topLabel = 0;
    layout.bottomLabel = 1;
    layout.sides = 2;
    frame->indicator.SetThumbPos(10);
    Null().ClearCallLog();
    Frame();
    const UiScrollIndicator& indicator = frame->indicator;
    ASSERT_TRUE(indicator.IsVisible());
    // Icons 48 x 2/3 + 4 = 36 high take the track's ends; the thumb is the
    // visible half of what is left.
    const UiScrollIndicator::Rect& track = indicator.GetTrack();
    EXPECT_EQ(std::vector<int32_t>({track.x, track.y, track.width, track.height}),
              std::vector<int32_t>({1, 36, 15, 228}));
    EXPECT_EQ(indicator.GetThumb().height, 114);
    EXPECT_FLOAT_EQ(indicator.GetRatio(), 0.5f);
    EXPECT_FLOAT_EQ(indicator.GetTrackScale(), 228.0f / 300.0f);
    EXPECT_EQ(std::u16string(indicator.GetLabel(true)), u"RB");
    EXPECT_EQ(std::u16string(indicator.GetLabel(false)), u"RT");
    const UiScrollIndicator::IconQuad top = indicator.GetIcon(true), bottom = indicator.GetIcon(false);
    EXPECT_FLOAT_EQ(top.width, 256.0f * 2 / 3 / 4);
    EXPECT_FLOAT_EQ(top.height, 32.0f);
    EXPECT_FLOAT_EQ(top.y, 36.0f - 2.0f - 32.0f);
    // The icons keep 2 units from the track and from the frame's ends: the top one spans 2 to 34
    // and the track starts at 36, while the bottom one spans 266 to 298 of 300.
    EXPECT_FLOAT_EQ(bottom.y, 300.0f - 36.0f + 2.0f);
    EXPECT_FLOAT_EQ(top.u1, 0.25f);
    // The track's top, right and bottom edges (no left edge: sides 2), the
    // thumb from the scroll position, two icon quads.
    const std::vector<DrawCall> lines = DrawsOf(kPosition, kLineList);
    ASSERT_EQ(lines.size(), 1u);
    // A line list takes two vertices per edge, so six vertices are the three edges.
    EXPECT_EQ(lines[0].count, 6u);
    const std::vector<DrawCall> thumb = DrawsOf(kPosition, kStrip);
    ASSERT_EQ(thumb.size(), 1u);
    const std::vector<float> corners = uiwindowrig::DrawVertices(thumb[0]);
    ASSERT_EQ(corners.size(), 12u);
    EXPECT_FLOAT_EQ(corners[0], 1.5f + 15.0f - 1.0f);
    EXPECT_FLOAT_EQ(corners[1], 10.0f + 36.0f);
    // Index 10 is the y of the fourth corner at three floats each. The thumb starts at 10 + 36 =
    // 46 and ends at 46 + 114 + 2 = 162, so the position given to SetThumbPos is added to the
    // track's top unscaled.
    EXPECT_FLOAT_EQ(corners[10], 10.0f + 36.0f + 114.0f + 2.0f);
    EXPECT_EQ(DrawsOf(kTextured, kStrip).size(), 2u);

    // The keyboard's page keys, on the wider key icons.
    layout.topLabel = 4;
    layout.bottomLabel = 5;
    Frame();
    EXPECT_EQ(std::u16string(indicator.GetLabel(true)), u"PgUp");
    EXPECT_EQ(std::u16string(indicator.GetLabel(false)), u"PgDn");
    // Key icons are 72 texels wide, drawn at two thirds for 48. In the 256 wide texture they start
    // at u 0.25, which is where the first pad icon ends.
    EXPECT_FLOAT_EQ(indicator.GetIcon(false).width, 48.0f);
    EXPECT_FLOAT_EQ(indicator.GetIcon(true).u1, 0.25f + 72.0f / 256.0f);
    const uint8_t saved = UiPadPrompts;
    // Starting at -1 makes an output that PageLabels failed to write show up in the comparison.
    int32_t labels[2] = {-1, -1};
    UiPadPrompts = 0;
    UiScrollIndicator::PageLabels(&labels[0], &labels[1]);
    EXPECT_EQ(std::vector<int32_t>(labels, labels + 2), std::vector<int32_t>({4, 5}));
    UiPadPrompts = 1;
    UiScrollIndicator::PageLabels(&labels[0], &labels[1]);
    EXPECT_EQ(std::vector<int32_t>(labels, labels + 2), std::vector<int32_t>({0, 1}));
    UiPadPrompts = saved;

    // A text that fits shows nothing; a label out of range is none.
    layout.contentLength = 300.0f;
    layout.topLabel = 9;
    testsupport::TraceCapture trace;
    Null().ClearCallLog();
    Frame();
    EXPECT_FALSE(indicator.IsVisible());
    EXPECT_TRUE(DrawsOf(kPosition, kLineList).empty());
    EXPECT_TRUE(trace.Contains("UiScrollIndicator::Layout( top label 9 : none )"));
}

}  // namespace menu_bars_test
