// The screen and frame bases and their transitions, driven through a UI
// system core the way screens live in it: kinds and layers, the framework's
// messages (also to pending screens), typed locks, start delays, closing
// through a transition (and turning round while opening), the transitions'
// steps, the poses of the transform transition as the frame's view shows
// them, closing screens with a result, and closing a child by its handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "UiRig.h"
#include "graphics/render/Context.h"
#include "script/mission/MissionNatives.h"
#include "tests/support/TestSupport.h"
#include "ui/framework/FrameBase.h"
#include "ui/framework/UiScreen_GrayOut.h"
#include "ui/framework/UiClip.h"
#include "ui/framework/UiScrollBar_Frame.h"
#include "ui/framework/UiTransition.h"

namespace ui_frame_base_test {

using tpk::mt::Matrix;
using xgs::ui::ObjectWeak;
using xgs::ui::UiMessage;

// A transition of 0.1 s advances by kStep / 0.1 = 1/6 per update and so needs six updates from end
// to end; the update counts in the tests below rest on this.
constexpr float kStep = 1.0f / 60.0f;

// A frame with both kinds of transition at hand; `use` picks the attached
// one (none, scale or transform) at creation.
class TestFrame : public ui::FrameBase {
public:
    enum Use { kNone, kScale, kTransform };
    // The defaults describe an ordinary screen in menu space that has no transition and no delay,
    // so a test sets just the fields it is about.
    struct InitParam : InitParamBase {
        int32_t kind = kKindScreen;
        int32_t mode = kSpaceMenuScaledText;
        Use use = kNone;
        int32_t startDelay = 0;
    };
    // A param of the plain base type fails the cast and leaves the fallback's defaults in force.
    // Both transitions are members, built before this body runs, so their addresses can go to
    // SetTransition and stay valid for as long as the frame lives.
    explicit TestFrame(InitParamBase& param) : FrameBase(param) {
        InitParam fallback;
        const auto* own = dynamic_cast<InitParam*>(&param);
        const InitParam& p = own ? *own : fallback;
        SetKind(p.kind, p.mode);
        SetStartDelay(p.startDelay);
        scale.duration = 0.1f;
        // Null matrices ask for the default poses. The duration must be given here, because a
        // transform transition starts with -1 and does not show with that value.
        transform.SetMatrices(nullptr, nullptr, nullptr, 0.1f);
        if (p.use == kScale) SetTransition(&scale);
        if (p.use == kTransform) SetTransition(&transform);
    }
    // Overriding Update puts the transition in this method's hands: it moves on through the
    // UpdateTransition call, once per update of the core.
    void Update(const UpdateParam& param) override {
        UpdateTransition(param);
        ++updates;
    }
    void Draw(xgl::gs::Context&) override {}
    // Requests and closes are counted apart because a transition separates them: the request
    // counts at once, the close when the transition has run back to 0.
    void OnCloseRequest() override { ++closeRequests; }
    void OnClose() override { ++closes; }

    UiTransition_Scale scale;
    UiTransition_Transform transform;
    int updates = 0;
    int closeRequests = 0;
    int closes = 0;
};

class FrameBaseTest : public uirig::UiCoreTest {
protected:
    // The object made here is pending until the core's next update, yet it can be locked,
    // inspected and asked to close before that.
    ObjectWeak MakeFrame(TestFrame::Use use, int32_t kind = ui::Base::kKindScreen, int32_t startDelay = 0) {
        TestFrame::InitParam param;
        param.use = use;
        param.kind = kind;
        param.startDelay = startDelay;
        return core.Create<TestFrame>(param);
    }
    // The lock lasts just for this expression, so the raw pointer is good as long as the core
    // keeps the object. An expired handle gives null, so tests check Expired() instead once a
    // frame has been removed.
    static TestFrame* FrameOf(const ObjectWeak& weak) { return dynamic_cast<TestFrame*>(weak.Lock().Get()); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) core.Update(&input, kStep);
    }
    // Serves the tests that call a transition's Step directly, without a core or a frame; elapsed
    // is the same sixtieth of a second that Frames passes.
    static xgs::ui::Object::UpdateParam StepParam() {
        xgs::ui::Object::UpdateParam param;
        param.elapsed = kStep;
        return param;
    }
};

