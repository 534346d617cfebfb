// The sample data's mothership 401 (the files the sample-data builder makes
// with the data kit) in the nests' headless scene: layouts and the keep
// rule, the keys every peer gives a panel, activation waves, the approach
// into the cell, the panels' life actions and weak point, the core's death
// and the death wave, the queries and generator settings, the generator's
// hatch cycle, the final generator's glow, the panels' ragdoll fields and
// hidden model, the rotation and the online actions between an owner and a
// copy; over two in-process game sessions, the generator event that makes a
// copy's generator spawn what the host's spawned.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "animation_physics/animation/ModelOcclusion.h"
#include "animation_physics/physics/HitVolume.h"
#include "base/data/SerialStream.h"
#include "game/effects/ParticleEmitterCore.h"
#include "game/enemies/motherships/UfoMother401.h"
#include "game/enemies/motherships/UfoMother401_Core.h"
#include "game/enemies/motherships/UfoMother401_Generator.h"
#include "game/enemies/motherships/UfoMother401_Panel01.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectMessage.h"
#include "net/session/Clock.h"
#include "net/sync/EventController.h"
#include "net/sync/GameEvents.h"
#include "net/sync/GameLink.h"
#include "net/sync/ObjectRegistration.h"
#include "script/mission/SpawnSetting.h"
#include "tests/game/enemies/nests/NestFixture.h"
#include "tests/game/enemies/walkers/WalkerHits.h"
#include "tests/net/sync/GameMachine.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/UfoMother401Data.h"

