// The soldier AI on the sample friend Vuduvi (its rifle, model and
// controller) in the physics scene of the human tests: waiting and
// wandering near its start, joining a player, leaving a dead leader, the
// fire pattern and the facing rule, the victory line, the route recovery
// and the console's friends with their weakened start.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "devtools/console/DebugConsoleCommands.h"
#include "game/objects/AiRouteExplorer.h"
#include "game/objects/TalkManager.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "tests/game/soldiers/PlayableRig.h"
#include "tools/sampledata/TalkData.h"

namespace soldier_ai_test {

using tpk::mt::Vector;
using xgs::debug::CommandArg;
using xgs::debug::CommandArgs;

// A hostile the soldiers can see: a plain game object that stands where it is put.
class Dummy : public GameObjectBase {
public:
    using InitParam = GameObjectBase::InitParam;
    explicit Dummy(InitParam& param) : GameObjectBase(param) {}
};

// A route whose target stays where the test puts it.
class FixedRoute final : public GameObjectBase::AiRouteExplorerBase {
public:
    // The base gets an empty route, so the only point this explorer ever hands out is the target
    // kept here.
    FixedRoute(GameObjectBase* owner, const Vector& at) : AiRouteExplorerBase(owner, rmpa::Route(), 0, -1), target(at) {}
    // Returns true and the same point on each call, so the route neither advances nor ends by
    // itself; a test sees it go only when the soldier drops it.
    bool Step(Vector& moveTarget) override {
        moveTarget = target;
        return true;
    }
    bool IsGoalDriven() const override { return false; }
    int32_t GoalDrivenLevel() const override { return 0; }
    Vector target;
};

// Fixture for the AI tests. Its helpers build soldiers and hostiles in the scene, and the tests
// then judge the AI by its state after a number of steps, by the input it wrote and by the lines
// it left in the trace.
class SoldierAiTest : public playablerig::SoldierClassScene {
protected:
    void SetUp() override {
        SoldierClassScene::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code below would go on with a scene that was not set up.
        if (HasFatalFailure()) return;
        // Hostile looks the factory up by this same name, so the two strings must stay equal.
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<Dummy>>(u"Dummy"));
        // A talk document without the AI's tables: every line the AI says
        // names itself in the trace.
        datakit::TpoWriter talk;
        talk.Add(u"x", datakit::TpoNode::Int(0));
        // The document is written before the manager is created, so that it is in place when the
        // manager first wants it.
        Write("OBJECT/SOLDIERTALK.TPO", talk.Write(datakit::Endian::Little));
        m_talk = TalkManager::CreateInstance();
    }
    // Undoes SetUp in reverse: the talk manager goes first, while the scene still stands.
    void TearDown() override {
        TalkManager::DestroyInstance();
        SoldierClassScene::TearDown();
    }

    // Row 3 of the world matrix is the position, so callers pass 1 as the fourth component. The
    // result is null both when nothing was created and when the object is no AssultSoldier;
    // callers assert on it.
    AssultSoldier* Make(const char16_t* file, const Vector& at) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, at);
        SoldierBase::InitParam param;
        return dynamic_cast<AssultSoldier*>(m_system->CreateSceneObjectFromParameters(&world, file, param));
    }
    // A friend under the AI (team 2, level 1).
    AssultSoldier* Friend(const Vector& at, bool autoJoin = false) {
        AssultSoldier* soldier = Make(sampledata::kFriendVuduviFile, at);
        if (!soldier) return nullptr;
        soldier->SetTeam(2, true);
        soldier->SetAiLevel(1.0f);
        // Set before the soldier's first step, so the AI never runs with another value than the
        // test asked for.
        soldier->autoJoin = autoJoin;
        return soldier;
    }
    // A live human of team 0 (a player's soldier as the AI sees it).
    AssultSoldier* Player(const Vector& at) {
        AssultSoldier* soldier = Make(sampledata::kVuduviFile, at);
        if (soldier) soldier->SetTeam(0, true);
        return soldier;
    }
    // Team 1 differs from the friends' 2 and the players' 0. The static cast holds because the
    // factory registered as Dummy makes nothing else.
    Dummy* Hostile(const Vector& at) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, at);
        Dummy::InitParam param;
        auto* dummy = static_cast<Dummy*>(m_system->CreateSceneObject(&world, m_system->GetSceneObjectFactory(u"Dummy"), param));
        dummy->SetTeam(1, true);
        dummy->encountered = true;
        return dummy;
    }
    // Reads the input the AI left after a step, so it tells whether the AI pulled the trigger, not
    // whether a bullet left the rifle.
    static bool Trigger(const SoldierBase& s) { return s.input.buttons[SoldierBase::kTriggerByte[0]] != 0; }
    // Counts the trace lines that report this talk table as not found, which is how each spoken
    // line shows up with the bare document. The separator before the name and the bracket after it
    // make the match exact: a longer table name that merely contains this one is not counted.
    static size_t Said(const testsupport::TraceCapture& trace, const std::string& table) {
        size_t n = 0;
        for (const std::string& line : trace.Lines())
            n += line.find("テーブルが見つからない : " + table + ")") != std::string::npos ? 1 : 0;
        return n;
    }

    TalkManager* m_talk = nullptr;
};