TEST_F(FrameBaseTest, AKindPutsTheObjectInItsLayerAndKindZeroKeepsIt) {
    // Indexed by kind. Kind 0 assigns no layer, so its entry is the layer the object already had,
    // 3.
    const int32_t kLayers[] = {3, 5, 3, 4, 2, 6, 7, 3};
    for (int32_t kind = 0; kind <= 7; ++kind) {
        SCOPED_TRACE(kind);
        ObjectWeak made = MakeFrame(TestFrame::kNone, kind);
        EXPECT_EQ(FrameOf(made)->GetLayer(), kLayers[kind]);
        EXPECT_EQ(FrameOf(made)->GetKind(), kind);
    }
}

TEST_F(FrameBaseTest, MessagesReachOnlyTheirKindAndAPendingScreenAnswersTheQuery) {
    ObjectWeak screen = MakeFrame(TestFrame::kNone, ui::Base::kKindScreen);
    ObjectWeak fade = MakeFrame(TestFrame::kNone, ui::Base::kKindFade);
    // Nothing is live yet: the pending screen answers.
    UiMessage query;
    query.target = ui::Base::kKindScreen;
    core.SendMessage(xgs::ui::kUiMessageQuery, &query);
    EXPECT_EQ(query.answered, 1);
    UiMessage nobody;
    // No overlay exists, so the message must come back with its answer count untouched; this shows
    // that the target kind filters pending screens too.
    nobody.target = ui::Base::kKindOverlay;
    core.SendMessage(xgs::ui::kUiMessageQuery, &nobody);
    EXPECT_EQ(nobody.answered, 0);

    // The first update makes both pending screens live, so the messages from here on travel the
    // ordinary way.
    Frames(1);
    UiMessage closeNow;
    closeNow.target = ui::Base::kKindFade;
    // A close-now message skips the request and the transition: the fade is closed when the call
    // returns, while the screen of the other kind stays open.
    core.SendMessage(xgs::ui::kUiMessageCloseNow, &closeNow);
    EXPECT_TRUE(FrameOf(fade)->IsClosed());
    EXPECT_EQ(FrameOf(fade)->closes, 1);
    EXPECT_FALSE(FrameOf(screen)->IsClosed());
    // A second close-now on the closed screen does nothing.
    EXPECT_TRUE(FrameOf(fade)->OnMessage(xgs::ui::kUiMessageCloseNow, &closeNow));
    EXPECT_EQ(FrameOf(fade)->closes, 1);

    UiMessage request;
    request.target = ui::Base::kKindScreen;
    core.SendMessage(xgs::ui::kUiMessageCloseRequest, &request);
    EXPECT_EQ(FrameOf(screen)->closeRequests, 1);
    // Without a transition there is nothing to wait for, so the request closes the screen within
    // the same call.
    EXPECT_TRUE(FrameOf(screen)->IsClosed());
    Frames(1);
    EXPECT_TRUE(screen.Expired());
    EXPECT_TRUE(fade.Expired());
}

TEST_F(FrameBaseTest, LockUiBaseFindsScreensAndNotPlainObjects) {
    ObjectWeak screen = MakeFrame(TestFrame::kNone);
    ObjectWeak plain = Make("plain");
    {
        auto asBase = xgs::ui::LockUiBase(screen);
        EXPECT_TRUE(asBase.handle);
        EXPECT_EQ(asBase.object, FrameOf(screen));
        EXPECT_TRUE(asBase->IsUiBase());
        // A plain object locks successfully but is no screen: the handle is set and the object
        // pointer is null. A caller therefore has to test the object, not just the handle, before
        // using it.
        auto notBase = xgs::ui::LockUiBase(plain);
        EXPECT_TRUE(notBase.handle);
        EXPECT_EQ(notBase.object, nullptr);
    }
    // Both locks ended with the block above, so no strong handle is held while the core is emptied
    // and the weak one can expire.
    core.Clear();
    EXPECT_FALSE(xgs::ui::LockUiBase(screen).handle);
}