namespace ufo_mother401_test {

using datakit::TpoNode;
using tpk::mt::Vector;
using Mother = UfoMother401;
using Panel = UfoMother401_PanelBase;

// Keeps what the mothership and its panels ask of the session.
class RecordingLink : public GameNetworkLink {
public:
    // One registration of a panel. The two values are the numbers both peers must agree on; remote
    // tells whether it was made on a copy.
    struct Key {
        GameObjectBase* object;
        int32_t value1, value2;
        bool remote;
    };
    // Holds the whole payload, unlike a record of the code alone, so that a test can hand the
    // bytes on to a copy's ReceiveEvent.
    struct Event {
        GameObjectBase* object;
        std::vector<uint8_t> bytes;
    };
    void SendObjectEvent(GameObjectBase& object, const tpk::SerialStream& payload, bool) override {
        // The bytes are copied because the payload is the caller's and is good only during the
        // call.
        events.push_back({&object, std::vector<uint8_t>(payload.Data(), payload.Data() + payload.Size())});
    }
    void PrepareSpawnKeys() override { ++prepares; }
    // The spawner is left out of the record; the order of the calls is kept, which lets a test
    // find a given cell's key by its index.
    void RegisterSpawnedObject(GameObjectBase& object, GameObjectBase&, int32_t v1, int32_t v2, bool remote) override {
        keys.push_back({&object, v1, v2, remote});
    }
    std::vector<Key> keys;
    std::vector<Event> events;
    int32_t prepares = 0;
};

// A node list for parameter files. The online fixture has a static function of the same name that
// builds an event stream and hides this one inside its tests.
TpoNode Ints(std::initializer_list<int32_t> values) {
    std::vector<TpoNode> list;
    for (const int32_t v : values) list.push_back(TpoNode::Int(v));
    return TpoNode::Array(list);
}
// Rows may differ in length, and each inner list becomes one row of the layout.
TpoNode Layout(std::initializer_list<std::initializer_list<int32_t>> rows) {
    std::vector<TpoNode> list;
    for (const auto& row : rows) list.push_back(Ints(row));
    return TpoNode::Array(list);
}
TpoNode LayoutAction(const TpoNode& layout) { return TpoNode::Array({TpoNode::Int(0), layout}); }
TpoNode Command(int32_t command) { return TpoNode::Array({TpoNode::Int(command)}); }
// The action's number 1 is followed by three zero coordinates, the delay in steps per unit of
// distance, the random part in seconds and the speed. With 0.5 and 1.0, a panel 100 units farther
// than the nearest waits 50 steps plus a random 0 to 59.
TpoNode WaveAction(float perUnit, float seconds, float speed) {
    return TpoNode::Array({TpoNode::Int(1), TpoNode::Array({TpoNode::Float(0.0f), TpoNode::Float(0.0f), TpoNode::Float(0.0f)}),
                           TpoNode::Float(perUnit), TpoNode::Float(seconds), TpoNode::Float(speed)});
}
// Kinds of the sample's panel table.
constexpr int32_t kPlain = 0;
// Indices into the sample's panel table. kFinal is the final generator here, not the final cannon.
constexpr int32_t kCore = 1;
constexpr int32_t kGenerator = 2;
constexpr int32_t kFinal = 7;

// A model's occlusion object that keeps whether it is shown.
struct ShownOcclusion : xgl::anm::ModelOcclusion {
    void SetMatrix(const tpk::mt::Matrix&) override {}
    float GetDistanceSquared() const override { return 0.0f; }
    void SetShown(bool on) override {
        shown = on;
        ++switches;
    }
    // Starts as shown, so a hidden state seen by a test can only come from a call.
    bool shown = true;
    int32_t switches = 0;
};
// A global, because the factory below is installed as a plain function and has nowhere to carry
// state. The pointers own nothing; an object lives as long as a smart pointer holds it.
std::vector<ShownOcclusion*> g_occlusions;
tpk::ut::SmartPtr<xgl::anm::ModelOcclusion> MakeShownOcclusion(AnimationModel&, const tpk::mt::Matrix&) {
    auto made = tpk::ut::MakeShared<ShownOcclusion>();
    g_occlusions.push_back(made.Get());
    return made;
}

// Common ground for the mothership's tests: the sample files, the panels' archive and a recording
// link. Its helpers make a mothership from a list of actions, run an action by number, ask for
// counts and step until a condition holds.
class UfoMother401Test : public nesttest::NestTest {
protected:
    void SetUp() override {
        NestTest::SetUp();
        // Without this check a fatal failure in the base would be followed by work on a scene that
        // was never finished.
        if (HasFatalFailure()) return;
        WriteFiles(testsupport::EntriesOnce<sampledata::UfoMother401Entries>());
        m_manager->RequestLoad(u"app:/object/UfoMother401Panel.rab", 4, 0);
        m_manager->Flush();
        // Installed once the archive is loaded; it points at a member, so TearDown takes it out
        // again.
        SetGameNetworkLink(&m_link);
    }
    void TearDown() override {
        SetGameNetworkLink(nullptr);
        NestTest::TearDown();
    }
    // The place of an action in the list is the number Action passes later. The height lets a test
    // keep an owner and its copy apart.
    Mother* MakeMother(std::vector<TpoNode> actions, float y = 0.0f) {
        const TpoNode list = TpoNode::Array(std::move(actions));
        Write("KIT401.TPO", sampledata::UfoMother401Parameters(nullptr, &list));
        return Make<Mother>(u"app:/kit401.tpo", 0.0f, y, 0.0f);
    }
    // Hands on the message's answer: true for an action the mothership has, even one it ignores,
    // and false for a number outside its list.
    static bool Action(Mother* mother, int32_t action) { return mother->DeliverMessage(GameObjectMessage::MissionCommand, &action); }
    static int32_t Count(Mother* mother, int32_t group) {
        // Starts at -1, so a query that nobody fills in cannot be mistaken for a count of zero.
        Mother::CountQuery query{group, -1};
        EXPECT_TRUE(mother->DeliverMessage(Mother::kCountQuery, &query));
        return query.count;
    }
    static DamageInfo HitOn(Panel* panel, const char16_t* body, float amount) {
        return walkertest::HitOnBody(panel->Ragdoll(), body, amount);
    }
    // Steps until done (true) or the limit.
    bool StepUntil(const std::function<bool()>& done, int32_t limit) {
        // The condition is checked ahead of each step and again after the last one, so at most
        // limit steps are run.
        for (int32_t i = 0; i < limit; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
    // A weak pointer that can no longer be locked means the object has been destroyed. Tests use
    // this because a raw pointer says nothing once its panel is removed.
    static bool Gone(const tpk::ut::WeakPtr<xgs::game::SceneObject>& weak) { return !weak.Lock(); }
    static tpk::ut::WeakPtr<xgs::game::SceneObject> Weak(xgs::game::SceneObject* object) {
        return tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf());
    }

    RecordingLink m_link;
};

// ---- Layouts ----

TEST_F(UfoMother401Test, ALayoutCentresHexagonalCellsAndShiftsOddRowsByHalfACell) {
    Mother* mother = MakeMother({LayoutAction(Layout({{kPlain, kPlain}, {kPlain}}))});
    ASSERT_NE(mother, nullptr);
    EXPECT_TRUE(Action(mother, 0));
    ASSERT_EQ(mother->Slots().size(), 3u);
    // Cells are 172.5 apart in x and 150 in z. Two columns make a width of 345, so row 0 starts at
    // -172.5, and row 1 starts half a cell later at -172.5 + 86.25 = -86.25. Two rows make a depth
    // of 300, so z starts at -150.
    const Vector expected[3] = {{-172.5f, 0.0f, -150.0f, 1.0f}, {0.0f, 0.0f, -150.0f, 1.0f}, {-86.25f, 0.0f, 0.0f, 1.0f}};
    for (size_t i = 0; i < 3; ++i) {
        const UfoMother401PanelSlot& slot = mother->Slots()[i];
        EXPECT_FLOAT_EQ(slot.local.x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(slot.local.z, expected[i].z) << i;
        Panel* panel = mother->Panel(i);
        ASSERT_NE(panel, nullptr) << i;
        // The panel waits 1000 above its cell until a wave reaches it.
        EXPECT_FLOAT_EQ(panel->localPosition.y, 1000.0f);
        // The target already holds the cell while the panel itself is still high above it, and the
        // approach closes that gap.
        EXPECT_FLOAT_EQ(panel->targetLocalPosition.x, expected[i].x);
        EXPECT_FLOAT_EQ(panel->GetPosition().y, 1000.0f);
        EXPECT_EQ(panel->GetCarrier(), mother) << "panels ride the mothership";
    }
    const TpoNode rows = Layout({{kPlain, kPlain}, {kPlain}});
    // Asks the static LayoutCells directly, without a mothership: the layout is written to bytes
    // and read back through a document, since the function takes a document's value.
    datakit::TpoWriter writer;
    writer.Add(u"layout", rows);
    std::vector<uint8_t> blob = writer.Write(datakit::Endian::Little);
    tpk::TpoDocument document;
    ASSERT_TRUE(document.Attach(blob.data(), blob.size()));
    float width = 0.0f, depth = 0.0f;
    EXPECT_EQ(Mother::LayoutCells(document.FindValue(u"layout"), &width, &depth).size(), 3u);
    // 2 x 172.5, the longer row counts. The half-cell shift of the second row is not added to the
    // width.
    EXPECT_FLOAT_EQ(width, 345.0f);
    EXPECT_FLOAT_EQ(depth, 300.0f);
}

TEST_F(UfoMother401Test, CellsOfUnknownKindsStayEmptyAndLayoutsPast31BuildNothing) {
    // Thirty-three actions, so the numbers run from 0 to 32. The two layouts sit at both ends and
    // the rest are fillers.
    std::vector<TpoNode> actions(33, Command(4));
    // Kind 9 is past the table and -1 is below it. Both cells keep their place as empty slots, so
    // the plain panel at the end is still cell 3.
    actions[0] = LayoutAction(Layout({{kPlain, 9, -1, kPlain}}));
    actions[32] = LayoutAction(Layout({{kPlain}}));
    Mother* mother = MakeMother(actions);
    ASSERT_NE(mother, nullptr);
    EXPECT_TRUE(Action(mother, 0));
    ASSERT_EQ(mother->Slots().size(), 4u);
    EXPECT_NE(mother->Panel(0), nullptr);
    EXPECT_EQ(mother->Panel(1), nullptr);
    // An empty slot has group -1, which no group query can match.
    EXPECT_EQ(mother->Slots()[1].group, -1);
    EXPECT_EQ(mother->Panel(2), nullptr);
    EXPECT_NE(mother->Panel(3), nullptr) << "the running index still advances";
    EXPECT_TRUE(Action(mother, 32));
    // The action itself is accepted, but the four slots of the first layout remain. Had it been
    // built, there would be one slot.
    EXPECT_EQ(mother->Slots().size(), 4u) << "a layout numbered 32 builds nothing";
    // One past the last action, and below the first: both are refused rather than ignored.
    EXPECT_FALSE(Action(mother, 33));
    EXPECT_FALSE(Action(mother, -1));
}

TEST_F(UfoMother401Test, ANewLayoutKeepsLiveKeptPanelsAndReleasesTheRestOutwardFromTheCore) {
    // Four cells centre at x = -345, -172.5, 0 and 172.5, which puts the core at -172.5. The
    // second layout asks for a plain panel in the core's cell.
    Mother* mother = MakeMother({LayoutAction(Layout({{kPlain, kCore, kPlain, kPlain}})),
                                 LayoutAction(Layout({{kPlain, kPlain, kPlain}}))});
    ASSERT_NE(mother, nullptr);
    Action(mother, 0);
    // Fetched before the second layout replaces the slots; afterwards these panels can no longer
    // be reached through the mothership.
    Panel* core = mother->Panel(1);
    ASSERT_NE(dynamic_cast<UfoMother401_Core*>(core), nullptr);
    Panel* near = mother->Panel(0);
    Panel* far = mother->Panel(3);
    Action(mother, 1);
    ASSERT_EQ(mother->Slots().size(), 3u);
    EXPECT_EQ(mother->Panel(1), core) << "the core's kind keeps it in place";
    EXPECT_EQ(mother->Slots()[1].group, Panel::kGroupCore);
    // The new layout says plain for this cell, yet kind and group remain the core's, since a kept
    // panel brings its whole slot along.
    EXPECT_EQ(mother->Slots()[1].kind, kCore) << "the old record moves in whole";
    EXPECT_NE(mother->Panel(0), near);
    // Both pointers are still good: release starts a delay, and no frame has run since.
    ASSERT_TRUE(near->released && far->released);
    // 0.003 s per unit of distance from the core: one cell away is 172.5 units and about 0.52 s,
    // and two cells away is 345 units and about 1.04 s.
    EXPECT_NEAR(near->releaseDelay, 0.003f * 172.5f, 1e-4f);
    EXPECT_NEAR(far->releaseDelay, 0.003f * 345.0f, 1e-4f);
    EXPECT_EQ(Count(mother, Panel::kGroupCore), 1);
}

// ---- Keys and waves ----

TEST_F(UfoMother401Test, OnlineEveryPanelGetsTheKeyOfItsActionLayoutCountAndCell) {
    // Set before the mothership is made, because this fixture is offline by default and the keys
    // are wanted from the first layout.
    m_data.online = true;
    std::vector<TpoNode> actions(6, Command(4));
    // Placed at index 5 so that the action's number shows in the keys. Eight cells, run three
    // times, make the 24 keys expected below.
    actions[5] = LayoutAction(Layout({{kPlain, kPlain, kPlain, kPlain}, {kPlain, kPlain, kPlain, kPlain}}));
    Mother* mother = MakeMother(actions);
    ASSERT_NE(mother, nullptr);
    for (int32_t i = 0; i < 3; ++i) Action(mother, 5);
    EXPECT_EQ(mother->LayoutCount(5), 3);
    ASSERT_EQ(m_link.keys.size(), 24u);
    const RecordingLink::Key& key = m_link.keys.back();
    // The first value is the action's number plus 128 for each earlier run of it: 5 + 2 x 128 =
    // 261 on the third run. The second value is the cell, 7 for the last of eight.
    EXPECT_EQ(key.value1, 261);
    EXPECT_EQ(key.value2, 7);
    EXPECT_FALSE(key.remote);
    // Entry 8 is the first cell of the second run, so one earlier run counts.
    EXPECT_EQ(m_link.keys[8].value1, 5 + 128);
    EXPECT_EQ(m_link.prepares, 3) << "old keys retire before each layout";
    // The pending list goes out with the next step.
    Frames(1);
    ASSERT_FALSE(m_link.events.empty());
    tpk::SerialStream sent(m_link.events.back().bytes.data(), m_link.events.back().bytes.size());
    // Reading order of the forwarded list: the event code 2, the number of actions, then each
    // action's number in the order they ran.
    EXPECT_EQ(sent.ReadInt(), 2);
    EXPECT_EQ(sent.ReadInt(), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(sent.ReadInt(), 5);
    // Emptied by sending; otherwise the same actions would go out again with the next step.
    EXPECT_TRUE(mother->PendingActions().empty());
}

TEST_F(UfoMother401Test, AWaveDelaysEachPanelByItsDistanceAndARandomPartWhileActionTwoDocksAllAtOnce) {
    Mother* mother = MakeMother({LayoutAction(Layout({{kPlain, kPlain, kPlain, kPlain, kPlain}, {kPlain, kPlain, kPlain}})),
                                 WaveAction(0.5f, 1.0f, 0.5f), Command(2)});
    ASSERT_NE(mother, nullptr);
    Action(mother, 0);
    Action(mother, 1);
    // The wave measures from the panel nearest to its origin, so that distance is found first and
    // taken off from the others.
    float nearest = 1e30f;
    for (size_t i = 0; i < mother->Slots().size(); ++i)
        nearest = std::min(nearest, std::hypot(mother->Panel(i)->GetPosition().x, mother->Panel(i)->GetPosition().z));
    for (size_t i = 0; i < mother->Slots().size(); ++i) {
        Panel* panel = mother->Panel(i);
        EXPECT_TRUE(panel->activated);
        const float d = std::hypot(panel->GetPosition().x, panel->GetPosition().z);
        // Takes away the part set by distance, cut to whole steps, and leaves the random part. A
        // panel 173 units beyond the nearest has 86 steps from distance, so its countdown lies
        // between 86 and 145.
        const int32_t random = panel->activationCountdown - static_cast<int32_t>((d - nearest) * 0.5f);
        EXPECT_GE(random, 0) << i;
        // One second is 60 steps, so the random part runs from 0 to 59.
        EXPECT_LE(random, 59) << i;
    }
    // The same rule at 100 units farther: 50 more steps.
    for (size_t i = 0; i < mother->Slots().size(); ++i) EXPECT_FALSE(mother->Panel(i)->attached && !mother->Panel(i)->docked);

    // The same kind of list, but the wave at index 1 is never run, so docking here is due to
    // action 2 alone.
    Mother* other = MakeMother({LayoutAction(Layout({{kPlain, kPlain}, {kPlain}})), WaveAction(0.5f, 1.0f, 0.5f), Command(2)});
    Action(other, 0);
    Action(other, 2);
    Frames(2);
    for (size_t i = 0; i < other->Slots().size(); ++i) {
        Panel* panel = other->Panel(i);
        EXPECT_TRUE(panel->docked && panel->attached);
        EXPECT_FLOAT_EQ(panel->localPosition.y, 0.0f);
        // Panels put in place at once make neither the starting nor the docking sound.
        EXPECT_EQ(panel->SoundCount(Panel::kSoundActivate), 0);
        EXPECT_EQ(panel->SoundCount(Panel::kSoundDocked), 0);
    }
}

TEST_F(UfoMother401Test, APanelAttachesWhenItsCountdownEndsAndApproachesAtTheLimitThenTwoPercent) {
    Mother* mother = MakeMother({LayoutAction(Layout({{kPlain, kPlain}}))});
    ASSERT_NE(mother, nullptr);
    Action(mother, 0);
    Panel* panel = mother->Panel(0);
    Panel* second = mother->Panel(1);
    // Set by hand instead of by a wave, so the countdowns are known exactly and carry no random
    // part.
    panel->activated = second->activated = 1;
    panel->activationCountdown = 5;
    second->activationCountdown = 9;
    Frames(4);
    EXPECT_FALSE(panel->attached);
    EXPECT_FLOAT_EQ(panel->localPosition.y, 1000.0f);
    Frames(1);
    EXPECT_TRUE(panel->attached) << "the fifth PreUpdate";
    EXPECT_EQ(panel->SoundCount(Panel::kSoundActivate), 1);
    // The step that ends the countdown also makes the first move, half a unit.
    EXPECT_FLOAT_EQ(panel->localPosition.y, 999.5f);
    // Nine steps in all by now, which is the second panel's countdown.
    Frames(4);
    EXPECT_TRUE(second->attached);
    EXPECT_EQ(second->SoundCount(Panel::kSoundActivate), 0) << "within 180 steps of the first";
    float previous = panel->localPosition.y;
    int32_t steps = 0;
    // Follows the whole descent from 999.5. Roughly 1950 steps at the limit, 190 at two percent
    // and 50 at the minimum come to about 2200, so 4000 is a guard.
    while (!panel->docked && steps < 4000) {
        Frames(1);
        ++steps;
        const float now = panel->localPosition.y;
        const float moved = previous - now;
        // The last move sets the height to exactly 0 and may be shorter than the minimum, so the
        // loop is left before the speed checks.
        if (now == 0.0f && previous <= 0.01f + 1e-4f) break;  // the snap
        // Three ranges of height. Above 25 the move is capped at 0.5, which is two percent of 25.
        // Below that it is two percent of the remaining height. Under 0.5, where two percent would
        // be less than 0.01, it is 0.01, so the panel arrives instead of creeping forever.
        if (previous > 25.0f + 1e-3f)
            ASSERT_NEAR(moved, 0.5f, 1e-3f) << previous;
        else if (previous * 0.02f >= 0.01f)
            ASSERT_NEAR(moved, previous * 0.02f, 1e-4f) << previous;
        else
            ASSERT_NEAR(moved, 0.01f, 1e-4f) << previous;
        previous = now;
    }
    // One more step after the snap, in which the panel becomes docked.
    Frames(1);
    EXPECT_TRUE(panel->docked);
    EXPECT_FLOAT_EQ(panel->localPosition.y, 0.0f);
    EXPECT_EQ(panel->SoundCount(Panel::kSoundDocked), 1);
    // Riding the frame: the panel sits on its cell of the mothership.
    EXPECT_NEAR(panel->GetPosition().x, mother->GetPosition().x + mother->GetWorld().GetRow(0).x * -172.5f, 0.5f);
}

// ---- Life ----

TEST_F(UfoMother401Test, AReleasedPanelVanishesHalfASecondAfterItsDelayAndTakesNoHits) {
    Mother* mother = MakeMother({LayoutAction(Layout({{kPlain}})), Command(2)});
    Action(mother, 0);
    Action(mother, 1);
    Panel* panel = mother->Panel(0);
    // The panel is removed during the test, so its life is followed through a weak pointer.
    const auto weak = Weak(panel);
    panel->Release(1.2f);
    EXPECT_FALSE(panel->IsDamageable(HitOn(panel, u"weakpoint", 10.0f))) << "released: no more hits";
    panel->Release(5.0f);
    // The second release and the destruction come too late. The first call decides, or a panel on
    // its way out could be delayed or start to burn.
    panel->Destroy(0);
    EXPECT_FLOAT_EQ(panel->releaseDelay, 1.2f) << "once only";
    int32_t frames = 0;
    while (!Gone(weak) && frames < 200) {
        Frames(1);
        ++frames;
    }
    // 1.2 s is 72 steps and the half second after it is 30, so 102 are expected, with a few either
    // way for the changes of action.
    EXPECT_GE(frames, 100);
    EXPECT_LE(frames, 106);
}

TEST_F(UfoMother401Test, ADestroyedPanelBurnsFallsAndExplodesBeforeItsRemoval) {
    Mother* mother = MakeMother({LayoutAction(Layout({{kPlain}})), Command(2)});
    Action(mother, 0);
    Action(mother, 1);
    Panel* panel = mother->Panel(0);
    const auto weak = Weak(panel);
    panel->Destroy(0);
    // Durability is gone at once, while the burning action only begins with the next step.
    EXPECT_LE(panel->durability, 0.0f);
    Frames(1);
    EXPECT_TRUE(panel->IsAction(&Panel::ActionBurning)) << "burning starts on the next step";
    // Both times are read while the panel is alive. Burning lasts 180 to 419 steps and falling 180
    // to 299.
    const int32_t burn = panel->burnTime, fall = panel->fallTime;
    EXPECT_GE(burn, 180);
    EXPECT_LT(burn, 420);
    EXPECT_GE(fall, 180);
    EXPECT_LT(fall, 300);
    int32_t bursts = 0, blasts = 0;
    // The counters are copied on each step because they vanish with the panel; what remains
    // afterwards is their last value seen. 420 + 300 steps stay well inside the limit.
    ASSERT_TRUE(StepUntil([&] {
        if (Panel* live = dynamic_cast<Panel*>(weak.Lock().Get())) {
            bursts = live->fireBursts;
            blasts = live->blasts;
            return false;
        }
        return true;
    }, 1000));
    EXPECT_GT(bursts, 0);
    EXPECT_LE(bursts, 23);
    // The fire bursts repeat, the final explosion must not.
    EXPECT_EQ(blasts, 1);
}

TEST_F(UfoMother401Test, StrengthScalesDurabilityAndOnlyTheWeakPointTakesHits) {
    Mother* mother = MakeMother({LayoutAction(Layout({{kPlain}})), Command(2)});
    Action(mother, 0);
    Action(mother, 1);
    Frames(1);
    Panel* panel = mother->Panel(0);
    panel->SetStrength(10.0f);
    // Kept as the unit for the checks below, which makes them independent of the sample's own
    // durability.
    const float ten = panel->maxDurability;
    panel->SetStrength(20.0f);
    EXPECT_FLOAT_EQ(panel->maxDurability, 2.0f * ten);
    // The current durability is set along with the maximum, and strength 20 gives twice the value
    // for 10 because it is worked out from the base, not from the previous strength.
    EXPECT_FLOAT_EQ(panel->durability, 2.0f * ten);
    DamageInfo plate = HitOn(panel, u"plate", 100.0f);
    panel->DeliverMessage(DamageInfo::kMessage, &plate);
    EXPECT_FLOAT_EQ(panel->durability, 2.0f * ten) << "a hit off the weak point does nothing";
    EXPECT_EQ(panel->SoundCount(Panel::kSoundHit), 0);
    DamageInfo weak = HitOn(panel, u"weakpoint", 100.0f);
    panel->DeliverMessage(DamageInfo::kMessage, &weak);
    // The full 100 comes off, with no factor in between.
    EXPECT_FLOAT_EQ(panel->durability, 2.0f * ten - 100.0f);
    EXPECT_EQ(panel->SoundCount(Panel::kSoundHit), 1);
    DamageInfo kill = HitOn(panel, u"weakpoint", 1e9f);
    panel->DeliverMessage(DamageInfo::kMessage, &kill);
    // The panel is already in its wait before another frame runs, and with a delay of 0 it will
    // not stay there long.
    EXPECT_TRUE(panel->IsAction(&Panel::ActionDestroyWait));
    EXPECT_EQ(panel->destroyDelay, 0);
}

TEST_F(UfoMother401Test, TheWeakPointFollowsThePanelOnFramesOfSeveralSteps) {
    Mother* mother = MakeMother({LayoutAction(Layout({{kPlain}})), Command(2), Command(4)});
    Action(mother, 0);
    Action(mother, 1);
    Action(mother, 2);
    Panel* panel = mother->Panel(0);
    for (int32_t frame = 0; frame < 40; ++frame) {
        // Three steps in one frame, 120 in total. A weak point placed once per frame or from an
        // older step would trail behind the panel.
        m_system->Step(3);
        // Waits for the graphics device each frame, so the frames do not pile up on it.
        xgl::gs::Device::Get().WaitIdle();
    }
    // The hit's position comes from the ragdoll body, which makes it a way to ask where the weak
    // point is now.
    const DamageInfo hit = HitOn(panel, u"weakpoint", 1.0f);
    const Vector at = panel->GetPosition();
    EXPECT_NEAR(hit.position.y, at.y - 22.0f, 1.0f) << "the red block hangs under the plate";
    EXPECT_NEAR(hit.position.x, at.x, 1.0f);
    EXPECT_NEAR(hit.position.z, at.z, 1.0f);
    EXPECT_TRUE(panel->IsDamageable(hit));
}

// ---- Core and death ----

TEST_F(UfoMother401Test, KillingTheCoreKillsTheMothershipAndItGoesAfterTheCoresLongDeath) {
    Mother* mother = MakeMother({LayoutAction(Layout({{kCore, kPlain}})), Command(2)});
    Action(mother, 0);
    Action(mother, 1);
    Frames(1);
    auto* core = dynamic_cast<UfoMother401_Core*>(mother->Panel(0));
    ASSERT_NE(core, nullptr);
    // The mothership has no life of its own to lose here: its value follows the core's.
    EXPECT_FLOAT_EQ(mother->durability, core->durability) << "mirrored";
    // Asks for the first part of a group; the third field is filled in by the answer.
    Mother::PartQuery query{Panel::kGroupCore, 0, {}};
    EXPECT_TRUE(mother->DeliverMessage(Mother::kPartQuery, &query));
    EXPECT_EQ(query.part.Lock().Get(), core);
    Mother::PartQuery none{Panel::kGroupBigCannon, 0, {}};
    // A group with no panel gets a refusal, unlike a successful answer with an empty part.
    EXPECT_FALSE(mother->DeliverMessage(Mother::kPartQuery, &none));
    // Taken before the kill, since all three objects disappear during the wait below.
    const auto coreWeak = Weak(core);
    const auto motherWeak = Weak(mother);
    const auto plainWeak = Weak(mother->Panel(1));

    DamageInfo kill = HitOn(core, u"weakpoint", 1e9f);
    core->DeliverMessage(DamageInfo::kMessage, &kill);
    EXPECT_EQ(core->hitExplosions, 1);
    // The death passes on in two steps: the first copies the core's empty durability to the
    // mothership, the second puts the mothership into its dying state.
    Frames(1);
    EXPECT_LE(mother->durability, 0.0f) << "the next step";
    Frames(1);
    EXPECT_TRUE(mother->IsState(&Mother::StateDying));
    EXPECT_FALSE(mother->IsHumPlaying());
    Mother::CountQuery count{Panel::kGroupCore, -1};
    EXPECT_FALSE(mother->DeliverMessage(Mother::kCountQuery, &count)) << "dead: every message is refused";
    EXPECT_TRUE(core->IsAction(&Panel::ActionDestroyWait)) << "the core's own wait";

    std::vector<float> series, finals;
    int32_t coreGoneAt = -1, motherGoneAt = -1, frame = 0;
    // Runs through the whole death with the loss of core and mothership noted as frame numbers.
    // The check stands before the step, so each number tells how many frames had run before the
    // loss was seen.
    while (frame < 4200 && motherGoneAt < 0) {
        if (auto* live = dynamic_cast<UfoMother401_Core*>(coreWeak.Lock().Get())) {
            // Copied on each frame for as long as the core lives, so the last complete lists
            // outlive it.
            series = live->seriesHeights;
            finals = live->finalHeights;
        } else if (coreGoneAt < 0) {
            coreGoneAt = frame;
        }
        if (Gone(motherWeak)) motherGoneAt = frame;
        Frames(1);
        ++frame;
    }
    ASSERT_GE(coreGoneAt, 0);
    ASSERT_GE(motherGoneAt, 0);
    EXPECT_TRUE(Gone(plainWeak));
    EXPECT_GE(motherGoneAt, coreGoneAt);
    EXPECT_LE(motherGoneAt, coreGoneAt + 2) << "removed right after its last panel";
    // 44 s x 60 = 2640 steps at the least. The mothership must not be gone while the core is still
    // going through this.
    EXPECT_GE(coreGoneAt, (30 + 8 + 6) * 60) << "30 s wait, the series, 8 s pause, 6 s of blasts";
    // Twenty-four blasts from height 500 down in steps of 29.17, the last at about -170.8.
    ASSERT_EQ(series.size(), 24u);
    for (size_t k = 0; k < series.size(); ++k)
        EXPECT_NEAR(series[k], 500.0f - 29.166666f * static_cast<float>(k), 1e-3f) << k;
    // Three last blasts going upward again, 133.33 apart.
    ASSERT_EQ(finals.size(), 3u);
    EXPECT_NEAR(finals[0], -200.0f, 1e-3f);
    EXPECT_NEAR(finals[1], -66.66667f, 1e-3f);
    EXPECT_NEAR(finals[2], 66.66667f, 1e-3f);
}

TEST_F(UfoMother401Test, TheDeathWaveDelaysEachPanelByDistanceWithARandomSpread) {
    // The core sits in the middle, so there are panels at two distances on either side of it.
    Mother* mother = MakeMother({LayoutAction(Layout({{kPlain, kPlain, kCore, kPlain, kPlain}})), Command(2)});
    Action(mother, 0);
    Action(mother, 1);
    Frames(1);
    Panel* core = mother->Panel(2);
    // The chain reaches the core without a hit: no hit explosion, the long death all the same.
    core->Destroy(0);
    Frames(2);
    ASSERT_TRUE(mother->IsState(&Mother::StateDying));
    EXPECT_EQ(dynamic_cast<UfoMother401_Core*>(core)->hitExplosions, 0);
    // Index 2, the core, is left out because it goes through its own long death.
    for (size_t i : {0u, 1u, 3u, 4u}) {
        Panel* panel = mother->Panel(i);
        ASSERT_NE(panel, nullptr);
        // Horizontal distance from the mothership; height plays no part in the wave.
        const float d = std::hypot(panel->GetPosition().x - mother->GetPosition().x, panel->GetPosition().z - mother->GetPosition().z);
        // The delay is 1.5 steps per unit plus a random part of up to 600 steps either way. The
        // two steps already waited are added back, so a panel 200 units out is measured against
        // 300.
        const int32_t spread = panel->destroyDelay + 2 - static_cast<int32_t>(1.5f * d);  // two steps of waiting since
        EXPECT_GE(spread, -602) << i;
        EXPECT_LE(spread, 602) << i;
    }
}

// ---- Settings, generators, rotation ----

TEST_F(UfoMother401Test, GeneratorSettingsReachTheGeneratorOfTheirIndexAndItOpensBeforeEachWave) {
    Mother* mother = MakeMother({LayoutAction(Layout({{kGenerator, kPlain, kGenerator}})), Command(2)});
    // Given before the layout, so the panels made afterwards have to receive it from the
    // mothership, which itself takes no team.
    mother->SetTeam(1, true);
    EXPECT_EQ(mother->GetTeam(), kNoTeam) << "the mothership stays outside every team";
    Action(mother, 0);
    ASSERT_EQ(mother->Generators().size(), 2u);
    auto* first = dynamic_cast<UfoMother401_Generator*>(mother->Panel(0));
    // The second generator stands in cell 2 but is number 1 among the generators, and it is this
    // number that a setting names.
    auto* second = dynamic_cast<UfoMother401_Generator*>(mother->Panel(2));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->GetTeam(), 1);
    // The hatch starts to open this many steps ahead of a wave, which is the length of its clip,
    // so it is open when the wave comes.
    EXPECT_FLOAT_EQ(second->OpeningLead(), sampledata::kMother401ClipFrames);
    SpawnSetting setting = Setting(2, 10);
    // Set after the helper has filled in the rest, and changed again below to a number that does
    // not exist.
    setting.generator = 1;
    EXPECT_TRUE(mother->DeliverMessage(Mother::kGeneratorSetting, &setting));
    EXPECT_EQ(first->settingsTaken, 0);
    EXPECT_EQ(second->settingsTaken, 1);
    setting.generator = 2;
    // The message is accepted all the same; a setting without a matching generator simply has no
    // effect.
    EXPECT_TRUE(mother->DeliverMessage(Mother::kGeneratorSetting, &setting)) << "no third generator: nothing";
    Frames(3);
    // The setting has arrived, but a generator does nothing with it until its panel is docked.
    EXPECT_TRUE(second->IsKindAction(&UfoMother401_Generator::ActionClosed)) << "not docked yet";
    Action(mother, 1);
    Frames(2);
    EXPECT_TRUE(second->IsKindAction(&UfoMother401_Generator::ActionOpening));
    EXPECT_TRUE(first->IsKindAction(&UfoMother401_Generator::ActionClosed)) << "no setting";
    // Still within the opening clip, so nothing may have been spawned.
    Frames(20);
    EXPECT_EQ(second->generator.spawnTotal, 0) << "the wave waits for the hatch";
    ASSERT_TRUE(StepUntil([&] { return second->generator.spawnTotal > 0; }, 120));
    ASSERT_TRUE(StepUntil([&] { return second->IsKindAction(&UfoMother401_Generator::ActionSpawnWait); }, 200));
}

TEST_F(UfoMother401Test, TheFinalGeneratorGlowsAtItsReleasePointWhileAWaveIsReleased) {
    Mother* mother = MakeMother({LayoutAction(Layout({{kFinal}})), Command(2)});
    mother->SetTeam(1, true);
    Action(mother, 0);
    ASSERT_EQ(mother->Generators().size(), 1u);
    auto* final = dynamic_cast<UfoMother401_FinalGenerator*>(mother->Panel(0));
    ASSERT_NE(final, nullptr);
    ASSERT_NE(final->Glow(), nullptr);
    EXPECT_FALSE(final->IsGlowing());
    SpawnSetting setting = Setting(2, 10);
    // A long gap between waves, so the dark time between two glows can be measured.
    setting.waveDelay = 400;
    EXPECT_TRUE(mother->DeliverMessage(Mother::kGeneratorSetting, &setting));
    Frames(3);
    EXPECT_FALSE(final->IsGlowing()) << "not docked yet";
    Action(mother, 1);
    // The glow starts within a few steps of docking, together with the spawning action.
    ASSERT_TRUE(StepUntil([&] { return final->IsGlowing(); }, 5));
    EXPECT_TRUE(final->IsKindAction(&UfoMother401_FinalGenerator::ActionSpawning));
    Frames(2);
    const ParticleEmitterCore& core = final->Glow()->GetCore();
    EXPECT_GT(core.RingCount(), 0u) << "sparks are out";
    // The emitter rides the release point, 40 under the plate.
    const tpk::mt::Vector release = final->ReleaseMatrix().GetRow(3);
    // The emitter has to follow the release point as the panel moves, so its matrix is compared
    // with the panel's and not with a fixed place.
    EXPECT_NEAR(final->Glow()->World().GetRow(3).y, release.y, 1e-3f);
    EXPECT_NEAR(release.y, final->GetPosition().y - 40.0f, 1.0f);
    EXPECT_FLOAT_EQ(core.Param().m_color_start_a.y, 10.0f);
    // The wave ends: the glow goes out; the next wave's lead (180) lights it again.
    ASSERT_TRUE(StepUntil([&] { return final->IsKindAction(&UfoMother401_FinalGenerator::ActionIdle); }, 60));
    EXPECT_FALSE(final->IsGlowing());
    EXPECT_EQ(final->generator.spawnTotal, 2);
    // The lead of 180 lights the glow 220 steps into the 400-step gap. After 215 it must still be
    // dark, and the next 20 steps must bring it.
    Frames(400 - 180 - 5);
    EXPECT_FALSE(final->IsGlowing());
    ASSERT_TRUE(StepUntil([&] { return final->IsGlowing(); }, 20));
}

TEST_F(UfoMother401Test, PanelRagdollsFallAtAQuarterOfGravityAndHitVolumesGoToLayerThirteen) {
    // Two ways of setting up the panel's body, checked with the same mothership layout: keyframed
    // bodies first, hit volumes second.
    for (const bool keyframed : {true, false}) {
        SCOPED_TRACE(keyframed ? "keyframed bodies" : "hit volumes");
        // Files are cached by name: each mode has its own pair.
        const std::string plate = keyframed ? "KITPLATEK.TPO" : "KITPLATEH.TPO";
        const std::string kit = keyframed ? "KIT401K.TPO" : "KIT401H.TPO";
        Write(plate, sampledata::UfoMother401PanelParameters(u"UfoMother401_Panel01", u"Panel", 500.0f, {}, keyframed));
        // A table with the one panel written above, so kPlain in the layout names it.
        const TpoNode panels = TpoNode::Array(
            {TpoNode::Array({TpoNode::String(keyframed ? u"app:/kitplatek.tpo" : u"app:/kitplateh.tpo"), TpoNode::Int(0)})});
        const TpoNode list = TpoNode::Array({LayoutAction(Layout({{kPlain}})), Command(2)});
        Write(kit, sampledata::UfoMother401Parameters(&panels, &list));
        Mother* mother = Make<Mother>(keyframed ? u"app:/kit401k.tpo" : u"app:/kit401h.tpo");
        Action(mother, 0);
        Action(mother, 1);
        Frames(2);
        Panel* panel = mother->Panel(0);
        ASSERT_TRUE(panel && panel->attached);
        RagdollController& ragdoll = panel->Ragdoll();
        // Makes sure the loop below has something to check, since a ragdoll without bodies would
        // pass it unseen.
        ASSERT_GT(ragdoll.GetBodyCount(), 0u);
        for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i) {
            ASSERT_TRUE(ragdoll.GetBody(i).rigidBody);
            EXPECT_FLOAT_EQ(ragdoll.GetBody(i).rigidBody->GetGravityFactor(), 0.25f);
            if (keyframed) {
                // The low five bits of the filter hold the layer, which is 7 for keyframed bodies.
                EXPECT_EQ(ragdoll.GetBody(i).rigidBody->GetCollisionFilterInfo() & 0x1Fu, 7u);
            }
        }
        HitVolume& volume = ragdoll.GetHitVolume();
        // The rest concerns the hit volumes' layer, so the keyframed pass ends here and its
        // mothership stays in the scene.
        if (keyframed) continue;
        for (size_t i = 0; i < volume.GetElementCount(); ++i) {
            const uint32_t filter = volume.GetElement(i).phantom->GetCollisionFilterInfo();
            EXPECT_EQ(filter & 0x1Fu, 13u);
            // Besides the layer, bit 0x8000 has to be clear on each element.
            EXPECT_EQ(filter & 0x8000u, 0u);
        }
        ASSERT_GT(volume.GetElementCount(), 0u);
        ASSERT_NE(volume.GetBoxPhantom(), nullptr);
        // The box phantom has a filter of its own and has to be moved to the layer as well as the
        // elements.
        EXPECT_EQ(volume.GetBoxPhantom()->GetCollisionFilterInfo() & 0x1Fu, 13u);
        mother->Remove();
        panel->Remove();
        Frames(1);
    }
}

TEST_F(UfoMother401Test, APanelsModelIsHiddenUntilItAttaches) {
    // Has to be in place before the layout, because the panel's model gets its occlusion object
    // when the panel is made.
    xgl::anm::SetModelOcclusionFactory(&MakeShownOcclusion);
    // Drops pointers a previous run may have left, which would point at destroyed objects.
    g_occlusions.clear();
    // No delay by distance and half a second of random delay, so the panel attaches within about
    // 30 steps and the limit of 60 below suffices.
    Mother* mother = MakeMother({LayoutAction(Layout({{kPlain}})), WaveAction(0.0f, 0.5f, 2.0f)});
    Action(mother, 0);
    Panel* panel = mother->Panel(0);
    ASSERT_NE(panel, nullptr);
    auto* occlusion = static_cast<ShownOcclusion*>(panel->Model().GetOcclusion());
    // The factory is global and the panel has its object by now, so it is reset for the rest of
    // the test.
    xgl::anm::SetModelOcclusionFactory(nullptr);
    ASSERT_NE(occlusion, nullptr);
    EXPECT_FALSE(occlusion->shown) << "waiting far above its cell, unseen";
    Action(mother, 1);
    ASSERT_TRUE(StepUntil([&] { return panel->attached != 0; }, 60));
    EXPECT_TRUE(occlusion->shown);
}

TEST_F(UfoMother401Test, TheRotationAcceleratesToItsCapAndTheShownYawFollowsByOnePercent) {
    Mother* mother = MakeMother({Command(4)});
    Action(mother, 0);
    // Brackets the moment the cap is reached: after 990 steps the speed is still clearly below
    // 0.0002, and after 1000 it is there.
    Frames(990);
    EXPECT_LT(mother->rotationSpeed, 2e-4f - 1e-7f);
    Frames(10);
    EXPECT_NEAR(mother->rotationSpeed, 2e-4f, 1e-9f);
    const float gap = mother->targetRotation.y - mother->rotation.y;
    const float before = mother->rotation.y;
    Frames(1);
    // The target turns first, by 0.0002, and the shown yaw then covers one percent of the gap
    // including that turn. Following the old gap would be off by 0.000002.
    EXPECT_NEAR(mother->rotation.y - before, (gap + 2e-4f) * 0.01f, 1e-6f);
}

// ---- Online ----

class UfoMother401OnlineTest : public UfoMother401Test {
protected:
    void SetUp() override {
        UfoMother401Test::SetUp();
        // Set once the common SetUp is done, so a mothership made in a test is online from the
        // start.
        m_data.online = true;
    }
    // Builds an event as a receiver sees it. The second stream is made from the written bytes, so
    // reading begins at the front.
    static tpk::SerialStream Ints(std::initializer_list<int32_t> ints) {
        tpk::SerialStream stream;
        for (const int32_t v : ints) stream.WriteInt(v);
        return tpk::SerialStream(stream.Data(), stream.Size());
    }
};

TEST_F(UfoMother401OnlineTest, ACopyRunsOnlyTheOwnersForwardedActionsAndKeysItsPanelsAlike) {
    const std::vector<TpoNode> actions = {LayoutAction(Layout({{kPlain, kCore}, {kPlain}})), Command(2)};
    Mother* owner = MakeMother(actions);
    Mother* copy = MakeMother(actions);
    // The flag is what makes it a copy; owner and copy are otherwise made from the same actions.
    copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    EXPECT_TRUE(Action(copy, 0)) << "the local script's action on a copy is ignored";
    // Accepted but neither run nor queued: a copy that ran its own script would build the layout a
    // second time when the owner's event arrives.
    EXPECT_TRUE(copy->Slots().empty());
    EXPECT_TRUE(copy->PendingActions().empty());
    EXPECT_TRUE(Action(owner, 0));
    EXPECT_TRUE(Action(owner, 1));
    // Nothing has been sent for these actions yet, since the list waits for the next step, so one
    // event must follow.
    m_link.events.clear();
    Frames(1);
    ASSERT_EQ(m_link.events.size(), 1u);
    EXPECT_EQ(m_link.events[0].object, owner);
    const std::vector<uint8_t> bytes = m_link.events[0].bytes;
    // The owner's keys so far. The copy's are appended after them, so entry i and entry ownerKeys
    // + i belong to the same cell.
    const size_t ownerKeys = m_link.keys.size();
    tpk::SerialStream event(bytes.data(), bytes.size());
    copy->ReceiveEvent(event);
    ASSERT_EQ(copy->Slots().size(), 3u);
    ASSERT_EQ(m_link.keys.size(), 2 * ownerKeys);
    for (size_t i = 0; i < ownerKeys; ++i) {
        // Equal values are what lets a session match the copy's panel with the owner's.
        EXPECT_EQ(m_link.keys[i].value1, m_link.keys[ownerKeys + i].value1);
        EXPECT_EQ(m_link.keys[i].value2, m_link.keys[ownerKeys + i].value2);
        EXPECT_FALSE(m_link.keys[i].remote);
        EXPECT_TRUE(m_link.keys[ownerKeys + i].remote);
        // The same cell draws the same numbers on both peers.
        EXPECT_EQ(owner->Panel(i)->burnTime, copy->Panel(i)->burnTime);
        EXPECT_EQ(owner->Panel(i)->yawInFrame, copy->Panel(i)->yawInFrame);
    }
    // No frame has run since the event, so both actions took effect while it was being received.
    EXPECT_TRUE(copy->Panel(0)->docked) << "action 2 ran on the copy too";

    // Bad forwarded lists run nothing.
    tpk::SerialStream cut = Ints({2, 3, 0});
    copy->ReceiveEvent(cut);
    tpk::SerialStream outside = Ints({2, 1, 9});
    copy->ReceiveEvent(outside);
    tpk::SerialStream negative = Ints({2, -1});
    copy->ReceiveEvent(negative);
    // Still one run of the layout: even the valid 0 at the front of the cut list was not carried
    // out.
    EXPECT_EQ(copy->LayoutCount(0), 1);
}

TEST_F(UfoMother401OnlineTest, PanelActionEventsMoveCopiesOnlyAndHitEventsRestartTheHitTrack) {
    const std::vector<TpoNode> actions = {LayoutAction(Layout({{kPlain, kCore}})), Command(2)};
    Mother* owner = MakeMother(actions);
    Action(owner, 0);
    Action(owner, 1);
    Frames(1);
    Panel* authority = owner->Panel(0);
    auto* core = dynamic_cast<UfoMother401_Core*>(owner->Panel(1));
    ASSERT_TRUE(authority && core);
    // Codes from 16 up name a panel's action, so 21 stands for action 5, kFlyAway.
    tpk::SerialStream away = Ints({21});
    authority->ReceiveEvent(away);
    EXPECT_EQ(authority->CurrentActionIndex(), StateMachineTable::kNoAction) << "the authority ignores it";
    // The same panel now plays the copy, so the event that was just ignored can be tried again.
    authority->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    tpk::SerialStream base = Ints({1});
    authority->ReceiveEvent(base);
    EXPECT_EQ(authority->CurrentActionIndex(), StateMachineTable::kNoAction) << "int 1 goes to the game object";
    tpk::SerialStream beyond = Ints({30});
    authority->ReceiveEvent(beyond);
    EXPECT_EQ(authority->CurrentActionIndex(), StateMachineTable::kNoAction) << "no action 14: dropped";
    // A fresh stream, because the first one has already been read.
    tpk::SerialStream again = Ints({21});
    authority->ReceiveEvent(again);
    EXPECT_EQ(authority->CurrentActionIndex(), Panel::kFlyAway);

    // The core's hit: event 32 once per 40 steps on the owner, the track on a copy.
    DamageInfo hit = HitOn(core, u"weakpoint", 10.0f);
    m_link.events.clear();
    core->DeliverMessage(DamageInfo::kMessage, &hit);
    // A second hit on the same step must not send again, or rapid fire on the core would flood the
    // session.
    core->DeliverMessage(DamageInfo::kMessage, &hit);
    ASSERT_EQ(m_link.events.size(), 1u);
    tpk::SerialStream sent(m_link.events[0].bytes.data(), m_link.events[0].bytes.size());
    EXPECT_EQ(sent.ReadInt(), 32);
    const int32_t plays = core->tracks.hitPlays;
    core->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    // The code alone is enough: on a copy it restarts the hit track, and no damage travels with
    // it.
    tpk::SerialStream received = Ints({32});
    core->ReceiveEvent(received);
    EXPECT_EQ(core->tracks.hitPlays, plays + 1);
}

TEST_F(UfoMother401OnlineTest, TheOwnerSendsItsYawEveryTwentiethCallAndACopyIsPulledTowardIt) {
    Mother* owner = MakeMother({Command(4)});
    EXPECT_EQ(owner->serializeCounter, net::NetworkObject::CreationCounter()) << "starts at the creation counter";
    Mother* other = MakeMother({Command(4)});
    // Different starting counts spread the sending of several motherships over different frames.
    EXPECT_NE(other->serializeCounter, owner->serializeCounter) << "two motherships send on different frames";
    tpk::SerialStream stream;
    int32_t written = 0;
    // With one write in twenty calls, forty calls hold exactly two whatever count the owner
    // started from.
    for (int32_t i = 0; i < 40; ++i) written += owner->SerializeState(stream) ? 1 : 0;
    EXPECT_EQ(written, 2);
    Mother* copy = MakeMother({Command(4)});
    copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    tpk::SerialStream yaw;
    // One radian ahead of the copy's own target, so the pull is easy to read off.
    yaw.WriteFloat(copy->targetRotation.y + 1.0f);
    tpk::SerialStream read(yaw.Data(), yaw.Size());
    copy->DeserializeState(read);
    EXPECT_FLOAT_EQ(copy->receivedYaw, copy->targetRotation.y + 1.0f);
    const float before = copy->targetRotation.y;
    Frames(1);
    // Two percent of the difference per step, so the copy turns 0.02 in the first one and does not
    // jump.
    EXPECT_NEAR(copy->targetRotation.y - before, 1.0f * 0.02f, 1e-4f);
    tpk::SerialStream empty;
    tpk::SerialStream none(empty.Data(), empty.Size());
    // Without a float to read, the stored yaw must remain usable, since each later step pulls
    // toward it.
    copy->DeserializeState(none);
    EXPECT_TRUE(std::isfinite(copy->receivedYaw));
}

// ---- Two game sessions ----

// Two peers' game sessions in one process and one scene: the host's
// objects talk through machine a, the guest's copies (remote) through
// machine b. The motherships' own events are kept as bytes and handed on
// by the test; their panels are registered on the sessions for real.
class SessionPairLink : public RecordingLink {
public:
    // The remote flag decides the session, which lets one process and one scene hold both peers'
    // objects.
    net::GameSession* GameOf(const GameObjectBase& object) const { return object.IsRemoteCopy() ? guest : host; }
    bool HasGameSession() const override { return true; }
    // Answers for the whole process, whichever side an object belongs to. Which session counts as
    // the host's is told by comparing pointers instead.
    bool IsHost() const override { return true; }
    void BeforeObjectMessage(GameObjectBase& object, uint32_t& code, void*& payload) override {
        net::GameSession* game = GameOf(object);
        // A spawned object is registered where its generator lives.
        if (code == GameObjectMessage::SpawnRegistration && payload)
            game = static_cast<const SpawnRegistrationInfo*>(payload)->ownerRemote ? guest : host;
        // Code and payload are references, so whatever the session changes in them reaches the
        // caller.
        net::BeforeObjectMessage(game, game == host, object, code, payload);
    }
    void AfterObjectMessage(GameObjectBase& object, uint32_t code, void* payload) override {
        net::AfterObjectMessage(GameOf(object), object, code, payload);
    }
    int32_t GetObjectKey(const GameObjectBase* object) const override {
        // Both peers' objects have keys in their own sessions, so the lookup goes to the session
        // of the object; null has the key -1.
        return object ? net::GetObjectKey(GameOf(*object), object) : -1;
    }
    void RegisterSpawnedObject(GameObjectBase& object, GameObjectBase& spawner, int32_t v1, int32_t v2,
                               bool remote) override {
        // Records the registration as before and then makes it for real. The same two values form
        // the key on both sessions, which ties a copy to its original.
        RecordingLink::RegisterSpawnedObject(object, spawner, v1, v2, remote);
        net::RegisterObject(remote ? guest : host, object,
                            net::UniqueKey{net::kKeySpawnedObject, 0, static_cast<uint32_t>(v1), static_cast<uint32_t>(v2), 0},
                            remote);
    }