TEST_F(SoldierAiTest, WithoutAutoJoinOrLeaderItWaitsAndWandersNearItsStart) {
    AssultSoldier* soldier = Friend({2, 0, 0, 1});
    // The player stands only 4 away, well within joining distance, so it is the missing autoJoin
    // alone that keeps the soldier waiting.
    AssultSoldier* player = Player({6, 0, 0, 1});
    ASSERT_TRUE(soldier && player);
    Steps(1);
    // Read after the first step, so that the AI has had its chance to set it.
    const Vector start = soldier->ai.anchor;
    EXPECT_NEAR(start.x, 2.0f, 0.01f);
    EXPECT_EQ(soldier->ai.wanderVector.y, 0.0f);
    for (int i = 0; i < 40; ++i) {
        soldier->ai.wanderTimer = 0;  // a new wander vector each step
        Steps(1);
        const Vector& w = soldier->ai.wanderVector;
        const float length = std::sqrt(w.x * w.x + w.z * w.z);
        // Forty draws check that the wander length stays between 3 and 10; the small margin covers
        // float rounding in the square root.
        EXPECT_GE(length, 3.0f - 1e-4f);
        EXPECT_LE(length, 10.0f + 1e-4f);
        EXPECT_EQ(w.y, 0.0f);
        // Without a route width the offset is the wander vector itself.
        EXPECT_NEAR(soldier->ai.offset.x, w.x, 1e-5f);
    }
    // The timer is no longer forced to zero here, so the soldier has time to walk to a point
    // instead of getting a new one each step.
    Steps(240);
    EXPECT_EQ(soldier->GetFormationLeader(), nullptr);
    EXPECT_TRUE(soldier->ai.agent.IsRunning(&SoldierBase::AiWait));
    EXPECT_FLOAT_EQ(soldier->ai.anchor.x, start.x) << "the anchor never moves";
    EXPECT_FLOAT_EQ(soldier->ai.anchor.z, start.z);
    const Vector at = soldier->GetPosition();
    // The longest wander is 10 from the anchor; the other 1.5 is slack for the walk itself. The
    // lower bound of 1 stays well under the shortest wander of 3.
    EXPECT_LT(std::hypot(at.x - start.x, at.z - start.z), 11.5f);
    EXPECT_GT(std::hypot(at.x - start.x, at.z - start.z), 1.0f) << "it walks out to its wander point";
}

TEST_F(SoldierAiTest, AutoJoinTakesTheNearestLivePlayerWithinTen) {
    struct Case {
        const char* name;
        float distance;
        bool dead;
        bool joins;
    } const kCases[] = {
        {"a player at 5", 5.0f, false, true},
        {"a player at 12", 12.0f, false, false},
        {"a dead player at 5", 5.0f, true, false},
    };
    // The distances 5 and 12 lie on both sides of the limit of ten, and the last case repeats the
    // first with only the player's life changed.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        AssultSoldier* player = Player({c.distance, 0, 0, 1});
        AssultSoldier* soldier = Friend({0, 0, 0, 1}, true);
        ASSERT_TRUE(player && soldier);
        // Killed before the first step, so the AI never sees this player alive.
        if (c.dead) player->Kill();
        testsupport::TraceCapture trace;
        Steps(2);
        EXPECT_EQ(soldier->GetFormationLeader(), c.joins ? player : nullptr);
        EXPECT_EQ(Said(trace, "合流"), c.joins ? 1u : 0u);
        if (c.joins) {
            EXPECT_EQ(soldier->ai.joinCountdown, 9);
            EXPECT_TRUE(soldier->ai.agent.IsRunning(&SoldierBase::AiFollow));
        }
        // Both must go before the next case: a live player left at 5 would be joined in the case
        // where the player stands at 12.
        soldier->Remove();
        player->Remove();
        Steps(1);
    }
}

