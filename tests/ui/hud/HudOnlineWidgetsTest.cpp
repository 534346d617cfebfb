// The HUD's online widgets without a scene: the chat balloons fed through
// HudChatFeed (one per speaker, the newest text at age 0, gone past 10
// seconds or with the speaker, players' own text ignored, the listener gone
// with the widget), the balloon's placement, and the ally name plates' rules
// (none in a mode of kind 2, the down state's red name, the pull toward the
// centre and the arrow's fade).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "framework/scene/SceneObject.h"
#include "tests/support/TestSupport.h"
#include "ui/hud/HudChatFeed.h"
#include "ui/hud/HudPlayer_Chat.h"
#include "ui/hud/HudPlayer_MultiPlayStatus.h"

namespace hud_online_test {

using xgs::game::SceneObject;
using xgs::game::SceneObjectHandle;

constexpr HudViewport kFullHd{0, 0, 1920, 1080};

// A scene object held by the test's handle.
SceneObjectHandle MakeSpeaker() {
    SceneObject::InitParamBase param;
    SceneObjectHandle held;
    param.selfHolder = &held;
    new SceneObject(param);
    return held;
}

HudChatMessage Message(const SceneObjectHandle& speaker, const char16_t* text, bool userText = false) {
    HudChatMessage message;
    message.speaker = tpk::ut::WeakPtr<SceneObject>(speaker);
    message.text = text;
    message.userText = userText;
    return message;
}

class HudChatTest : public ::testing::Test {
protected:
    testsupport::TraceCapture quiet;  // no archive here: traced
};

TEST_F(HudChatTest, ASpeakerHasOneBalloonWithHisNewestTextAndItGoesPastTenSeconds) {
    HudPlayer_Chat::InitParam param;
    HudPlayer_Chat chat(param);
    const SceneObjectHandle alice = MakeSpeaker();
    const SceneObjectHandle bob = MakeSpeaker();
    HudChatFeed::Dispatch(Message(alice, u"Follow me"));
    chat.Step(3.0f);
    HudChatFeed::Dispatch(Message(bob, u"Here"));
    HudChatFeed::Dispatch(Message(alice, u"Over here"));
    ASSERT_EQ(chat.GetBalloons().size(), 2u);
    EXPECT_EQ(chat.GetBalloons().front().text, u"Here");
    const HudPlayer_Chat::HudChatEntry& newest = chat.GetBalloons().back();
    EXPECT_EQ(newest.text, u"Over here");
    EXPECT_EQ(newest.age, 0.0f) << "a new message starts its balloon again";
    EXPECT_EQ(newest.other, 1) << "not this HUD's soldier";

    chat.Step(10.0f);
    ASSERT_EQ(chat.GetBalloons().size(), 2u) << "10.0 seconds are not past";
    chat.Step(0.01f);
    EXPECT_TRUE(chat.GetBalloons().empty());
    EXPECT_EQ(chat.GetSpeakers().size(), 0u);
}

TEST_F(HudChatTest, PlayersOwnTextAndGoneSpeakersShowNoBalloon) {
    HudPlayer_Chat::InitParam param;
    HudPlayer_Chat chat(param);
    SceneObjectHandle alice = MakeSpeaker();
    HudChatFeed::Dispatch(Message(alice, u"typed by hand", true));
    EXPECT_TRUE(chat.GetBalloons().empty());
    HudChatFeed::Dispatch(Message(SceneObjectHandle(), u"nobody"));
    EXPECT_TRUE(chat.GetBalloons().empty());
    HudChatFeed::Dispatch(Message(alice, u"Go"));
    ASSERT_EQ(chat.GetBalloons().size(), 1u);
    alice.Reset();
    chat.Step(0.0f);
    EXPECT_TRUE(chat.GetBalloons().empty()) << "the speaker went";
}

TEST_F(HudChatTest, TheWidgetListensFromConstructionToDestruction) {
    const size_t before = HudChatFeed::ListenerCount();
    {
        HudPlayer_Chat::InitParam param;
        HudPlayer_Chat first(param);
        HudPlayer_Chat second(param);
        EXPECT_EQ(HudChatFeed::ListenerCount(), before + 2);
        const SceneObjectHandle alice = MakeSpeaker();
        HudChatFeed::Dispatch(Message(alice, u"Both"));
        EXPECT_EQ(first.GetBalloons().size(), 1u);
        EXPECT_EQ(second.GetBalloons().size(), 1u);
    }
    EXPECT_EQ(HudChatFeed::ListenerCount(), before);
}

TEST_F(HudChatTest, ABalloonSitsBesideTheHeadAndStaysInsideTheMiddleFortyPercent) {
    HudPlayer_Chat::Speaker speaker;
    speaker.drawn = true;
    speaker.slot = 0;
    struct Case {
        const char* name;
        bool other;
        float head[2];
        float x, y;
    };
    const Case kCases[] = {
        // Left of the middle: 200 to the right, 110 below the head.
        {"another's, left", true, {800.0f, 500.0f}, 1000.0f, 610.0f},
        // Right of the middle: left by 1.5 x the text width + 200.
        {"another's, right", true, {1100.0f, 500.0f}, 1100.0f - 300.0f - 200.0f, 610.0f},
        {"own", false, {800.0f, 500.0f}, 1000.0f, 610.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const HudPlayer_Chat::Placement p =
            HudPlayer_Chat::Place(c.other, speaker, c.head, c.head, 200.0f, 40.0f, kFullHd, 1920.0f, 1080.0f);
        EXPECT_NEAR(p.x, c.x, 1e-3f);
        EXPECT_NEAR(p.y, c.y, 1e-3f);
    }
    // Far right: the anchor (x + 0.75 tw) is pulled to 20 % of the width
    // from the centre along the line to it.
    const HudPlayer_Chat::Placement far =
        HudPlayer_Chat::Place(false, speaker, {3000.0f, 430.0f}, {3000.0f, 430.0f}, 200.0f, 40.0f, kFullHd, 1920.0f,
                              1080.0f);
    EXPECT_NEAR(far.x + 150.0f, 960.0f + 384.0f, 1e-2f);
    // The own balloon's tail points 140 below the head while he stands.
    const HudPlayer_Chat::Placement own =
        HudPlayer_Chat::Place(false, speaker, {800.0f, 500.0f}, {800.0f, 700.0f}, 200.0f, 40.0f, kFullHd, 1920.0f,
                              1080.0f);
    EXPECT_FLOAT_EQ(own.targetY, 640.0f);
    speaker.down = true;
    const HudPlayer_Chat::Placement down =
        HudPlayer_Chat::Place(false, speaker, {800.0f, 500.0f}, {800.0f, 700.0f}, 200.0f, 40.0f, kFullHd, 1920.0f,
                              1080.0f);
    EXPECT_FLOAT_EQ(down.targetY, 700.0f) << "at his feet when down";
}

TEST(HudStatusTest, NoPlatesInAModeOfKindTwoAndThePhaseStandsStill) {
    testsupport::TraceCapture quiet;
    HudPlayer_MultiPlayStatus::InitParam param;
    HudPlayer_MultiPlayStatus status(param);
    HudPlayer_MultiPlayStatus::Reading reading;
    reading.alive = true;
    reading.plates.resize(2);
    status.Step(reading, 0.5f);
    EXPECT_EQ(status.GetPlates().size(), 2u);
    EXPECT_FLOAT_EQ(status.GetPhase(), 0.5f);
    reading.modeKind = HudPlayer_MultiPlayStatus::kNoPlatesModeKind;
    status.Step(reading, 0.5f);
    EXPECT_TRUE(status.GetPlates().empty());
    EXPECT_FLOAT_EQ(status.GetPhase(), 0.5f);
    reading.modeKind = 0;
    status.Step(reading, 3.0f);
    EXPECT_NEAR(status.GetPhase(), 3.5f - std::numbers::pi_v<float>, 1e-5f) << "kept in 0..pi";
}

TEST(HudStatusTest, ZeroArmourIsDownWithARedNameAndAPinchBlinks) {
    struct Case {
        const char* name;
        float durability;
        int32_t pinch;
        float phase;
        int32_t state;
        bool red;
    };
    const float quarterPeriod = std::numbers::pi_v<float> / 24.0f;  // cos(12 phase) = 0
    const Case kCases[] = {
        {"down", 0.0f, 0, quarterPeriod, HudPlayer_MultiPlayStatus::kDown, true},
        {"down below zero, pinch set", -5.0f, 1, 0.0f, HudPlayer_MultiPlayStatus::kDown, true},
        {"pinch, bright", 10.0f, 1, 0.0f, HudPlayer_MultiPlayStatus::kPinch, true},
        {"pinch, dark", 10.0f, 1, quarterPeriod, HudPlayer_MultiPlayStatus::kPinch, false},
        {"well", 10.0f, 0, 0.0f, HudPlayer_MultiPlayStatus::kNormal, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const int32_t state = HudPlayer_MultiPlayStatus::StateOf(c.durability, c.pinch);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(HudPlayer_MultiPlayStatus::RedName(state, HudPlayer_MultiPlayStatus::Blink(c.phase)), c.red);
    }
    EXPECT_FLOAT_EQ(HudPlayer_MultiPlayStatus::Blink(0.0f), 1.0f);
}

TEST(HudStatusTest, AFarAllysPlateIsHeldThirtyPercentFromTheCentreAndItsArrowFadesIn) {
    struct Case {
        const char* name;
        float jx;   // the head's projection, on the centre line
        float f;    // the pull
        float alpha;
    };
    // 30 % of 1920 is 576 pixels: a pull of f puts the head f x 576 right.
    const Case kCases[] = {
        {"inside", 960.0f + 0.5f * 576.0f, 0.5f, -0.7f},
        {"pull 1.2", 960.0f + 1.2f * 576.0f, 1.2f, 0.0f},
        {"pull 1.7", 960.0f + 1.7f * 576.0f, 1.7f, 0.5f},
        {"pull 2.2", 960.0f + 2.2f * 576.0f, 2.2f, 1.0f},
        {"pull 5", 960.0f + 5.0f * 576.0f, 5.0f, 1.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const HudPlayer_MultiPlayStatus::Placement p =
            HudPlayer_MultiPlayStatus::Place({c.jx, 540.0f}, {c.jx, 560.0f}, kFullHd, 128.0f, 20.0f);
        EXPECT_NEAR(p.f, c.f, 1e-4f);
        EXPECT_NEAR(p.arrowAlpha, c.alpha, 1e-4f);
        const float held = c.f > 1.0f ? 960.0f + 576.0f : c.jx;
        EXPECT_NEAR(p.anchorX, held, 1e-2f);
        EXPECT_NEAR(p.rect.x, held - 64.0f, 1e-2f);
        EXPECT_FLOAT_EQ(p.rect.y, 540.0f - 40.0f);
        EXPECT_FLOAT_EQ(p.rect.width, 300.0f);
        EXPECT_FLOAT_EQ(p.rect.height, 60.0f);
        EXPECT_FLOAT_EQ(p.anchorY, 540.0f);
    }
    // The arrow points from the chest toward the anchor's side: the ally far
    // right, the anchor left of him.
    const HudPlayer_MultiPlayStatus::Placement far =
        HudPlayer_MultiPlayStatus::Place({4000.0f, 540.0f}, {4000.0f, 540.0f}, kFullHd, 128.0f, 25.0f);
    EXPECT_NEAR(far.arrowX, -1.0f, 1e-5f);
    EXPECT_NEAR(far.arrowY, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(far.rect.height, 65.0f) << "the tall name adds 5 above and below";
}

}  // namespace hud_online_test