    // Set by the fixture; the machines own the sessions.
    net::GameSession* host = nullptr;
    net::GameSession* guest = nullptr;
};

class UfoMother401SessionTest : public UfoMother401OnlineTest {
protected:
    void SetUp() override {
        UfoMother401OnlineTest::SetUp();
        if (HasFatalFailure()) return;
        // No resends, so what Carry brings across is what was sent once.
        net::SetSessionResendCount(0);
        for (gamemachine::Machine* m : {&a, &b}) net::RegisterGameEventFactories(*net::GetEventController(m->game.Get()));
        m_pair.host = a.game.Get();
        m_pair.guest = b.game.Get();
        // Takes the place of the recording link that the base SetUp installed. TearDown resets the
        // pointer in either case.
        SetGameNetworkLink(&m_pair);
    }
    // The host's session frame and what it sent, through the guest's
    // channel and event jobs.
    void Carry() {
        // The sending side goes first: its frame, its exchange and its event jobs must be finished
        // before what it sent can be taken by the guest. Traffic runs one way, and nothing the
        // guest sends is carried back.
        a.Frame();
        a.RunExchange();
        net::GetEventController(a.game.Get())->Update();
        b.Take(a.Sent());
        net::GetEventController(b.game.Get())->Update();
        b.Frame();
    }
    std::vector<SpawnerObject*> Spawners() {
        std::vector<SpawnerObject*> out;
        for (xgs::game::SceneObject* object : m_system->LiveObjects())
            if (auto* spawner = dynamic_cast<SpawnerObject*>(object)) out.push_back(spawner);
        return out;
    }

