// The cursors drawing in a frame of a UI system core on the null GPU
// backend's render thread, over kit-made cursor files: where the model
// cursor puts its buttons' anchor nodes (at least 125 wide, the selected
// button slid right, the slide halving at each draw), which look (model
// role) each button takes, the press before the decided callback and the
// refusal of a button that cannot be chosen, the icons beside buttons,
// which items of a scrolling list are drawn, and the panel cursors' corners
// and the simple box as the GPU gets them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "UiWindowRig.h"
#include "animation_physics/animation/AnimationModel.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/render/Material.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "graphics/font/Font.h"
#include "ui/framework/FrameBase.h"
#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiCursor_Panel.h"
#include "ui/framework/UiResource.h"

namespace ui_cursor_draw_test {

using datakit::TpoNode;
using ui::CursorBase;
using xgs::ui::ObjectWeak;

constexpr float kEdge[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kFill[4] = {0.0f, 0.0f, 0.5f, 1.0f};
// The press track's length in frames.
constexpr float kPressFrames = 4.0f;

// Track r sets the red of "Fill" to r / 4; the selected look's (3) rises
// to 1 over a second and starts again.
std::vector<uint8_t> Look(int32_t role) {
    datakit::MtabSpec spec;
    spec.loop = role >= 2;
    spec.length = role == 1 ? kPressFrames : 60.0f;
    const float red = static_cast<float>(role) / 4.0f;
    std::vector<std::pair<float, float>> keys = {{0.0f, red}};
    if (role == 3) keys.push_back({60.0f, 1.0f});
    spec.tracks.push_back({u"Fill", {datakit::MtabChannelSpec{"color", {{1, 0, keys}}}}});
    return datakit::WriteMtab(spec);
}

std::vector<uint8_t> CursorFile(const char16_t* model, bool tracks) {
    datakit::TpoWriter writer;
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/Menu/Cursor.rab"), TpoNode::String(model)}),
                               TpoNode::Int(0)}));
    if (tracks) {
        std::vector<TpoNode> looks;
        for (int32_t role = 0; role < 4; ++role) looks.push_back(TpoNode::Array({TpoNode::Data(Look(role)), TpoNode::Int(0)}));
        writer.Add(u"material_animation", TpoNode::Array(std::move(looks)));
    }
    return writer.Write(datakit::Endian::Big);
}

// Kit-made files mounted as "app:/": the window shader, "Menu/Cursor.rab"
// (a button and a four-corner panel), "Menu/Button.tpo" and
// "Menu/PanelButton01.tpo" with four looks each, "Menu/NoTracks.tpo" (the
// panel without looks), "Menu/Text.tpo" (words) and the two icons.
class CursorData {
public:
    CursorData() {
        Write("SHADER/DX11/UI_WINDOW.TPO", datakit::WriteWindowModelEffect());
        Write("MENU/CURSOR.RAB",
              datakit::WriteModelArchive({{u"Button.mdb", u"Model", datakit::WriteMdb(datakit::ButtonModelSpec(kEdge, kFill))},
                                          {u"Panel.mdb", u"Model", datakit::WriteMdb(datakit::WindowModelSpec(kEdge, kFill))}}));
        Write("MENU/BUTTON.TPO", CursorFile(u"Button.mdb", true));
        Write("MENU/PANELBUTTON01.TPO", CursorFile(u"Panel.mdb", true));
        Write("MENU/NOTRACKS.TPO", CursorFile(u"Panel.mdb", false));
        const std::string words = "a cursor, but in words";
        Write("MENU/TEXT.TPO", std::vector<uint8_t>(words.begin(), words.end()));
        Write("MENU/CIRCLEARROWROTATION.DDS", datakit::WriteDds(datakit::DdsSpec{}));
        Write("MENU/MUSTCLEARMISSION.DDS", datakit::WriteDds(datakit::DdsSpec{}));
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
    }
    ~CursorData() { tpk::fs::IoPathConverter::DestroyInstance(); }

private:
    void Write(const char* name, const std::vector<uint8_t>& bytes) {
        EXPECT_TRUE(m_dir.Write(name, std::string(bytes.begin(), bytes.end())));
    }
    testsupport::TempDir m_dir;
};