TEST_F(FrameBaseTest, AStartDelayOfFourHoldsTheTransitionInactiveForFiveUpdates) {
    ObjectWeak made = MakeFrame(TestFrame::kScale, ui::Base::kKindScreen, 4);
    TestFrame* frame = FrameOf(made);
    EXPECT_EQ(frame->scale.state, ui::TransitionBase::kInactive);
    EXPECT_EQ(frame->GetDelayCountdown(), 4);
    // The countdown reads 3, 2, 1 and 0 after these four updates, and the transition is still
    // inactive when it reaches 0.
    for (int update = 1; update <= 4; ++update) {
        SCOPED_TRACE(update);
        Frames(1);
        EXPECT_EQ(frame->scale.state, ui::TransitionBase::kInactive);
        EXPECT_EQ(frame->GetDelayCountdown(), 4 - update);
    }
    // The fifth update finds the countdown at 0 and just switches to opening, with progress at
    // exactly 0. The sixth is the first to move it.
    Frames(1);
    EXPECT_EQ(frame->scale.state, ui::TransitionBase::kOpening);
    EXPECT_EQ(frame->scale.progress, 0.0f);
    Frames(1);
    EXPECT_GT(frame->scale.progress, 0.0f);
    // Hidden, it goes inactive and waits the delay again once shown.
    frame->SetHidden(true);
    Frames(1);
    EXPECT_EQ(frame->scale.state, ui::TransitionBase::kInactive);
    EXPECT_EQ(frame->GetDelayCountdown(), 4);
}

TEST_F(FrameBaseTest, ACloseRequestWhileOpeningTurnsRoundWhereItIsAndClosesOnArrival) {
    ObjectWeak made = MakeFrame(TestFrame::kScale);
    TestFrame* frame = FrameOf(made);
    Frames(2);
    const float reached = frame->scale.progress;
    // Without a start delay the first update already steps, so two updates give 2 x 1/6 = 0.333.
    EXPECT_NEAR(reached, 2.0f * kStep / 0.1f, 1e-5f);
    // The request does not close the frame while it has a transition to run. It reverses the
    // direction and keeps the progress reached, so the frame shrinks from where it stands instead
    // of jumping to full size first.
    frame->RequestClose();
    EXPECT_EQ(frame->scale.state, ui::TransitionBase::kClosing);
    EXPECT_FALSE(frame->IsClosed());
    Frames(1);
    // One step back: 0.333 - 0.167 = 0.167. The next step reaches 0 and closes the frame.
    EXPECT_NEAR(frame->scale.progress, reached - kStep / 0.1f, 1e-5f);
    EXPECT_FALSE(frame->IsClosed());
    // Closing is final even when the frame is hidden meanwhile.
    frame->SetHidden(true);
    Frames(1);
    EXPECT_EQ(frame->scale.state, ui::TransitionBase::kClosing);
    EXPECT_TRUE(frame->IsClosed());
    EXPECT_EQ(frame->closes, 1);
    // The frame closed during the previous update and was still there to be inspected; this update
    // removes it.
    Frames(1);
    EXPECT_TRUE(made.Expired());
}