TEST_F(SoldierAiTest, ADeadLeaderIsLeftAtOnce) {
    AssultSoldier* player = Player({5, 0, 0, 1});
    AssultSoldier* soldier = Friend({0, 0, 0, 1}, true);
    ASSERT_TRUE(player && soldier);
    Steps(2);
    ASSERT_EQ(soldier->GetFormationLeader(), player);
    // Makes the later check for at most 600 mean something: the countdown has to be above that
    // value while the leader lives.
    ASSERT_GT(soldier->aiStartCountdown, 600);
    // Gives the soldier a route to lose, so the test can see that leaving the leader drops it too.
    soldier->SetRouteExplorer(GameObjectBase::RouteExplorerHandle(new FixedRoute(soldier, {0, 0, 40, 1})));
    player->Kill();
    Steps(1);
    EXPECT_EQ(soldier->GetFormationLeader(), nullptr);
    EXPECT_EQ(soldier->ai.joinCountdown, 300);
    EXPECT_LE(soldier->aiStartCountdown, 600);
    EXPECT_FALSE(soldier->GetRouteExplorer());
    // The leader is gone after one step, but the waiting task is checked only after a second.
    Steps(1);
    EXPECT_TRUE(soldier->ai.agent.IsRunning(&SoldierBase::AiWait));
}

// Runs of equal values in a sequence.
std::vector<std::pair<bool, int>> Runs(const std::vector<bool>& values) {
    // Each entry holds a value and how often it came in a row: false, false, true, true, true,
    // false gives (false, 2), (true, 3), (false, 1). An empty input gives no runs, and the last
    // run may be cut short by the end of the input.
    std::vector<std::pair<bool, int>> runs;
    for (bool v : values) {
        if (runs.empty() || runs.back().first != v) runs.emplace_back(v, 0);
        ++runs.back().second;
    }
    return runs;
}

TEST_F(SoldierAiTest, FireComesInBurstsAfterPauses) {
    AssultSoldier* soldier = Friend({0, 0, 0, 1});
    ASSERT_NE(soldier, nullptr);
    Steps(1);  // activation's values drawn, the first step taken
    std::vector<bool> fire;
    // The longest allowed runs are 73, 75, 89, 45 and 89 recorded steps, so the sixth starts after
    // at most 371 and 700 steps are sure to hold the six runs asked for below.
    for (int i = 0; i < 700; ++i) {
        Steps(1);
        fire.push_back(soldier->ai.fireAllowed);
        if (!soldier->ai.fireAllowed) continue;
        EXPECT_GE(soldier->ai.burstLength, 0);
        EXPECT_LT(soldier->ai.burstLength, 75);
    }
    const auto runs = Runs(fire);
    ASSERT_GE(runs.size(), 6u);
    ASSERT_FALSE(runs[0].first);
    // The first pause and burst are 45 to 74 steps (the step that draws the
    // next burst fires too); then 60 to 89 of pause, 30 to 44 of fire.
    EXPECT_GE(runs[0].second + 1, 45);
    // One is added because the step taken before the recording belongs to this pause as well: a
    // pause of 45 steps is recorded as 44.
    EXPECT_LE(runs[0].second + 1, 74);
    // One is taken off for the extra firing step that draws the next burst: a drawn length of 45
    // is recorded as 46.
    EXPECT_GE(runs[1].second - 1, 45);
    EXPECT_LE(runs[1].second - 1, 74);
    // Starts after the two opening runs, which have their own ranges, and leaves out the last run,
    // since the recording may end in the middle of it.
    for (size_t i = 2; i + 1 < runs.size(); ++i) {
        SCOPED_TRACE(i);
        if (runs[i].first) {
            EXPECT_GE(runs[i].second - 1, 30);
            EXPECT_LE(runs[i].second - 1, 44);
        } else {
            EXPECT_GE(runs[i].second, 60);
            EXPECT_LE(runs[i].second, 89);
        }
    }
}