// A frame of the menu space whose content is a cursor of the test's.
class CursorFrame final : public ui::FrameBase {
public:
    struct InitParam : InitParamBase {
        Rect rect{0, 0, 400, 300};
        CursorBase* cursor = nullptr;
    };
    explicit CursorFrame(InitParamBase& param) : FrameBase(param) {
        const auto* own = dynamic_cast<InitParam*>(&param);
        SetKind(kKindScreen, kSpaceMenuScaledText);
        if (!own) return;
        SetRect(own->rect.x, own->rect.y, own->rect.width, own->rect.height);
        m_cursor = own->cursor;
        tpk::mt::Matrix transform = tpk::mt::kIdentityMatrix;
        transform.m[3][2] = -500.0f;
        SetTransform(transform);
    }
    void Update(const UpdateParam& param) override { UpdateTransition(param); }
    void Draw(xgl::gs::Context& context) override {
        if (!BeginFrameDraw(context)) return;
        if (m_cursor) m_cursor->Draw(context);
        EndFrameDraw(context);
    }

private:
    CursorBase* m_cursor = nullptr;
};

struct Seen {
    int decided = 0;
    int refused = 0;
    uint64_t value = 0;
    static void Decided(CursorBase::Item* item, void* context) {
        auto* seen = static_cast<Seen*>(context);
        ++seen->decided;
        seen->value = item ? item->value : ~0ull;
    }
    static void Refused(CursorBase::Item* item, void* context) {
        auto* seen = static_cast<Seen*>(context);
        ++seen->refused;
        seen->value = item ? item->value : ~0ull;
    }
};

CursorBase::ItemDesc Button(int32_t x, int32_t y, int32_t width, int32_t height, uint64_t value) {
    CursorBase::ItemDesc desc;
    desc.rect = {x, y, width, height};
    desc.value = value;
    return desc;
}

class UiCursorDrawTest : public uiwindowrig::DrawRig {
protected:
    void SetUp() override {
        // The null backend logs its calls only when asked to.
        m_gpuLog.emplace("VEXARA_GPU_LOG", "1");
        Begin(640, 360);
        m_data = std::make_unique<CursorData>();
    }
    void TearDown() override {
        // A test that made the menu font leaves none behind, failed or not.
        UiResource::DestroyInstance();
        m_data.reset();
        DrawRig::TearDown();
    }
    CursorFrame* MakeFrame(CursorBase& cursor, CursorFrame::Rect rect = {0, 0, 400, 300}) {
        CursorFrame::InitParam param;
        param.rect = rect;
        param.cursor = &cursor;
        return Make<CursorFrame>(param, &m_keep);
    }
    // The translation (x, y) of a node of a slot's model as the GPU last got
    // it: three rows of the bone matrix by columns.
    std::array<float, 2> Anchor(UiCursor_ModelSlot& slot, int32_t node) {
        std::vector<uint8_t> bones;
        tpm::ModelGpuData& nodes = slot.Model()->Nodes();
        EXPECT_TRUE(Null().ReadContents(nodes.bones.Current()->buffer.Get(), 0, &bones));
        if (bones.size() < static_cast<size_t>(node + 1) * 48u) return {-1.0f, -1.0f};
        float row[12];
        std::memcpy(row, bones.data() + node * 48, sizeof(row));
        return {row[3], row[7]};
    }
    // The red of a slot's "Fill" colour.
    static float FillRed(UiCursor_ModelSlot& slot) {
        xgl::ren::Material& m = *slot.Model()->Draw().FindMaterial(u"Fill")->material;
        float v[4] = {};
        m.GetParameter(m.FindParameter("color"), v, 16);
        return v[0];
    }
    // A frame of the cursor's update and the core's.
    void Step(UiCursor_Model& cursor) {
        cursor.Update(1.0f / 60.0f);
        Frame();
    }
    size_t IndexedDraws() { return Calls({"DrawIndexed("}).size(); }

    std::optional<testsupport::ScopedEnv> m_gpuLog;
    std::unique_ptr<CursorData> m_data;
    ObjectWeak m_keep;
};