TEST_F(FrameBaseTest, TransitionStepsFollowTheirDurations) {
    const auto param = StepParam();
    {
        SCOPED_TRACE("scale (1, 0, 1) over 0.1 s: half height after three steps");
        UiTransition_Scale scale;
        scale.state = ui::TransitionBase::kOpening;
        scale.duration = 0.1f;
        // The scale runs from startScale at progress 0 to 1 at progress 1. Three steps make
        // progress 0.5, so y is 0 + 0.5 x (1 - 0) = 0.5 while x and z stay at 1.
        scale.startScale[1] = 0.0f;
        scale.startScale[0] = scale.startScale[2] = 1.0f;
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(scale.Step(param));
        EXPECT_FLOAT_EQ(scale.scale[0], 1.0f);
        EXPECT_NEAR(scale.scale[1], 0.5f, 1e-5f);
        EXPECT_FLOAT_EQ(scale.scale[2], 1.0f);
        EXPECT_FLOAT_EQ(scale.scale[3], 1.0f);
        EXPECT_EQ(scale.visible, 1);
    }
    {
        SCOPED_TRACE("closing from 0.4 over 0.1 s arrives at the third step, and stays arrived");
        UiTransition_Scale scale;
        scale.state = ui::TransitionBase::kClosing;
        scale.duration = 0.1f;
        // Steps of 1/6 lead from 0.4 to 0.233 and 0.067; the third would pass below 0 and is held
        // at exactly 0. Step returns true on arrival and again on later calls, so a caller may ask
        // more than once.
        scale.progress = 0.4f;
        EXPECT_FALSE(scale.Step(param));
        EXPECT_FALSE(scale.Step(param));
        EXPECT_TRUE(scale.Step(param));
        EXPECT_EQ(scale.progress, 0.0f);
        EXPECT_EQ(scale.visible, 0);
        EXPECT_TRUE(scale.Step(param));
    }
    {
        SCOPED_TRACE("a transform transition whose duration is still -1 never shows while opening");
        UiTransition_Transform transform;
        // SetMatrices and SetOffsets both set a usable duration; this transition has had neither
        // call. The negative duration takes progress below 0, away from the 1 that opening aims
        // for.
        transform.state = ui::TransitionBase::kOpening;
        for (int i = 0; i < 30; ++i) transform.Step(param);
        EXPECT_EQ(transform.visible, 0);
        EXPECT_LT(transform.progress, 0.0f);
    }
    {
        SCOPED_TRACE("a duration of 0 goes straight to the end instead of stalling");
        UiTransition_Scale scale;
        scale.state = ui::TransitionBase::kOpening;
        scale.duration = 0.0f;
        xgs::ui::Object::UpdateParam still;  // elapsed 0: 0 / 0
        // 0 / 0 is NaN, and a comparison such as progress >= 1 is false for NaN, so the transition
        // would never arrive. The exact value 1 shows that the division's result did not get into
        // progress.
        EXPECT_TRUE(scale.Step(still));
        EXPECT_EQ(scale.progress, 1.0f);
        EXPECT_EQ(scale.visible, 1);
    }
}

// The translation of the frame's view (mode 1 keeps frame pixels).
float ViewX(const TestFrame& frame) { return frame.GetViewMatrix().m[3][0]; }

TEST_F(FrameBaseTest, DefaultPosesSlideInFromTheRightAwayLeftWhenCoveredAndOutRight) {
    TestFrame::InitParam param;
    param.use = TestFrame::kTransform;
    param.mode = ui::Base::kSpaceScreen;
    ObjectWeak made = core.Create<TestFrame>(param);
    TestFrame* frame = FrameOf(made);
    frame->SetRect(30, 0, 100, 100);
    // 0.1 s is six steps; each blends further toward the pose.
    Frames(1);
    EXPECT_EQ(frame->transform.visible, 1);
    // The opening pose lies 200 pixels to the right. After one of six steps 5/6 of that is left:
    // 30 + 166.67 = 196.67.
    EXPECT_NEAR(ViewX(*frame), 30.0f + 200.0f * 5.0f / 6.0f, 1e-3f);
    Frames(5);
    EXPECT_FLOAT_EQ(ViewX(*frame), 30.0f);

    // A covering screen above sends it left.
    ObjectWeak cover = Make("cover", [](uirig::Probe& p) {
        // Layer 5 lies above the frame's layer 3. The cover is pending until the next update,
        // which is when the frame first finds itself covered.
        p.SetLayer(5);
        p.SetCovers(true);
    });
    Frames(1);
    EXPECT_EQ(frame->transform.state, ui::TransitionBase::kInactive);
    Frames(6);
    // The covered pose lies 200 pixels to the left: 30 - 200 = -170. An inactive transform
    // transition still moves, and it turns invisible at the end of the way, not at its start.
    EXPECT_FLOAT_EQ(ViewX(*frame), -170.0f);
    EXPECT_EQ(frame->transform.visible, 0);

    uirig::UiCoreTest::Of(cover)->RequestClose();
    // Eight updates leave room for the cover to go and for the six steps back to the resting
    // place.
    Frames(8);
    EXPECT_FLOAT_EQ(ViewX(*frame), 30.0f);
    frame->RequestClose();
    // Six steps reach the closing pose, 30 + 200 = 230, and close the frame. The update that would
    // remove it has not run yet, so the pointer is still good below.
    Frames(6);
    EXPECT_TRUE(frame->IsClosed());
    EXPECT_FLOAT_EQ(ViewX(*frame), 230.0f);
}