TEST_F(SoldierAiTest, ItFiresOnlyWhileFacingTheTargetInRange) {
    struct Case {
        const char* name;
        float angle;  // from the soldier's forward (+z), radians
        float distance;
        bool fires;
    } const kCases[] = {
        {"ahead", 0.0f, 15.0f, true},
        {"30 degrees off", 0.5235988f, 15.0f, true},
        {"45 degrees off", 0.7853982f, 15.0f, false},
        {"behind", 3.1415927f, 15.0f, false},
        {"beyond half the rifle's range", 0.0f, 160.0f, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        AssultSoldier* soldier = Friend({0, 0, 0, 1});
        ASSERT_NE(soldier, nullptr);
        // Were it free to turn, the soldier would face the target and the angle of the case would
        // no longer hold.
        soldier->aimLimits.y = 0.0f;      // it keeps facing +z
        soldier->moveSpeedFactor = 0.0f;  // and keeps its place
        // Forward is +z, so the sine goes to x and the cosine to z: 30 degrees off at 15 puts the
        // target near x 7.5, z 13.
        Dummy* target = Hostile({c.distance * std::sin(c.angle), 1.5f, c.distance * std::cos(c.angle), 1});
        int triggers = 0;
        // The first pause lasts at most 74 steps and the burst after it at most 75, so 250 steps
        // contain a whole burst. A soldier that never fires is therefore held back by angle or
        // range, not by the fire pattern.
        for (int i = 0; i < 250; ++i) {
            Steps(1);
            triggers += Trigger(*soldier) ? 1 : 0;
        }
        // Holds in the cases without fire too: the target was taken and the trigger held, rather
        // than the target never noticed.
        EXPECT_TRUE(soldier->ai.agent.IsRunning(&SoldierBase::AiAttack));
        EXPECT_EQ(triggers > 0, c.fires) << triggers << " firing steps";
        // A target left standing ahead would draw fire in the next case and spoil its result.
        soldier->Remove();
        target->Remove();
        Steps(1);
    }
}

TEST_F(SoldierAiTest, WithoutAWeaponInHandItNeverFiresAndTalksAsIfItsRangeWereNought) {
    struct Case {
        const char* name;
        bool armed;
        float distance;  // of the target ahead
        bool fires;
        const char* line;  // the range line it says
    } const kCases[] = {
        {"the rifle in hand", true, 30.0f, true, "近距離（戦闘中）"},
        {"nothing in hand, well within 25", false, 10.0f, false, "近距離（戦闘中）"},
        {"nothing in hand, beyond 25", false, 30.0f, false, "遠距離"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        AssultSoldier* soldier = Friend({0, 0, 0, 1});
        ASSERT_NE(soldier, nullptr);
        soldier->aimLimits.y = 0.0f;
        soldier->moveSpeedFactor = 0.0f;
        soldier->talkCategory = 1;  // talks without a leader
        ASSERT_FALSE(soldier->GetWeaponSets().empty());
        // Only the weapon in hand is cleared; the weapon set itself stays in the soldier's list.
        if (!c.armed) soldier->GetWeaponSets()[0].current = nullptr;
        Dummy* target = Hostile({0, 1.5f, c.distance, 1});
        // Lets the AI take the target before the trace starts, so the count below covers only what
        // is said afterwards.
        Steps(2);
        ASSERT_TRUE(soldier->ai.agent.IsRunning(&SoldierBase::AiAttack));
        testsupport::TraceCapture trace;
        // Makes the range line due at once. It must then come exactly once in the 250 steps, so
        // the count also checks that the timer is started again.
        soldier->ai.rangeTalkTimer = 0;
        int triggers = 0;
        for (int i = 0; i < 250; ++i) {
            Steps(1);
            triggers += Trigger(*soldier) ? 1 : 0;
        }
        EXPECT_EQ(triggers > 0, c.fires) << triggers << " firing steps";
        // The target at 30 gives the near line with the rifle and the far line without it, so the
        // weapon's range moves the limit; with nothing in hand it is 25.
        EXPECT_EQ(Said(trace, c.line), 1u);
        soldier->Remove();
        target->Remove();
        Steps(1);
    }
}

TEST_F(SoldierAiTest, TheVictoryLineComesOnceFiveStepsAfterTheLastTarget) {
    AssultSoldier* soldier = Friend({0, 0, 0, 1});
    Dummy* target = Hostile({0, 1.5f, 15, 1});
    ASSERT_TRUE(soldier && target);
    Steps(5);
    ASSERT_TRUE(soldier->ai.agent.IsRunning(&SoldierBase::AiAttack));
    testsupport::TraceCapture trace;
    // Killed between two steps, so the loop's first step is the first one without a target. Steps
    // 1 to 4 must stay silent and the fifth speaks.
    target->Kill();
    for (int i = 1; i <= 4; ++i) {
        Steps(1);
        EXPECT_EQ(Said(trace, "勝利"), 0u) << "step " << i;
    }
    Steps(1);
    EXPECT_EQ(Said(trace, "勝利"), 1u);
    Steps(100);
    EXPECT_EQ(Said(trace, "勝利"), 1u) << "once";
}

TEST_F(SoldierAiTest, StuckOnARouteItIsPutOnTheRoutesTarget) {
    AssultSoldier* soldier = Friend({0, 0, 0, 1});
    ASSERT_NE(soldier, nullptr);
    Steps(1);
    soldier->routeSpeed = 0.0f;  // it cannot make progress
    soldier->SetRouteExplorer(GameObjectBase::RouteExplorerHandle(new FixedRoute(soldier, {0, 0, 20, 1})));
    Steps(1);
    EXPECT_EQ(soldier->ai.stuckTimer, 3600) << "a new target restarts the clock";
    Steps(1);
    EXPECT_EQ(soldier->ai.stuckTimer, 3599);
    // Shortens the wait. Two steps count the timer from 2 to 0 with the soldier still near z 0,
    // and the step after them puts it at z 20.
    soldier->ai.stuckTimer = 2;
    Steps(2);
    EXPECT_LT(soldier->GetPosition().z, 1.0f);
    Steps(1);
    EXPECT_NEAR(soldier->GetPosition().z, 20.0f, 0.5f) << "moved to the route's target";
}

TEST_F(SoldierAiTest, ARouteTargetAtTheSoldierGivesNoMoveInput) {
    AssultSoldier* soldier = Friend({0, 0, 0, 1});
    ASSERT_NE(soldier, nullptr);
    Steps(2);
    soldier->SetRouteExplorer(GameObjectBase::RouteExplorerHandle(new FixedRoute(soldier, {0, 0, 0, 1})));
    soldier->moving = true;  // the route's last step moved
    // Cleared so that the input checked below can come only from the direct call.
    soldier->ClearInput();
    const Vector at = soldier->GetPosition();
    const Vector zero{0.0f, 0.0f, 0.0f, 1.0f};
    // The last argument lies 5 ahead, yet no move input results: with a route set, the route's own
    // target decides, and there the distance is nought.
    EXPECT_EQ(soldier->DriveTowards(1.0f, 1.0f, 0.05f, at, zero, {at.x, at.y, at.z + 5.0f, 1.0f}), 500.0f);
    EXPECT_TRUE(soldier->ai.onRoute);
    EXPECT_EQ(soldier->input.move.x, 0.0f);
    EXPECT_EQ(soldier->input.move.z, 0.0f);
    // A step away it walks at the route speed.
    soldier->routeSpeed = 0.5f;
    EXPECT_EQ(soldier->DriveTowards(1.0f, 1.0f, 0.05f, {at.x, at.y, at.z + 0.25f, 1.0f}, zero, at), 500.0f);
    // The stick's length is the route speed of 0.5, not the 0.25 that is left to walk.
    EXPECT_NEAR(std::hypot(soldier->input.move.x, soldier->input.move.z), 0.5f, 1e-4f);
}

CommandArgs Args(std::vector<std::u16string>& keep, std::initializer_list<const char16_t*> texts, std::initializer_list<int32_t> ints,
                 std::initializer_list<float> floats) {
    // Appends texts first, then whole numbers, then floats, whatever order a command's reader
    // might expect. A text argument is only a pointer into keep, so keep must outlive the
    // arguments, and callers reserve enough room beforehand: a vector that grows moves its strings
    // and can leave earlier pointers dangling.
    CommandArgs args;
    for (const char16_t* t : texts) {
        keep.emplace_back(t);
        CommandArg a{};
        a.text = keep.back().c_str();
        args.Append(a);
    }
    for (int32_t i : ints) {
        CommandArg a{};
        a.i = i;
        args.Append(a);
    }
    for (float f : floats) {
        CommandArg a{};
        a.f = f;
        args.Append(a);
    }
    return args;
}

TEST_F(SoldierAiTest, AConsoleSquadFightsWeakenedUntilItsLeaderJoinsAPlayer) {
    std::vector<std::u16string> keep;
    keep.reserve(4);
    const CommandArgs args = Args(keep, {u"AssultSoldierFriend01.tpo", u"AssultSoldierFriend01.tpo"}, {2},
                                  {10.0f, 0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(db::SpawnFriendSquad(args));
    const xgs::game::SceneObjectHandle current = CurrentObject().Lock();
    // The command leaves the member at x 12 as the current object; the leader at x 10 is reached
    // through it.
    auto* second = dynamic_cast<AssultSoldier*>(current.Get());
    ASSERT_NE(second, nullptr);
    GameObjectBase* leader = second->GetFormationLeader();
    ASSERT_NE(leader, nullptr);
    EXPECT_NEAR(leader->GetPosition().x, 10.0f, 0.01f);
    EXPECT_NEAR(second->GetPosition().x, 12.0f, 0.01f);
    EXPECT_EQ(leader->GetFollowers().size(), 2u);
    for (GameObjectBase* member : {leader, static_cast<GameObjectBase*>(second)}) {
        EXPECT_EQ(member->GetTeam(), 2);
        EXPECT_TRUE(member->autoJoin);
        EXPECT_FLOAT_EQ(member->aiLevel, 10.0f) << "level 1 by the sample file's adjust of 10";
    }
    Steps(2);
    ASSERT_FALSE(second->GetWeapons().empty());
    WeaponBase* rifle = second->GetWeapons()[0];
    ASSERT_NE(rifle, nullptr);
    EXPECT_FLOAT_EQ(second->aiDamageFactor, 1.0f);
    EXPECT_FLOAT_EQ(second->maxDurability, 200.0f);
    // With a damage factor of 1 the rifle's power is 0.1, a tenth of what it has once the leader
    // has joined a player.
    EXPECT_FLOAT_EQ(rifle->bulletPowerFactor, 0.1f * second->aiDamageFactor) << "the start-up countdown weakens";
    EXPECT_EQ(second->encounterDivisor, 3.0f);
    // The leader finds a player and joins him: the squad fights at full power.
    AssultSoldier* player = Player({14, 0, 0, 1});
    ASSERT_NE(player, nullptr);
    // The player at 14 is 4 from the leader at 10, within joining distance. Only the leader is
    // checked for the joining, but the rifle and divisor checked are the second soldier's, so the
    // full power has to reach the followers.
    Steps(3);
    ASSERT_EQ(leader->GetFormationLeader(), player);
    EXPECT_FLOAT_EQ(rifle->bulletPowerFactor, second->aiDamageFactor);
    EXPECT_EQ(second->encounterDivisor, 1.0f);
}

TEST_F(SoldierAiTest, FriendCommandsRefuseWhatTheyCannotMake) {
    std::vector<std::u16string> keep;
    // The four calls below add six texts to the same vector, so eight places keep it from growing.
    keep.reserve(8);
    EXPECT_FALSE(db::SpawnFriend(Args(keep, {u"NoSuchFile.tpo"}, {}, {0, 0, 0, 0})));
    EXPECT_TRUE(db::SpawnFriend(Args(keep, {u"AssultSoldierFriend01.tpo"}, {}, {3, 0, 0, 0})));
    auto* made = dynamic_cast<AssultSoldier*>(CurrentObject().Lock().Get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetTeam(), 2);
    // A squad stops at the first member it cannot make; the leader stays.
    testsupport::TraceCapture trace;
    // The first file can be made and the second cannot, so the command fails after its leader
    // already stands in the scene.
    EXPECT_FALSE(db::SpawnFriendSquad(Args(keep, {u"AssultSoldierFriend01.tpo", u"Missing.tpo"}, {3}, {20, 0, 0, 0})));
    // Both files exist here, so the number of members is the only ground for refusing.
    EXPECT_FALSE(db::SpawnFriendSquad(Args(keep, {u"AssultSoldierFriend01.tpo", u"AssultSoldierFriend01.tpo"}, {1001},
                                           {40, 0, 0, 0})));
    EXPECT_TRUE(trace.Contains("friend_squad: 1001 members refused"));
}

}  // namespace soldier_ai_test