constexpr int32_t kLeft = 1, kRight = 2;
constexpr uint32_t kStrip = 5;

// The positions (x, y, z) of the last strip of `count` vertices of `stride`
// bytes drawn since the log was cleared; empty when there is none.
std::vector<float> LastStrip(uint32_t count, uint32_t stride) {
    const std::vector<uiwindowrig::DrawCall> calls = uiwindowrig::DrawCalls();
    for (auto call = calls.rbegin(); call != calls.rend(); ++call) {
        if (call->count != count || call->stride != stride || call->topology != kStrip) continue;
        const std::vector<float> floats = uiwindowrig::DrawVertices(*call);
        const size_t perVertex = stride / sizeof(float);
        std::vector<float> points;
        for (size_t v = 0; v + 1 <= count && (v + 1) * perVertex <= floats.size(); ++v)
            points.insert(points.end(), floats.begin() + static_cast<std::ptrdiff_t>(v * perVertex),
                          floats.begin() + static_cast<std::ptrdiff_t>(v * perVertex + 3));
        return points;
    }
    return {};
}

TEST_F(UiCursorDrawTest, ButtonsAreAtLeast125WideAndTheSelectedOneRestsTwentyToTheRight) {
    struct Case {
        const char* name;
        uint8_t slide;
        int32_t width;
        float left, right;
    };
    const Case kCases[] = {{"80 wide, no slide", 0, 80, 30, 155},
                           {"200 wide, no slide", 0, 200, 30, 230},
                           {"80 wide, sliding", 1, 80, 50, 175}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        UiCursor_Model cursor;
        CursorFrame* frame = MakeFrame(cursor);
        UiCursor_Model::Param param;
        param.slide = c.slide;
        cursor.Initialize(frame, u"app:/Menu/Button.tpo", 10.0f, param);
        ASSERT_TRUE(cursor.Slot(3).HasModel());
        EXPECT_EQ(cursor.Slot(3).AnchorNode(0), kLeft);
        EXPECT_EQ(cursor.Slot(3).AnchorNode(1), kRight);
        cursor.AddButton(Button(30, 40, c.width, 30, 7), u"OK", true, false);
        Step(cursor);
        EXPECT_EQ(Anchor(cursor.Slot(3), kLeft), (std::array<float, 2>{c.left, 55.0f}));
        EXPECT_EQ(Anchor(cursor.Slot(3), kRight), (std::array<float, 2>{c.right, 55.0f}));
        EXPECT_FLOAT_EQ(cursor.Slot(3).Model()->Nodes().nodes[kRight].world.m[0][0], 10.0f);
        frame->RequestClose();
        Frame();
    }
    // With the highlight hidden the current button draws in the normal look,
    // without its slide.
    UiCursor_Model cursor;
    CursorFrame* frame = MakeFrame(cursor);
    cursor.Initialize(frame, u"app:/Menu/Button.tpo", 10.0f, UiCursor_Model::Param{});
    cursor.AddButton(Button(30, 40, 80, 30, 7), u"OK", true, false);
    cursor.SetHideHighlight(true);
    Step(cursor);
    EXPECT_EQ(Anchor(cursor.Slot(0), kLeft), (std::array<float, 2>{30.0f, 55.0f}));
}