TEST_F(FrameBaseTest, NullOffsetsOnlyShowAndHide) {
    UiTransition_Transform transform;
    transform.SetOffsets(nullptr, nullptr, nullptr);
    // The offsets may all be null, but the call still replaces the initial duration of -1 with 0.1
    // s, so the transition can run.
    EXPECT_FLOAT_EQ(transform.duration, 0.1f);
    const auto param = StepParam();
    for (int32_t state : {ui::TransitionBase::kOpening, ui::TransitionBase::kInactive, ui::TransitionBase::kClosing}) {
        SCOPED_TRACE(state);
        transform.state = state;
        for (int i = 0; i < 4; ++i) {
            transform.Step(param);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(transform.matrix.m[r][c], r == c ? 1.0f : 0.0f);
        }
    }
    // An offset is a row vector that becomes the matrix's translation row, hence m[3][1] for y.
    // The opening offset is the current pose right after the call, before any step.
    const float from[4] = {0.0f, 50.0f, 0.0f, 1.0f};
    transform.SetOffsets(from, nullptr, nullptr);
    EXPECT_FLOAT_EQ(transform.current.m[3][1], 50.0f);
}

TEST_F(FrameBaseTest, TheViewPlacesFramePixelsScaledTurnedAndInMenuUnits) {
    struct Case {
        const char* name;
        int32_t mode;
        float expected[2];  // where frame pixel (10, 20) lands, x and y
    };
    // Frame at (-50, -40), turned a quarter about z (x goes to y), moved
    // to (100, 200, -500), scaled by 0.5 in x by its transition.
    const Case kCases[] = {
        {"screen space keeps pixels", ui::Base::kSpaceScreen, {120.0f, 155.0f}},
        {"menu space: a hundredth, y up", ui::Base::kSpaceMenuScaledText, {1.2f, -1.55f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestFrame::InitParam param;
        param.mode = c.mode;
        param.use = TestFrame::kScale;
        ObjectWeak made = core.Create<TestFrame>(param);
        TestFrame* frame = FrameOf(made);
        frame->SetRect(-50, -40, 100, 80);
        Matrix transform = tpk::mt::kIdentityMatrix;
        // With row vectors, rows 0 and 1 are where the x and y axes go: x to (0, 1), y to (-1, 0).
        // So (-45, -20) turns into (20, -45), and row 3 then moves it.
        transform.SetRow(0, {0.0f, 1.0f, 0.0f, 0.0f});
        transform.SetRow(1, {-1.0f, 0.0f, 0.0f, 0.0f});
        transform.SetRow(3, {100.0f, 200.0f, -500.0f, 1.0f});
        frame->SetTransform(transform);
        // The scale is set by hand and no update follows, since a step would compute it anew. It
        // acts on frame pixels before the rectangle's offset is added: 10 x 0.5 - 50 = -45,
        // whereas scaling last would give (10 - 50) x 0.5 = -20.
        frame->scale.scale[0] = 0.5f;
        const Matrix view = frame->GetViewMatrix();
        const tpk::mt::Vector p = tpk::mt::Vector::Transform({10.0f, 20.0f, 0.0f, 1.0f}, view);
        // (10 x 0.5 - 50, 20 - 40) = (-45, -20), turned (20, -45), moved (120, 155).
        EXPECT_NEAR(p.x, c.expected[0], 1e-4f);
        EXPECT_NEAR(p.y, c.expected[1], 1e-4f);
        // Menu space divides z by 100 as well but keeps its sign; of the two axes checked above, y
        // alone is flipped.
        EXPECT_NEAR(p.z, c.mode == ui::Base::kSpaceScreen ? -500.0f : -5.0f, 1e-4f);
        core.Clear();
    }
}

TEST_F(FrameBaseTest, ClosingScreensWithAResultStoresItAndAsksEveryOrdinaryScreenToClose) {
    ObjectWeak screen = MakeFrame(TestFrame::kScale, ui::Base::kKindScreen);
    ObjectWeak fade = MakeFrame(TestFrame::kNone, ui::Base::kKindFade);
    xgs::ui::System* system = xgs::ui::System::CreateInstance();
    ASSERT_NE(system, nullptr);
    TestFrame::InitParam param;
    // This screen lives in the process-wide system, which CloseScreensWithResult addresses; the
    // two above live in the fixture's own core. It is still pending when the request arrives and
    // must hear it all the same.
    ObjectWeak inSystem = system->Create<TestFrame>(param);
    GetMissionGlobals().uiExitCode = 0;
    ui::CloseScreensWithResult(7);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, 7);
    EXPECT_EQ(FrameOf(inSystem)->closeRequests, 1);
    EXPECT_TRUE(FrameOf(inSystem)->IsClosed());
    // Screens of another core, or of another kind, heard nothing.
    EXPECT_EQ(FrameOf(screen)->closeRequests, 0);
    EXPECT_EQ(FrameOf(fade)->closeRequests, 0);
    // Destroying the system takes its screens with it, so the checks on inSystem come before this.
    // The exit code is global and is put back to 0 for the tests that follow.
    xgs::ui::System::DestroyInstance();
    GetMissionGlobals().uiExitCode = 0;
    EXPECT_TRUE(inSystem.Expired());
}

TEST_F(FrameBaseTest, CloseAndReleaseClosesALiveChildAndEmptiesEveryHandle) {
    ObjectWeak child = MakeFrame(TestFrame::kScale);
    // CloseAndRelease empties the handle it is given, so a second one is needed to watch the child
    // afterwards.
    ObjectWeak keep = child;
    Frames(2);
    ui::CloseAndRelease(child);
    EXPECT_TRUE(child.IsEmpty());
    EXPECT_EQ(FrameOf(keep)->closeRequests, 1);
    EXPECT_EQ(FrameOf(keep)->scale.state, ui::TransitionBase::kClosing);
    // Two opening steps take two closing steps to undo, and one further update removes the child;
    // four updates are enough.
    Frames(4);
    EXPECT_TRUE(keep.Expired());
    // On a handle whose object is gone there is nothing to close, but the handle must still end up
    // empty rather than merely expired.
    ui::CloseAndRelease(keep);
    EXPECT_TRUE(keep.IsEmpty());
}

TEST_F(FrameBaseTest, AFrameWithoutTransitionDrawsOnlyWhileNeitherHiddenNorCovered) {
    ObjectWeak made = MakeFrame(TestFrame::kNone);
    TestFrame* frame = FrameOf(made);
    xgl::gs::Context context;
    EXPECT_TRUE(frame->BeginFrameDraw(context));
    // Hiding takes effect on the next draw without an update, whereas being covered is worked out
    // during the core's update, which is why Frames follows the cover below.
    frame->SetHidden(true);
    EXPECT_FALSE(frame->BeginFrameDraw(context));
    frame->SetHidden(false);
    ObjectWeak cover = Make("cover", [](uirig::Probe& p) {
        p.SetLayer(5);
        p.SetCovers(true);
    });
    Frames(1);
    EXPECT_FALSE(frame->BeginFrameDraw(context));
    uirig::UiCoreTest::Of(cover)->RequestClose();
    Frames(2);
    EXPECT_TRUE(frame->BeginFrameDraw(context));
}

TEST_F(FrameBaseTest, TheGreyOutShowsAtItsFirstUpdate) {
    UiScreen_GrayOut::InitParam param;
    ObjectWeak made = core.Create<UiScreen_GrayOut>(param);
    auto grey = xgs::ui::LockAs<UiScreen_GrayOut>(made);
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->GetKind(), ui::Base::kKindScreen);
    EXPECT_EQ(grey->GetLayer(), 3);
    ASSERT_NE(grey->GetTransition(), nullptr);
    // The transition starts invisible, so nothing of the grey-out can be drawn before its first
    // update.
    EXPECT_EQ(grey->GetTransition()->visible, 0);
    Frames(1);
    EXPECT_EQ(grey->GetTransition()->visible, 1);
    // A view translation of 0 after that one update means that it appears in place instead of
    // sliding in.
    EXPECT_FLOAT_EQ(grey->GetViewMatrix().m[3][0], 0.0f);
}

