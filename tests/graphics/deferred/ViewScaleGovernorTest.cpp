// The view-scale governor on a fake clock: it raises the scale while frames
// come fast, lowers it when they come slow, keeps to its floor and ceiling,
// does not judge the window after a change, does not swing between two
// steps, and the rule by which the renderer starts it at all.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/ViewScaleGovernor.h"

namespace {

using xgl::ren::DeferredRenderSystem;
using xgl::ren::ViewScaleGovernor;

// A renderer whose frame takes `fixed` seconds plus `perArea` times the
// share of the view's area drawn, presented back to back; each frame's time
// comes from the scale the governor holds when it starts.
struct FakeRenderer {
    FakeRenderer(double fixedSeconds, double areaSeconds) : fixed(fixedSeconds), perArea(areaSeconds) {}
    double fixed;
    double perArea;
    double now = 0.0;
    std::vector<float> changes;  // each scale the governor moved to

    void Run(ViewScaleGovernor& governor, double seconds) {
        const double end = now + seconds;
        while (now < end) {
            const double scale = governor.Scale();
            now += fixed + perArea * scale * scale;
            if (governor.Frame(now)) changes.push_back(governor.Scale());
        }
    }
    double Fps(float scale) const { return 1.0 / (fixed + perArea * static_cast<double>(scale) * scale); }
};

TEST(ViewScaleGovernorTest, FastFramesRaiseTheScaleStepByStepUpToTheCeiling) {
    ViewScaleGovernor governor;
    governor.Start(0.35f);
    FakeRenderer renderer{1.0 / 60.0, 0.0};
    renderer.Run(governor, 120.0);
    EXPECT_FLOAT_EQ(governor.Scale(), 1.0f);
    ASSERT_EQ(renderer.changes.size(), 13u);  // 0.35 to 1 by 0.05
    for (size_t i = 0; i < renderer.changes.size(); ++i)
        EXPECT_NEAR(renderer.changes[i], 0.40f + 0.05f * static_cast<float>(i), 1e-5f) << i;
    EXPECT_NEAR(governor.LastFps(), 60.0f, 1.0f);
}

TEST(ViewScaleGovernorTest, SlowFramesLowerTheScaleDownToTheFloorAndNoFurther) {
    ViewScaleGovernor governor;
    governor.Start(0.8f);
    FakeRenderer renderer{1.0 / 8.0, 0.0};
    renderer.Run(governor, 120.0);
    EXPECT_FLOAT_EQ(governor.Scale(), 0.35f);
    ASSERT_FALSE(renderer.changes.empty());
    EXPECT_NEAR(renderer.changes.front(), 0.75f, 1e-5f);
    for (float scale : renderer.changes) EXPECT_GE(scale, 0.35f - 1e-6f);
    EXPECT_NEAR(governor.LastFps(), 8.0f, 0.5f);

    // A floor between two steps is kept to as well.
    ViewScaleGovernor floored;
    ViewScaleGovernor::Settings settings;
    settings.floor = 0.37f;
    floored.Start(0.5f, settings);
    FakeRenderer slow{1.0 / 8.0, 0.0};
    slow.Run(floored, 60.0);
    EXPECT_FLOAT_EQ(floored.Scale(), 0.37f);
}

// Between the lowering rate (10 fps) and the raising rate (11.5 fps)
// nothing moves, just outside them the first judged window moves a step; a
// start outside the range is brought into it.
TEST(ViewScaleGovernorTest, BetweenTheTwoRatesTheScaleHoldsAndAStartOutsideTheRangeIsClamped) {
    struct Case {
        const char* name;
        float start;
        double fps;
        double seconds;
        float expected;
        size_t changes;
    };
    const Case kCases[] = {
        {"just under the target lowers", 0.5f, 9.8, 2.5, 0.45f, 1},
        {"just over the target holds", 0.5f, 10.2, 60.0, 0.5f, 0},
        {"just under the raise holds", 0.6f, 11.3, 60.0, 0.6f, 0},
        {"just over the raise raises", 0.5f, 11.7, 2.5, 0.55f, 1},
        {"a start below the floor", 0.1f, 11.0, 60.0, 0.35f, 0},
        {"a start above the ceiling", 3.0f, 11.0, 60.0, 1.0f, 0},
        {"a start that is no number", NAN, 11.0, 60.0, 0.35f, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ViewScaleGovernor governor;
        governor.Start(c.start);
        FakeRenderer renderer{1.0 / c.fps, 0.0};
        renderer.Run(governor, c.seconds);
        EXPECT_NEAR(governor.Scale(), c.expected, 1e-5f);
        EXPECT_EQ(renderer.changes.size(), c.changes);
    }
}

// The window right after a change is the targets' remaking: a slow one
// there does not take the change back.
TEST(ViewScaleGovernorTest, TheWindowAfterAChangeIsNotJudged) {
    ViewScaleGovernor governor;
    governor.Start(0.5f);
    double now = 0.0;
    const auto frames = [&](double fps, double seconds) {
        bool changed = false;
        for (double end = now + seconds; now < end;) {
            now += 1.0 / fps;
            changed = governor.Frame(now) || changed;
        }
        return changed;
    };
    frames(30.0, 0.01);                // opens the first window
    EXPECT_TRUE(frames(30.0, 2.1));    // judged fast: up
    EXPECT_NEAR(governor.Scale(), 0.55f, 1e-5f);
    EXPECT_FALSE(frames(5.0, 2.1));    // the settling window, slow as it is
    EXPECT_NEAR(governor.Scale(), 0.55f, 1e-5f);
    EXPECT_TRUE(frames(5.0, 2.2));     // judged slow: down
    EXPECT_NEAR(governor.Scale(), 0.5f, 1e-5f);
}

// A title or a menu that draws no scene runs fast and says nothing of the
// scale a scene can bear: frames without a view leave the scale alone, and
// one such frame closes the open window unjudged, however slow it was.
TEST(ViewScaleGovernorTest, FramesWithoutAViewAreNotJudged) {
    ViewScaleGovernor governor;
    governor.Start(0.35f);
    double now = 0.0;
    const auto frames = [&](double fps, double seconds, bool viewDrawn) {
        bool changed = false;
        for (double end = now + seconds; now < end;) {
            now += 1.0 / fps;
            changed = governor.Frame(now, viewDrawn) || changed;
        }
        return changed;
    };
    EXPECT_FALSE(frames(60.0, 30.0, false));  // the title at 60 fps
    EXPECT_NEAR(governor.Scale(), 0.35f, 1e-5f);
    EXPECT_TRUE(frames(60.0, 2.2, true));     // the scene, fast: up from where it stood
    EXPECT_NEAR(governor.Scale(), 0.40f, 1e-5f);
    frames(60.0, 2.1, true);                  // the settling window
    EXPECT_FALSE(frames(60.0, 0.02, false));  // a menu frame closes the next one
    EXPECT_FALSE(frames(5.0, 1.8, true));     // slow, but the window is cut short
    EXPECT_FALSE(frames(60.0, 0.02, false));  // by a loading frame
    EXPECT_FALSE(frames(5.0, 1.8, true));     // a new window, not yet judged
    EXPECT_NEAR(governor.Scale(), 0.40f, 1e-5f);
    EXPECT_TRUE(frames(5.0, 0.6, true));      // that window judged slow: down
    EXPECT_NEAR(governor.Scale(), 0.35f, 1e-5f);
}

// Where each step up costs enough to fall under the target, the governor
// settles below it instead of going up and down every other window, and
// tries the slow step again only after its hold.
TEST(ViewScaleGovernorTest, AScaleFoundTooSlowIsNotTriedAgainUntilItsHoldIsOut) {
    ViewScaleGovernor governor;
    governor.Start(0.35f);
    // 10.7 fps at 0.5 and 11.9 at 0.45, but 9.6 at 0.55 (the view's area
    // costs 0.2 s a frame at the whole size).
    FakeRenderer renderer{0.0, 0.0};
    renderer.perArea = 0.2;
    renderer.fixed = 1.0 / 10.7 - 0.2 * 0.25;
    ASSERT_LT(renderer.Fps(0.55f), 10.0);
    ASSERT_GE(renderer.Fps(0.45f), 11.5);
    renderer.Run(governor, 30.0);
    // Up to 0.5, which is under 11.5 fps: no further.
    EXPECT_NEAR(governor.Scale(), 0.5f, 1e-5f);
    const size_t settled = renderer.changes.size();
    renderer.Run(governor, 120.0);
    EXPECT_EQ(renderer.changes.size(), settled);

    // Now 0.55 is reached once (frames came faster for a moment), found too
    // slow and left; the hold keeps it from being tried in every other window.
    ViewScaleGovernor held;
    held.Start(0.5f);
    FakeRenderer fast{1.0 / 20.0, 0.0};
    fast.Run(held, 2.1);
    ASSERT_NEAR(held.Scale(), 0.55f, 1e-5f);
    FakeRenderer slow{1.0 / 9.0, 0.0};
    slow.now = fast.now;
    slow.Run(held, 4.5);
    ASSERT_NEAR(held.Scale(), 0.5f, 1e-5f);
    FakeRenderer fastAgain{1.0 / 20.0, 0.0};
    fastAgain.now = slow.now;
    const double holdSeconds = held.GetSettings().windowSeconds * held.GetSettings().holdWindows;
    fastAgain.Run(held, holdSeconds - 6.0);
    EXPECT_NEAR(held.Scale(), 0.5f, 1e-5f);
    fastAgain.Run(held, 12.0);
    EXPECT_GT(held.Scale(), 0.5f + 1e-3f);
}

// Only the software path drawing to a window follows the frame rate; a
// fixed scale asked for wins, and offscreen or recording backends (tests,
// tools) keep theirs.
TEST(ViewScaleGovernorTest, TheRendererGovernsOnlyTheSoftwarePathInAWindowWithoutAFixedScale) {
    using Path = DeferredRenderSystem::RenderPath;
    struct Case {
        const char* name;
        Path path;
        const char* forced;
        const char* backend;
        bool governs;
    };
    const Case kCases[] = {
        {"software path in a window", Path::Software, nullptr, "gl", true},
        {"an empty setting fixes nothing", Path::Software, "", "gl", true},
        {"a fixed scale wins", Path::Software, "0.5", "gl", false},
        {"the full path", Path::Full, nullptr, "gl", false},
        {"offscreen", Path::Software, nullptr, "gl-offscreen", false},
        {"recording backend", Path::Software, nullptr, "null", false},
        {"no backend", Path::Software, nullptr, nullptr, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeferredRenderSystem::GovernsViewScale(c.path, c.forced, c.backend), c.governs);
    }
}

}  // namespace