TEST_F(UiCursorDrawTest, LabelsShrinkToTheirMaximumWidthAndAreDrawnAsText) {
    {
        testsupport::TraceCapture quiet;
        ASSERT_NE(UiResource::CreateInstance(), nullptr);
    }
    xgl::Font* font = ui::GetMenuFont();
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(UiResource::GetInstance()->IsFontLoaded()) << "fonts-ipafont-gothic is not installed";
    // The menu space of a 360-high display draws text at pixel scale 1, as
    // this plain measure does.
    const std::u16string longLabel = u"Difficulty: Hardest";
    float width = 0.0f, height = 0.0f;
    font->MeasureText(longLabel.c_str(), &width, &height, xgl::Font::TextParam{}, false);
    ASSERT_GT(width, 100.0f);
    // Twice as wide as the maximum / 1.2.
    const auto half = static_cast<int32_t>(width * 1.2f / 2.0f);
    // A button as wide as the label and the gap it keeps at the end, and
    // one of 150, which the label is narrowed to fit; with the clip the
    // frame's edge ends the room first, which the selected button's slide
    // comes nearer.
    const auto roomy = static_cast<int32_t>(width + UiCursor_Model::kLabelEndMargin) + 1;
    const float narrow = (150.0f - UiCursor_Model::kLabelEndMargin) / width;
    const float clipped = (150.0f - UiCursor_Model::kSlide - UiCursor_Model::kLabelEndMargin) / width;
    struct Case {
        const char* name;
        std::u16string label;
        int32_t maxWidth;
        int32_t buttonWidth;
        uint8_t clip;
        int32_t frameWidth;
        float scaleX;
    };
    const Case kCases[] = {
        {"twice the width", longLabel, half, roomy, 0, 400, static_cast<float>(half) / (width * 1.2f)},
        {"no limit", longLabel, 0, roomy, 0, 400, 1.0f},
        {"fits", longLabel, 10000, roomy, 0, 400, 1.0f},
        {"narrowed to its button", longLabel, 0, 150, 0, 400, narrow},
        {"narrowed to the clipping frame", longLabel, 0, 1000, 1, 150, clipped},
        {"not to a frame that does not clip", longLabel, 0, roomy, 0, 150, 1.0f},
        {"empty", u"", 100, 150, 0, 400, 1.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        UiCursor_Model cursor;
        CursorFrame* frame = MakeFrame(cursor, {0, 0, c.frameWidth, 300});
        UiCursor_Model::Param param;
        param.labelScaleX = param.labelScaleY = 1.0f;
        param.letterSpacing = 0.0f;
        param.maxLabelWidth = c.maxWidth;
        param.clip = c.clip;
        cursor.Initialize(frame, u"app:/Menu/Button.tpo", 10.0f, param);
        cursor.AddButton(Button(0, 0, c.buttonWidth, 30, 0), c.label.c_str(), true, false);
        Step(cursor);
        EXPECT_NEAR(font->DrawParam().scaleX, c.scaleX, 1e-5f);
        EXPECT_FLOAT_EQ(font->DrawParam().letterSpacing, 0.0f);
        frame->RequestClose();
        Frame();
    }
    EXPECT_NEAR(kCases[0].scaleX, 0.5f, 0.01f);

    // A label is text: "%" in it formats nothing, so it takes as many glyphs
    // as any other label of its length.
    auto glyphVertices = [&](const char16_t* label) {
        UiCursor_Model cursor;
        CursorFrame* frame = MakeFrame(cursor);
        cursor.Initialize(frame, u"app:/Menu/Button.tpo", 10.0f, UiCursor_Model::Param{});
        cursor.AddButton(Button(0, 0, 150, 30, 0), label, true, false);
        Null().ClearCallLog();
        Step(cursor);
        uint32_t vertices = 0;
        for (const uiwindowrig::DrawCall& call : uiwindowrig::DrawCalls()) vertices += call.stride == 28 ? call.count : 0;
        frame->RequestClose();
        Frame();
        return vertices;
    };
    const uint32_t plain = glyphVertices(u"abcdef");
    EXPECT_GT(plain, 0u);
    EXPECT_EQ(glyphVertices(u"%d%s%%"), plain);
}

TEST_F(UiCursorDrawTest, AfterAMoveTheSlideHalvesAtEachDrawBetweenTheOldAndTheNewButton) {
    testsupport::TraceCapture trace;
    UiCursor_Model cursor;
    CursorFrame* frame = MakeFrame(cursor);
    cursor.Initialize(frame, u"app:/Menu/Button.tpo", 10.0f, UiCursor_Model::Param{});
    cursor.AddButton(Button(0, 0, 150, 30, 0), u"Easy", true, false);
    cursor.AddButton(Button(0, 40, 150, 30, 1), u"Hard", true, false);
    Step(cursor);
    EXPECT_EQ(Anchor(cursor.Slot(3), kLeft)[0], 20.0f);
    EXPECT_FALSE(trace.Contains("カーソル移動"));

    ASSERT_TRUE(cursor.Move(CursorBase::kDirNext, 0));
    EXPECT_TRUE(trace.Contains("ui::PlayMenuSe(カーソル移動)"));
    EXPECT_EQ(cursor.GetSlideOffset(), 20.0f);
    // The new button (selected) from the left, the old one (normal) back.
    const float kSlides[][2] = {{10, 10}, {15, 5}, {17.5f, 2.5f}};
    for (const auto& slides : kSlides) {
        SCOPED_TRACE(slides[0]);
        Step(cursor);
        EXPECT_EQ(Anchor(cursor.Slot(3), kLeft), (std::array<float, 2>{slides[0], 55.0f}));
        EXPECT_EQ(Anchor(cursor.Slot(0), kLeft), (std::array<float, 2>{slides[1], 15.0f}));
    }
    for (int i = 0; i < 20; ++i) Step(cursor);
    EXPECT_EQ(cursor.GetSlideOffset(), 0.0f);
    EXPECT_EQ(Anchor(cursor.Slot(3), kLeft)[0], 20.0f);
    EXPECT_EQ(Anchor(cursor.Slot(0), kLeft)[0], 0.0f);
    // The displayed rectangle has followed, half the way at each update.
    EXPECT_NEAR(cursor.GetDisplayedRect()[1], 40.0f, 1e-3f);
}

TEST_F(UiCursorDrawTest, ADecideIsPressedBeforeItsCallbackAndAButtonThatCannotBeChosenIsRefusedAtOnce) {
    testsupport::TraceCapture trace;
    Seen seen;
    UiCursor_Model cursor;
    CursorFrame* frame = MakeFrame(cursor);
    UiCursor_Model::Param param;
    param.decided = &Seen::Decided;
    param.refused = &Seen::Refused;
    param.context = &seen;
    cursor.Initialize(frame, u"app:/Menu/Button.tpo", 10.0f, param);
    cursor.AddButton(Button(0, 0, 150, 30, 10), u"Start", true, false);
    cursor.AddButton(Button(0, 40, 150, 30, 11), u"Locked", false, false);
    Step(cursor);
    // The second button looks disabled, the first selected (the lit look
    // under way).
    EXPECT_EQ(Anchor(cursor.Slot(2), kLeft), (std::array<float, 2>{0.0f, 55.0f}));
    EXPECT_GT(FillRed(cursor.Slot(3)), 0.75f);
    EXPECT_FLOAT_EQ(FillRed(cursor.Slot(2)), 0.5f);

    cursor.Decide();
    EXPECT_TRUE(cursor.IsDeciding());
    EXPECT_TRUE(trace.Contains("ui::PlayMenuSe(決定)"));
    ASSERT_NE(cursor.Slot(1).Track(1), nullptr);
    EXPECT_TRUE(cursor.Slot(1).Track(1)->playing);
    cursor.Decide();  // ignored while pressing
    // The press track runs one frame per update; the callback comes with the
    // update that finds it at its end.
    for (int i = 0; i < static_cast<int>(kPressFrames); ++i) {
        Step(cursor);
        EXPECT_EQ(seen.decided, 0);
    }
    // While pressing the button draws pressed.
    EXPECT_EQ(Anchor(cursor.Slot(1), kLeft), (std::array<float, 2>{20.0f, 15.0f}));
    Step(cursor);
    EXPECT_EQ(seen.decided, 1);
    EXPECT_EQ(seen.value, 10u);
    EXPECT_FALSE(cursor.IsDeciding());

    // Moving onto a button that is only disabled in look still moves; its
    // decide is refused at once, without sound or press.
    ASSERT_TRUE(cursor.Move(CursorBase::kDirNext, 0));
    trace.Clear();
    const float pressTime = cursor.Slot(1).Track(1)->state.time;
    cursor.Decide();
    EXPECT_EQ(seen.refused, 1);
    EXPECT_EQ(seen.value, 11u);
    EXPECT_FALSE(cursor.IsDeciding());
    EXPECT_FALSE(trace.Contains("決定"));
    EXPECT_EQ(cursor.Slot(1).Track(1)->state.time, pressTime);
    EXPECT_EQ(seen.decided, 1);
}

TEST_F(UiCursorDrawTest, AScrollingListDrawsOnlyTheItemsInItsRange) {
    // Five items 30 high in a frame 100 high scrolled down by 45: drawn at
    // -45, -15, 15, 45 and 75.
    struct Case {
        const char* name;
        uint8_t scrollList, clip;
        int visible;
    };
    const Case kCases[] = {{"laid out by their own place", 0, 0, 5},
                           {"scrolling, partly shown", 1, 0, 4},
                           {"scrolling, wholly inside", 1, 1, 2}};
    UiCursor_Model one;
    CursorFrame* single = MakeFrame(one, {0, 0, 400, 100});
    one.Initialize(single, u"app:/Menu/Button.tpo", 10.0f, UiCursor_Model::Param{});
    one.AddButton(Button(0, 0, 150, 30, 0), u"One", true, false);
    Null().ClearCallLog();
    Frame();
    const size_t perButton = IndexedDraws();
    ASSERT_GT(perButton, 0u);
    single->RequestClose();
    Frame();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        UiCursor_Model cursor;
        CursorFrame* frame = MakeFrame(cursor, {0, 0, 400, 100});
        frame->SetScrollOffset(0, 45);
        UiCursor_Model::Param param;
        param.scrollList = c.scrollList;
        param.clip = c.clip;
        cursor.Initialize(frame, u"app:/Menu/Button.tpo", 10.0f, param);
        for (int32_t i = 0; i < 5; ++i) cursor.AddButton(Button(0, 30 * i, 150, 30, i), u"Item", true, false);
        cursor.SetSelection(0, 3);
        Null().ClearCallLog();
        Frame();
        EXPECT_EQ(IndexedDraws(), perButton * static_cast<size_t>(c.visible));
        if (c.scrollList) {
            // Item 3, selected, 45 - 45 + 15 down.
            EXPECT_EQ(Anchor(cursor.Slot(3), kLeft), (std::array<float, 2>{20.0f, 60.0f}));
        }
        frame->RequestClose();
        Frame();
    }
}