TEST_F(FrameBaseTest, TheScrollBarFollowsItsFrameAndDrawsOnlyContentThatDoesNotFit) {
    ObjectWeak watched = MakeFrame(TestFrame::kNone);
    struct Case {
        const char* name;
        float content;
        bool visible;
        float ratio;
    };
    // The ratio is the bar's length over the content's, 200 / 400 = 0.5. It is held at 1 when the
    // content fits or has no valid length, and the bar is then not drawn.
    const Case kCases[] = {
        {"content twice the bar", 400.0f, true, 0.5f},
        {"content that fits", 200.0f, false, 1.0f},
        {"no content length", -5.0f, false, 1.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        UiScrollBar_Frame::InitParam param;
        param.frame = FrameOf(watched);
        param.width = 8.0f;
        // The fraction shows that the height is cut to whole pixels, 200, not rounded up to 201.
        param.height = 200.9f;
        param.contentLength = c.content;
        ObjectWeak made = core.Create<UiScrollBar_Frame>(param);
        auto bar = xgs::ui::LockAs<UiScrollBar_Frame>(made);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->GetRect()->height, 200);
        EXPECT_EQ(bar->IsBarVisible(), c.visible);
        EXPECT_FLOAT_EQ(bar->GetRatio(), c.ratio);
        EXPECT_EQ(bar->GetLayer(), 3);
        EXPECT_EQ(bar->GetSpaceMode(), ui::Base::kSpaceMenuScaledText);
        FrameOf(watched)->SetScrollOffset(0, 100);
        // The bar reads the frame's scroll offset in its own update, so the thumb lags until then.
        // Its offset is the scroll times the ratio: 100 x 0.5 = 50 for the long content.
        EXPECT_EQ(bar->GetThumbOffset(), 0);
        Frames(1);
        EXPECT_EQ(bar->GetThumbOffset(), static_cast<int32_t>(100 * c.ratio));
        Frames(10);
        EXPECT_FALSE(bar->IsClosed());
        bar->RequestClose();
        // Lets the bar go before the next case makes its own; the scroll offset then returns to 0
        // so that the next case starts unscrolled.
        Frames(10);
        FrameOf(watched)->SetScrollOffset(0, 0);
    }
    // Once the watched frame is gone the thumb stays where it was.
    UiScrollBar_Frame::InitParam param;
    // The bar is given a raw pointer but must outlive the frame behind it. It neither keeps the
    // frame alive, as the expired handle below shows, nor reads it once it is gone: the thumb
    // stays at 40 x 100 / 200 = 20.
    param.frame = FrameOf(watched);
    param.height = 100.0f;
    param.contentLength = 200.0f;
    ObjectWeak made = core.Create<UiScrollBar_Frame>(param);
    FrameOf(watched)->SetScrollOffset(0, 40);
    Frames(1);
    auto bar = xgs::ui::LockAs<UiScrollBar_Frame>(made);
    EXPECT_EQ(bar->GetThumbOffset(), 20);
    FrameOf(watched)->RequestClose();
    Frames(2);
    EXPECT_TRUE(watched.Expired());
    EXPECT_EQ(bar->GetThumbOffset(), 20);
}

