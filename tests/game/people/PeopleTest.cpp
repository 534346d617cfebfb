/*
 * Drives civilians through a stepped scene and checks how they behave alone, when caught, as a
 * remote copy and as the host. The tests build their bodies with the scene's helpers, set fields
 * such as the target, the capture state or the network flags by hand, then step and read the
 * results. Events and sync data travel as bytes: one stream writes them and a new one reads them
 * from the start. Online tests call GoOnline before they make a civilian, and the fixture's
 * network link collects what a host sends. Random behaviour is checked by counts and ranges over
 * many steps, or by replaying the global seed.
 */
#include "game/people/People.h"

#include <algorithm>
#include <cmath>

#include "base/math/Random.h"
#include "tests/game/people/PeopleRig.h"

namespace people_test {

using peoplerig::PeopleScene;
using peoplerig::TestPeople;
using tpk::mt::Vector;

class PeopleTest : public PeopleScene {
protected:
    // Steps with the target held against the periodic hostile search.
    void StepWithTarget(TestPeople* civilian, GameObjectBase* target) {
        // Both values are set again before the single step, so callers can count calls as steps
        // and can change the target from one step to the next.
        civilian->SetNearSearchCounter(0);
        civilian->SetTarget(target);
        Steps(1);
    }
    static size_t Count(const std::vector<std::u16string>& said, const char16_t* table) {
        size_t n = 0;
        // The comparison is between characters, not pointers, so a line counts whichever constant
        // it was said through.
        for (const std::u16string& s : said) n += s == table ? 1 : 0;
        return n;
    }
    // An event-9 record: code, timer, seed and point.
    static tpk::SerialStream ReactionEvent(int32_t code, int32_t timer, int64_t seed, const Vector& point) {
        // The order of the writes is the format: a reader takes the values in the same order. The
        // finished bytes go into a new stream, which is read from its first byte.
        tpk::SerialStream stream;
        stream.WriteInt(People::kReactionEventCode);
        stream.WriteInt(code);
        stream.WriteInt(timer);
        stream.WriteInt64(seed);
        stream.WriteVector3(point);
        return tpk::SerialStream(stream.Data(), stream.Size());
    }
};

TEST_F(PeopleTest, WithNothingToFleeItStandsSwitchingStateEveryStep) {
    TestPeople* civilian = MakeCivilian();
    ASSERT_NE(civilian, nullptr);
    Steps(2);
    // The test does not fix which state the civilian is in after two steps; it notes the one it
    // finds and only requires the alternation from there.
    bool wasIdle = civilian->IsIdle();
    EXPECT_TRUE(wasIdle || civilian->IsFleeing());
    const Vector start = civilian->GetPosition();
    for (int i = 0; i < 20; ++i) {
        Steps(1);
        SCOPED_TRACE(i);
        // Together with the next check this says that exactly one of the two states holds and that
        // it flips on the step just made.
        EXPECT_NE(civilian->IsIdle(), wasIdle);
        EXPECT_NE(civilian->IsIdle(), civilian->IsFleeing());
        wasIdle = civilian->IsIdle();
        // Half of these steps are spent fleeing, so zero input here shows that fleeing without a
        // target does not move the body.
        EXPECT_FLOAT_EQ(civilian->input.move.x, 0.0f);
        EXPECT_FLOAT_EQ(civilian->input.move.z, 0.0f);
    }
    EXPECT_NEAR(civilian->GetPosition().x, start.x, 1e-3f);
    EXPECT_NEAR(civilian->GetPosition().z, start.z, 1e-3f);
}

TEST_F(PeopleTest, ANewNearTargetPanicsThreeTimesInTenAndTheSameTargetNever) {
    TestPeople* civilian = MakeCivilian();
    humanrig::TestHuman* east = Make("east.tpo", HumanParams(), {10, 0, 0, 1});
    humanrig::TestHuman* west = Make("west.tpo", HumanParams(), {-10, 0, 0, 1});
    ASSERT_TRUE(civilian && east && west);
    Steps(2);
    int panics = 0;
    constexpr int kChanges = 1000;
    for (int i = 0; i < kChanges; ++i) {
        // Even passes choose west and odd ones east, so the target differs from the previous
        // step's on each pass. Both stand 10 away, well inside the limit of 100.
        StepWithTarget(civilian, i % 2 ? east : west);
        panics += civilian->input.buttons[People::kButtonPanic];
    }
    // The bounds are 250 and 350 around an expected 300. The standard deviation of 1000 draws at
    // three in ten is about 14.5, so the margin of 50 is more than three of them and chance rarely
    // breaks it.
    EXPECT_GT(panics, kChanges * 25 / 100);
    EXPECT_LT(panics, kChanges * 35 / 100);
    // Held on one target: no panic after the change to it.
    StepWithTarget(civilian, east);
    int again = 0;
    // East is already the target when counting starts: the last pass above, 999, is odd and chose
    // it, and the uncounted step kept it.
    for (int i = 0; i < 300; ++i) {
        StepWithTarget(civilian, east);
        again += civilian->input.buttons[People::kButtonPanic];
    }
    EXPECT_EQ(again, 0);
    // Targets beyond 100 never panic, however often they change.
    humanrig::TestHuman* north = Make("north.tpo", HumanParams(), {0, 0, 130, 1});
    humanrig::TestHuman* south = Make("south.tpo", HumanParams(), {0, 0, -130, 1});
    ASSERT_TRUE(north && south);
    // At three in ten, 200 changes would give about 60 panics, so a count of zero shows that the
    // distance of 130 holds them back.
    int distant = 0;
    for (int i = 0; i < 200; ++i) {
        StepWithTarget(civilian, i % 2 ? north : south);
        distant += civilian->input.buttons[People::kButtonPanic];
    }
    EXPECT_EQ(distant, 0);
}

TEST_F(PeopleTest, CaughtCiviliansSayTheirCaptureLineAtTheirPace) {
    // The gaps are the fewest and most steps allowed between two sayings of the line, both
    // included. The last field tells whether a hit taken while caught also brings out the damage
    // line.
    struct Case {
        const char* name;
        int32_t capture;
        const char16_t* line;
        int32_t gapMin, gapMax;
        bool saysDamage;
    };
    // The webbed range is three times the others: 60 up to but not including 90 becomes 180 up to
    // but not including 270.
    const Case kCases[] = {
        {"pulled by a thread", 2, People::kTalkPulled, 60, 89, false},
        {"stuck in a web", 3, People::kTalkWebbed, 180, 269, false},
        {"held by the neck", 1, People::kTalkEaten, 60, 89, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPeople* civilian = MakeCivilian();
        ASSERT_NE(civilian, nullptr);
        Steps(2);
        // The state is written directly, with no captor in the scene, so the speech depends on
        // this field alone.
        civilian->captureState = c.capture;
        std::vector<int> at;
        // Four lines are needed below. At the slowest pace their three gaps take 3 x 269 = 807
        // steps, which leaves 393 for the first line to come.
        for (int step = 0; step < 1200; ++step) {
            // The size is taken before the hit, so a line said inside OnDamageReaction falls into
            // this step's range as well as one said during the step.
            const size_t before = civilian->said.size();
            if (step == 5) {
                DamageInfo damage;
                damage.amount = 5.0f;
                civilian->OnDamageReaction(damage);
            }
            Steps(1);
            for (size_t k = before; k < civilian->said.size(); ++k)
                if (civilian->said[k] == c.line) at.push_back(step);
        }
        // There is a single hit, so the damage line is heard once when held by the neck and not at
        // all in the other two cases.
        EXPECT_EQ(Count(civilian->said, People::kTalkDamage), c.saysDamage ? 1u : 0u);
        ASSERT_GE(at.size(), 4u);
        // Starts at the second saying, since the wait before the first one is not a gap between
        // lines.
        for (size_t k = 1; k < at.size(); ++k) {
            EXPECT_GE(at[k] - at[k - 1], c.gapMin);
            EXPECT_LE(at[k] - at[k - 1], c.gapMax);
        }
        civilian->captureState = 0;
        civilian->Remove();
        Steps(1);
    }
}

TEST_F(PeopleTest, ARemoteCopyJumpsFromFarAndRunsToANearPoint) {
    // This peer is a guest in a running session, so the civilian marked as a remote copy below
    // follows reported positions.
    GoOnline(false);
    // The copy flees the target behind it, towards the reported point.
    TestPeople* copy = MakeCivilian();
    humanrig::TestHuman* target = Make("target.tpo", HumanParams(), {-25, 0, 0, 1});
    ASSERT_TRUE(copy && target);
    copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    Steps(2);
    struct Case {
        const char* name;
        float x;
        bool jumps;
    };
    const Case kCases[] = {{"more than 20 away: jumps", 24.0f, true}, {"within 20: runs there", 8.0f, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Read again for each case, because the first one leaves the copy about 24 further along x
        // and the second point must lie 8 from its new place.
        const Vector from = copy->GetPosition();
        tpk::SerialStream sync;
        // The leading 1 announces that a position follows; a lone 0 stands for no position.
        sync.WriteInt(1);
        sync.WriteVector3({from.x + c.x, from.y, from.z, 1.0f});
        tpk::SerialStream received(sync.Data(), sync.Size());
        ASSERT_TRUE(copy->Deserialize(received));
        // Receiving the point only marks the copy as out of step; it is moved by the next step,
        // not inside Deserialize.
        EXPECT_FALSE(copy->synced);
        StepWithTarget(copy, target);
        if (c.jumps) {
            EXPECT_TRUE(copy->synced);
            // One step covers the whole 24, which shows a jump rather than a fast run.
            EXPECT_NEAR(copy->GetPosition().x, from.x + c.x, 0.2f);
            continue;
        }
        EXPECT_FALSE(copy->synced);
        EXPECT_FLOAT_EQ(copy->catchUpFactor, People::kCatchUpFactorMax);
        // While it catches up, the length of the move input equals the catch-up factor, whatever
        // the direction.
        EXPECT_NEAR(std::hypot(copy->input.move.x, copy->input.move.z), People::kCatchUpFactorMax, 1e-3f);
        int steps = 0;
        // The limit of 600 steps keeps a copy that never arrives from hanging the test; the
        // assertion after the loop then reports it.
        while (!copy->synced && steps < 600) {
            StepWithTarget(copy, target);
            ++steps;
        }
        ASSERT_TRUE(copy->synced);
        // Passed within 0.5 of the line, up to 5 beyond the point.
        const float beyond = copy->GetPosition().x - (from.x + c.x);
        // Arrival means having passed the point, not standing on it: for a point at x = 32 the
        // copy may stop catching up anywhere from 32 to 37.
        EXPECT_GE(beyond, 0.0f);
        EXPECT_LE(beyond, 5.0f);
        EXPECT_LE(std::fabs(copy->GetPosition().z - from.z), 0.5f);
        // Once caught up, the copy drops back to the ordinary flee input.
        EXPECT_NEAR(std::hypot(copy->input.move.x, copy->input.move.z), People::kFleeInput, 1e-3f);
    }
}

TEST_F(PeopleTest, ACopyPressesTheReactionTheHostReported) {
    struct Case {
        const char* name;
        // The code adds up the reactions, 1 for run and 2 for panic, so 3 means both.
        int32_t code;
        int32_t button;  // -1: none
    };
    // Both reactions on the host: its Update takes the run reaction first.
    const Case kCases[] = {{"run", 1, People::kButtonRun},
                           {"panic", 2, People::kButtonPanic},
                           {"both: the run reaction", 3, People::kButtonRun},
                           {"none", 0, -1}};
    GoOnline(false);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPeople* copy = MakeCivilian();
        humanrig::TestHuman* target = Make("target.tpo", HumanParams(), {0, 0, -30, 1});
        ASSERT_TRUE(copy && target);
        copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
        for (int i = 0; i < 3; ++i) StepWithTarget(copy, target);
        // The reaction is expected to be pressed from the fleeing state, so the test makes sure of
        // that state before it delivers the event.
        ASSERT_TRUE(copy->IsFleeing());
        // Reported at its own place: caught up at once.
        tpk::SerialStream event = ReactionEvent(c.code, 400, 12345, copy->GetPosition());
        copy->ReceiveEvent(event);
        // Even a report of the copy's own place clears the flag; the next step finds the copy
        // there and sets it again.
        EXPECT_FALSE(copy->synced);
        // Seed and timer are taken on receipt, before any step, while the button press waits for
        // the step.
        EXPECT_EQ(copy->receivedSeed, 12345u);
        EXPECT_EQ(copy->runReactionTimer, 400);
        StepWithTarget(copy, target);
        EXPECT_TRUE(copy->synced);
        // The three buttons are checked together so that a second reaction, or the stand reaction,
        // pressed by mistake is noticed too.
        for (int b : {People::kButtonRun, People::kButtonPanic, People::kButtonStand})
            EXPECT_EQ(copy->input.buttons[b], b == c.button ? 1 : 0) << b;
        // The code is used up by the press, so one event does not press the button again on later
        // steps.
        EXPECT_EQ(copy->reactionCode, 0);
        copy->Remove();
        target->Remove();
        Steps(1);
    }
}

TEST_F(PeopleTest, ABrokenReactionEventChangesNothing) {
    GoOnline(false);
    TestPeople* copy = MakeCivilian();
    ASSERT_NE(copy, nullptr);
    copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    Steps(1);
    const tpk::SerialStream whole = ReactionEvent(1, 400, 99, {1, 2, 3, 1});
    testsupport::TraceCapture trace;
    // The cuts leave one byte, three bytes and all but the last byte of the point. In the last one
    // code, timer and seed are still whole, yet the seed 99 must not be kept.
    for (uint64_t cut : {uint64_t{1}, uint64_t{3}, whole.Size() - 1}) {
        SCOPED_TRACE(cut);
        tpk::SerialStream part(whole.Data(), cut);
        copy->ReceiveEvent(part);
        EXPECT_TRUE(copy->synced);
        EXPECT_EQ(copy->receivedSeed, 0u);
    }
    // The capture spans the three cuts, so one message from any of them is enough here.
    EXPECT_TRUE(trace.Contains("People::ReceiveEvent( broken reaction event )"));
}

TEST_F(PeopleTest, TheHostSendsItsReactionsAndItsPositionEverySixtiethSync) {
    GoOnline(true);
    TestPeople* host = MakeCivilian();
    humanrig::TestHuman* target = Make("target.tpo", HumanParams(), {0, 0, -10, 1});
    ASSERT_TRUE(host && target);
    Steps(2);
    // Reactions come at random moments, so the loop runs until the first event appears and gives
    // up after 700 steps.
    for (int i = 0; i < 700 && m_net.objectEvents.empty(); ++i) StepWithTarget(host, target);
    ASSERT_FALSE(m_net.objectEvents.empty());
    tpk::SerialStream event(m_net.objectEvents[0].data(), m_net.objectEvents[0].size());
    EXPECT_EQ(event.ReadInt(), People::kReactionEventCode);
    const int64_t code = event.ReadInt();
    EXPECT_GE(code, 1);
    EXPECT_LE(code, 3);

    TestPeople* quiet = MakeCivilian({5, 0, 5, 1});
    ASSERT_NE(quiet, nullptr);
    // The civilian is not stepped between calls: the period counts calls to Serialize, starting
    // with the first one after creation.
    for (int call = 1; call <= 120; ++call) {
        tpk::SerialStream stream;
        const bool wrote = quiet->Serialize(stream);
        SCOPED_TRACE(call);
        // Off the period nothing is sent, and the false result tells the caller so.
        EXPECT_EQ(wrote, call % People::kSyncPeriod == 0);
        if (!wrote) continue;
        tpk::SerialStream read(stream.Data(), stream.Size());
        EXPECT_EQ(read.ReadInt(), 1);
        Vector at;
        ASSERT_TRUE(read.ReadVector3(at));
        EXPECT_NEAR(at.x, 5.0f, 0.01f);
    }
    // A stream that already holds another part's data gets the flag alone.
    tpk::SerialStream shared;
    shared.WriteInt(42);
    // This is call 121, off the period, and it still reports data: the reader of a shared stream
    // needs the flag to know that no position follows.
    EXPECT_TRUE(quiet->Serialize(shared));
    tpk::SerialStream read(shared.Data(), shared.Size());
    EXPECT_EQ(read.ReadInt(), 42);
    EXPECT_EQ(read.ReadInt(), 0);
    // The cursor at the end proves that nothing was written after the 0.
    EXPECT_EQ(read.Cursor(), read.Size());
}

TEST_F(PeopleTest, AMissingReactionClipIsTracedAndTheBodyStandsAgain) {
    struct Case {
        const char* name;
        const char16_t* clip;
        bool traced;
        int endsBy;  // steps after the press
    };
    const Case kCases[] = {{"missing clip", u"no_such_clip", true, 2}, {"short clip", peoplerig::kReactShort, false, 9}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPeople* civilian = MakePeople("clip.tpo", PeopleParams(c.clip));
        ASSERT_NE(civilian, nullptr);
        // With the AI on the input reaches Update (the AI has nothing to flee).
        civilian->SetAiLevel(1.0f);
        Steps(2);
        testsupport::TraceCapture trace;
        civilian->input.buttons[People::kButtonStand] = 1;
        Steps(1);
        // Clears the press, so the reaction is started once and can run out instead of being asked
        // for again.
        civilian->input.Clear();
        EXPECT_TRUE(civilian->IsReacting());
        // Compared in both directions: the missing clip must be traced and the short one must not
        // be.
        EXPECT_EQ(trace.Contains("CASController::Play( not found. : no_such_clip)"), c.traced);
        // The flags are the same whether or not the clip was found, since the reaction state is
        // entered either way.
        EXPECT_EQ(civilian->poseFlags, 0x07u);
        // Starts at one because the step that took the press has already run.
        int steps = 1;
        while (civilian->IsReacting() && steps < 100) {
            Steps(1);
            ++steps;
        }
        // The missing clip must end by step 2, while the short clip of 6 steps must last at least
        // 5 and at most 9.
        EXPECT_LE(steps, c.endsBy);
        EXPECT_GE(steps, c.traced ? 1 : 5);
        EXPECT_TRUE(civilian->IsInState(&HumanBase::Stand));
        civilian->Remove();
        Steps(1);
    }
}

TEST_F(PeopleTest, ColoursAreDrawnFromTheGlobalSeedAndEmptyEntriesSkipped) {
    using datakit::TpoNode;
    // The first entry offers colours of three, four and one values, the second offers none, and
    // the third has a string where the others have a number.
    const TpoNode table = TpoNode::Array({
                   TpoNode::Array({TpoNode::Int(0), TpoNode::String(u"color"),
                                   peoplerig::Colours({{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f, 0.7f}, {0.9f}})}),
                   TpoNode::Array({TpoNode::Int(0), TpoNode::String(u"color"), TpoNode::Array({})}),
                   TpoNode::Array({TpoNode::String(u"drawn only"), TpoNode::String(u"color"),
                                   peoplerig::Colours({{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}})}),
               });
    const datakit::TpoWriter writer = PeopleParams(peoplerig::kReactShort, &table);
    const std::vector<std::vector<float>> first = {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f, 0.7f}, {0.9f}};
    // A civilian with an empty table is made the same way but draws no colours, so the seed it
    // leaves behind is where the table's draws begin.
    const TpoNode none = TpoNode::Array({});
    const datakit::TpoWriter plain = PeopleParams(peoplerig::kReactShort, &none);
    std::vector<bool> picked(first.size(), false);
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        // Where the table starts: the seed as a civilian without one leaves it.
        xgs::GlobalRandomSeed() = seed;
        TestPeople* bare = MakePeople("bare.tpo", plain);
        ASSERT_NE(bare, nullptr);
        uint64_t expect = xgs::GlobalRandomSeed();
        // The upper bound is not included, so the pick is 0, 1 or 2, an index into the first
        // entry's options.
        const int32_t pick = tpk::mt::RandomIntOf(tpk::mt::RandomStep(expect), 0, 3);
        // With the pick above, the table moves the seed by three steps, as many as it has entries,
        // the one without colours included.
        tpk::mt::RandomStep(expect);
        tpk::mt::RandomStep(expect);
        picked[static_cast<size_t>(pick)] = true;
        // Goes back to the same seed, so this civilian makes the same draws as the bare one before
        // it reaches its table.
        xgs::GlobalRandomSeed() = seed;
        testsupport::TraceCapture trace;
        TestPeople* civilian = MakePeople("colours.tpo", writer);
        ASSERT_NE(civilian, nullptr);
        EXPECT_EQ(xgs::GlobalRandomSeed(), expect);
        // The entry without colours keeps its place in the list, so the third entry stays at index
        // 2.
        ASSERT_EQ(civilian->DrawnColorCount(), 3u);
        const Vector& got = civilian->DrawnColor(0);
        // Components that an option leaves out take these values: the option of 0.9 alone becomes
        // (0.9, 0, 0, 1), and the one with four values uses none of them.
        const float defaults[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const float* have[4] = {&got.x, &got.y, &got.z, &got.w};
        for (size_t k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(*have[k], k < first[pick].size() ? first[pick][k] : defaults[k]) << k;
        EXPECT_TRUE(trace.Contains("People::ApplyColorTable( entry 1 has no colours )"));
        civilian->Remove();
        bare->Remove();
        Steps(1);
    }
    // Over the 12 seeds each of the three options must have been picked at least once, so no
    // option goes unchecked.
    EXPECT_EQ(std::count(picked.begin(), picked.end(), true), 3);
}

TEST_F(PeopleTest, TheRunAnimationGoesIntoTheRunTracks) {
    TestPeople* civilian = MakeCivilian();
    ASSERT_NE(civilian, nullptr);
    xgl::anm::CASController& controller = civilian->Model().Controller();
    const int32_t a = controller.GetAnimationIndex(civilian->mainLayer, u"run_a", false);
    const int32_t b = controller.GetAnimationIndex(civilian->mainLayer, u"run_b", false);
    ASSERT_GE(a, 0);
    for (int32_t index : {0, 1}) {
        civilian->SetRunAnimation(index);
        for (int32_t track : civilian->runTracks) {
            ASSERT_GE(track, 0);
            // The tracks hold the clip's index in the controller's layer, not its place in the
            // civilian's own list of run animations.
            EXPECT_EQ(controller.GetVariable(track)->intValue, index == 0 ? a : b);
        }
        // Setting an animation also draws the time until the next pick, from 60 to 599.
        EXPECT_GE(civilian->runPickTimer, 60);
        EXPECT_LT(civilian->runPickTimer, 600);
    }
    // An index past the list leaves the tracks as they were.
    civilian->SetRunAnimation(5);
    // The list has two entries, so 5 is out of range; run_b was set last and must still be there.
    EXPECT_EQ(controller.GetVariable(civilian->runTracks[0])->intValue, b);
}

}  // namespace people_test