TEST_F(UiCursorDrawTest, TheArrowTurnsBesideButtonsThatCannotBeChosenAndTheMustClearMarkStandsStill) {
    UiCursor_Model cursor;
    CursorFrame* frame = MakeFrame(cursor);
    UiCursor_Model::Param param;
    param.arrowIcon = 1;
    param.slide = 0;
    cursor.Initialize(frame, u"app:/Menu/Button.tpo", 10.0f, param);
    ASSERT_TRUE(cursor.HasIcons());
    cursor.AddButton(Button(100, 50, 150, 30, 0), u"Locked", false, false);
    // A quarter turn after 25 updates: -pi/2, so the top-right corner of
    // the 20 x 20 square, centred 20 left of the button, is now top-left.
    for (int i = 0; i < 24; ++i) cursor.Update(1.0f / 60.0f);
    Null().ClearCallLog();
    Step(cursor);
    EXPECT_NEAR(cursor.GetArrowPhase(), 0.5f, 1e-4f);
    std::vector<float> quad = LastStrip(4, 20);
    ASSERT_EQ(quad.size(), 12u);
    EXPECT_NEAR(quad[0], 80.0f - 10.0f, 1e-3f);
    EXPECT_NEAR(quad[1], 65.0f - 10.0f, 1e-3f);
    for (int i = 0; i < 100; ++i) cursor.Update(1.0f / 60.0f);
    EXPECT_NEAR(cursor.GetArrowPhase(), 0.5f, 1e-3f);  // round again: 2 is a whole turn

    // A decidable button with the mark: unrotated, whatever the phase.
    cursor.Initialize(frame, u"app:/Menu/Button.tpo", 10.0f, param);
    cursor.AddButton(Button(100, 50, 150, 30, 0), u"Must", true, true);
    Null().ClearCallLog();
    Step(cursor);
    quad = LastStrip(4, 20);
    ASSERT_EQ(quad.size(), 12u);
    EXPECT_EQ(std::vector<float>(quad.begin(), quad.begin() + 6), (std::vector<float>{90, 55, 0, 70, 55, 0}));
    // Without either icon switch nothing textured is drawn.
    UiCursor_Model plain;
    plain.Initialize(frame, u"app:/Menu/Button.tpo", 10.0f, UiCursor_Model::Param{});
    EXPECT_FALSE(plain.HasIcons());
}