TEST_F(FrameBaseTest, EveryStencilClipTakesTheNextReferenceFrom1To255) {
    xgl::gs::Context context;
    xgl::gs::RenderState& state = context.State();
    std::vector<uint32_t> references;
    // One more clip than there are references, so that the wrap from 255 back to 1 is sure to fall
    // within the run. Reference 0 is never handed out.
    for (int i = 0; i < 256; ++i) {
        ui::SetClipRect(context, ui::ClipRect{0.0f, 0.0f, 10.0f, 10.0f});
        references.push_back(state.stencilRef);
    }
    // Wherever the shared counter stood, 255 clips use every reference once
    // and the 256th repeats the first.
    std::vector<uint32_t> sorted(references.begin(), references.begin() + 255);
    std::sort(sorted.begin(), sorted.end());
    for (uint32_t i = 0; i < 255; ++i) EXPECT_EQ(sorted[i], i + 1);
    EXPECT_EQ(references[255], references[0]);
    for (size_t i = 1; i < references.size(); ++i)
        EXPECT_EQ(references[i], references[i - 1] == 255 ? 1u : references[i - 1] + 1) << i;
    // Only pixels of the last reference pass now.
    EXPECT_EQ(state.depthStencil.StencilEnable, 1u);
    // Both faces need the same setting, so that a quad is clipped whichever way it is wound. Keep
    // leaves the stencil as it is, so drawing inside the clip does not wear the mask away.
    for (const pal::gpu::StencilOpDesc* face : {&state.depthStencil.FrontFace, &state.depthStencil.BackFace}) {
        EXPECT_EQ(face->StencilFunc, pal::gpu::ComparisonFunc::Equal);
        EXPECT_EQ(face->StencilPassOp, pal::gpu::StencilOp::Keep);
    }
}