    // The order of these members matters: the clock is built before the scope that installs it,
    // both before the machines, and they go away in reverse.
    net::ManualClock clock;
    net::ScopedClock scopedClock{clock};
    gamemachine::GameEventBindings bindings;
    // The two machines mirror each other: the last two numbers are swapped between them.
    gamemachine::Machine a{true, 1, 2};
    gamemachine::Machine b{false, 2, 1};
    SessionPairLink m_pair;
};

TEST_F(UfoMother401SessionTest, TheHostsGeneratorPanelSpawnsOnTheGuestsCopyThroughItsGeneratorEvent) {
    const std::vector<TpoNode> actions = {LayoutAction(Layout({{kGenerator}})), Command(2)};
    Mother* owner = MakeMother(actions);
    // Placed 50 higher than the owner, so a position taken from the host can be told from the
    // copy's own.
    Mother* copy = MakeMother(actions, 50.0f);
    copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    owner->SetTeam(1, true);
    copy->SetTeam(1, true);
    ASSERT_TRUE(Action(owner, 0));
    ASSERT_TRUE(Action(owner, 1));
    m_pair.events.clear();
    Frames(1);
    ASSERT_EQ(m_pair.events.size(), 1u) << "the owner's pending actions";
    tpk::SerialStream forwarded(m_pair.events[0].bytes.data(), m_pair.events[0].bytes.size());
    // Runs the layout on the copy, which registers its panels as remote on the guest's session.
    copy->ReceiveEvent(forwarded);
    auto* hostPanel = dynamic_cast<UfoMother401_Generator*>(owner->Panel(0));
    auto* guestPanel = dynamic_cast<UfoMother401_Generator*>(copy->Panel(0));
    ASSERT_TRUE(hostPanel && guestPanel);
    ASSERT_TRUE(guestPanel->IsRemoteCopy());
    EXPECT_EQ(hostPanel->GetChild(0), &hostPanel->generator) << "the generator is the panel's network child 0";
    EXPECT_EQ(hostPanel->GetChild(1), nullptr);

    // The guest learns the panel's object key from the host.
    Carry();
    ASSERT_NE(hostPanel->GetInfo(), nullptr);
    // -1 means that no key has been given yet; comparing two such panels would pass without
    // proving anything.
    ASSERT_NE(hostPanel->GetInfo()->objectKey, -1);
    ASSERT_EQ(guestPanel->GetInfo()->objectKey, hostPanel->GetInfo()->objectKey);

    SpawnSetting setting = Setting(2, 10);
    setting.generator = 0;
    // Both peers receive the setting, as a script running on each would give it, yet only the
    // host's generator may act on it.
    ASSERT_TRUE(owner->DeliverMessage(Mother::kGeneratorSetting, &setting));
    ASSERT_TRUE(copy->DeliverMessage(Mother::kGeneratorSetting, &setting));
    ASSERT_TRUE(StepUntil([&] { return hostPanel->generator.spawnTotal > 0; }, 300));
    EXPECT_EQ(guestPanel->generator.spawnTotal, 0) << "a copy's generator never spawns by itself";

    // The host's spawner announced itself: the guest's copy makes the same
    // spawner, riding the copy and following the host (live from the next step).
    Carry();
    Frames(1);
    // The guest counts the spawners it was told to make, so the totals agree after one transfer.
    EXPECT_EQ(guestPanel->generator.spawnTotal, hostPanel->generator.spawnTotal);
    const tpk::mt::Vector hostAt = hostPanel->ReleaseMatrix().GetRow(3);
    int32_t followers = 0;
    for (SpawnerObject* spawner : Spawners()) {
        // Host and guest share the scene, so the host's own spawners turn up here as well and are
        // passed over.
        if (spawner->GetRecord().owner.Lock().Get() != guestPanel) continue;
        ++followers;
        EXPECT_TRUE(spawner->GetRecord().ownerRemote);
        // The guest's record names its owner by the shared object key, which leads to the copy's
        // panel on this side and to the original on the other.
        EXPECT_EQ(spawner->GetRecord().ownerKey, hostPanel->GetInfo()->objectKey);
        EXPECT_EQ(spawner->GetRecord().objectFile, u"app:/ant.tpo");
        EXPECT_NEAR(spawner->GetRecord().position.x, hostAt.x, 1e-3f) << "at the host's release point";
        // If the guest had used its own release point, y would be about 50 too high.
        EXPECT_NEAR(spawner->GetRecord().position.y, hostAt.y, 1e-3f);
    }
    EXPECT_EQ(followers, guestPanel->generator.spawnTotal);
    // Both counts could be zero and still agree, so at least one spawner is required.
    ASSERT_GT(followers, 0);

    // The spawned ant on the guest is a copy under the host's spawn key.
    Frames(3);
    int32_t copies = 0;
    for (xgs::game::SceneObject* object : m_system->LiveObjects()) {
        auto* made = dynamic_cast<GameObjectBase*>(object);
        // Keeps registered objects whose key came from a spawner, whichever peer they belong to.
        // The next line then counts the guest's.
        if (!made || !made->GetInfo() || made->GetInfo()->key.kind != net::kKeySpawnRegistration) continue;
        if (made->IsRemoteCopy()) ++copies;
    }
    EXPECT_GT(copies, 0);
}

TEST_F(UfoMother401SessionTest, AGeneratorEventWaitsForAMissingChildAndDropsACutPayload) {
    Mother* owner = MakeMother({LayoutAction(Layout({{kGenerator}})), Command(2)});
    ASSERT_TRUE(Action(owner, 0));
    auto* panel = dynamic_cast<UfoMother401_Generator*>(owner->Panel(0));
    ASSERT_NE(panel, nullptr);
    // Gives the panel the object key that the event needs to name its owner.
    Carry();
    ASSERT_NE(panel->GetInfo()->objectKey, -1);
    // The announcement is filled in by hand so it can name a generator the panel does not have; a
    // real spawner would give its own.
    SpawnerObject::InitParam record;
    record.owner = Weak(panel);
    record.objectFile = u"app:/ant.tpo";
    record.position = {1.0f, 2.0f, 3.0f, 1.0f};
    SpawnerObject::Announcement announcement;
    announcement.record = &record;
    // The panel has a single generator, child 0, so child 1 cannot be found.
    announcement.generatorIndex = 1;
    tpk::SerialStream out;
    ASSERT_TRUE(net::WriteGeneratorEvent(a.game.Get(), announcement, out));
    tpk::SerialStream noChild(out.Data(), out.Size());
    // False means not yet: the event is valid and may be tried again later, so the cursor has to
    // be back at the start for the next attempt to read it whole.
    EXPECT_FALSE(net::ApplyGeneratorEvent(a.game.Get(), noChild)) << "child 1 is missing: the job waits";
    EXPECT_EQ(noChild.Cursor(), 0u);
    EXPECT_EQ(panel->generator.spawnTotal, 0);
    // Two bytes short. Waiting cannot complete such an event, so it counts as handled and makes no
    // spawner, whereas the whole event above was told to wait.
    tpk::SerialStream cut(out.Data(), out.Size() - 2);
    EXPECT_TRUE(net::ApplyGeneratorEvent(a.game.Get(), cut)) << "a payload cut short is dropped";
    EXPECT_TRUE(Spawners().empty());
    tpk::SerialStream noGame(out.Data(), out.Size());
    // Without a session there is nothing to look the owner up in, and the answer is false rather
    // than a crash.
    EXPECT_FALSE(net::ApplyGeneratorEvent(nullptr, noGame));
}

}  // namespace ufo_mother401_test