TEST_F(UiCursorDrawTest, PanelCursorsPutTheirCornersOnTheirItemsLessTheScrollAndTheBoxGlides) {
    testsupport::TraceCapture trace;
    UiCursor_PanelCursor panels;
    CursorFrame* frame = MakeFrame(panels, {0, 0, 200, 100});
    frame->SetScrollOffset(50, 0);
    UiCursor_PanelCursor::Param param;
    panels.Initialize(frame, 1.0f, param);
    ASSERT_TRUE(panels.Slot(3).HasModel());
    EXPECT_EQ(panels.Slot(3).AnchorNode(3), 4);
    panels.AddButton(Button(0, 10, 60, 40, 0), u"Map A");
    panels.AddButton(Button(300, 10, 60, 40, 1), u"Map B");  // at 250: beyond the frame
    Null().ClearCallLog();
    Frame();
    // LT and RB of the selected panel.
    EXPECT_EQ(Anchor(panels.Slot(3), 1), (std::array<float, 2>{-50.0f, 10.0f}));
    EXPECT_EQ(Anchor(panels.Slot(3), 4), (std::array<float, 2>{10.0f, 50.0f}));
    const size_t onePanel = IndexedDraws();
    ASSERT_GT(onePanel, 0u);
    frame->SetScrollOffset(200, 0);
    Null().ClearCallLog();
    Frame();
    EXPECT_EQ(IndexedDraws(), onePanel);  // now only the second
    EXPECT_EQ(Anchor(panels.Slot(0), 1), (std::array<float, 2>{100.0f, 10.0f}));
    frame->RequestClose();
    Frame();

    // One frame model glides to the selection, halving the way each update.
    UiCursor_SlidePanelCursor slide;
    CursorFrame* slideFrame = MakeFrame(slide);
    slide.Initialize(slideFrame, CursorBase::kModeList, u"app:/Menu/NoTracks.tpo", 1.0f, {});
    EXPECT_FALSE(slide.Slot(3).HasMaterialAnimation());
    EXPECT_EQ(slide.shownRole, 3);
    slide.AddItem(Button(0, 0, 100, 20, 0));
    slide.AddItem(Button(0, 100, 100, 20, 1));
    ASSERT_TRUE(slide.Move(CursorBase::kDirNext, 0));
    EXPECT_TRUE(trace.Contains("ui::PlayMenuSe(カーソル移動)"));
    slide.UpdateAnimations(1.0f / 60.0f);
    Frame();
    EXPECT_EQ(Anchor(slide.Slot(3), 1), (std::array<float, 2>{0.0f, 50.0f}));
    EXPECT_EQ(Anchor(slide.Slot(3), 4), (std::array<float, 2>{100.0f, 70.0f}));
    // A file that is no parameter document: traced, nothing to draw.
    trace.Clear();
    slide.Initialize(slideFrame, CursorBase::kModeGrid, u"app:/Menu/Text.tpo", 1.0f, {});
    EXPECT_TRUE(trace.Contains("invalid TPO data"));
    EXPECT_FALSE(slide.Slot(3).HasModel());
    Frame();
    slideFrame->RequestClose();
    Frame();

    // The box: a strip of four corners, top-right first.
    UiCursor_SimpleBox box;
    CursorFrame* boxFrame = MakeFrame(box);
    box.SetMode(CursorBase::kModeList);
    box.SetFrame(boxFrame);
    boxFrame->SetScrollOffset(0, 10);
    box.AddItem(Button(10, 20, 30, 40, 0));
    Null().ClearCallLog();
    Frame();
    EXPECT_EQ(LastStrip(4, 12),
              (std::vector<float>{40, 10, 0, 10, 10, 0, 40, 50, 0, 10, 50, 0}));
}

}  // namespace ui_cursor_draw_test