TEST_F(FrameBaseTest, ScissorRectanglesAreStoredAsEdgesAndAtMostFifteen) {
    xgl::gs::Context context;
    xgl::gs::RenderState& state = context.State();
    testsupport::TraceCapture trace;
    std::vector<ui::ScissorRect> rects(16, ui::ScissorRect{1, 2, 3, 4});
    // The input is x, y, width and height, while the state holds edges: right is 20 + 300 = 320
    // and bottom is 30 + 200 = 230.
    rects[0] = ui::ScissorRect{20, 30, 300, 200};
    ui::SetScissorRects(context, rects.data(), 1);
    EXPECT_EQ(state.scissorCount, 1u);
    EXPECT_EQ(state.scissors[0].left, 20);
    EXPECT_EQ(state.scissors[0].top, 30);
    EXPECT_EQ(state.scissors[0].right, 320);
    EXPECT_EQ(state.scissors[0].bottom, 230);
    EXPECT_EQ(state.rasterizer.ScissorEnable, 1u);
    EXPECT_TRUE(trace.Lines().empty());
    ui::SetScissorRects(context, rects.data(), 16);
    // The sixteenth rectangle is dropped and a trace line reports it; the fifteen that fit are
    // still set.
    EXPECT_EQ(state.scissorCount, 15u);
    EXPECT_TRUE(trace.Contains("ui::SetScissorRects( 16 rectangles"));
    // Switched off by hand to show that a call with no rectangles, for which a null array is
    // accepted, turns the scissor test on again.
    state.rasterizer.ScissorEnable = 0;
    ui::SetScissorRects(context, nullptr, 0);
    EXPECT_EQ(state.scissorCount, 0u);
    EXPECT_EQ(state.rasterizer.ScissorEnable, 1u);
}

}  // namespace ui_frame_base_test
