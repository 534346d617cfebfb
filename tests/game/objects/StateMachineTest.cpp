/*
 * Checks two state machines that run an owner's member functions and pass each a phase: 0 on
 * entry, 1 on a step, 2 on leaving. StateMachine agents keep the running state in a RunRecord that
 * several agents may share. StateMachineTable agents pick from a bound table of registered
 * methods, by method or by index. Walker logs each call, so a test can compare the exact order of
 * phases.
 */
#include "game/objects/StateMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace state_machine_test {

// An owner whose states and actions log "<name>:<phase>".
class Walker {
public:
    void Idle(int32_t phase, void*, void*) { log.push_back("idle:" + std::to_string(phase)); }
    void Run(int32_t phase, void* a, void*) {
        log.push_back("run:" + std::to_string(phase));
        // Kept on entry only, so the later step and leave calls cannot overwrite the argument that
        // ChangeState passed.
        if (phase == 0) enterArgument = a;
    }
    void Jump(int32_t phase, void*, void*) { log.push_back("jump:" + std::to_string(phase)); }
    void Fall(int32_t phase, void*, void*) { log.push_back("fall:" + std::to_string(phase)); }
    void Land(int32_t phase, void*, void*) { log.push_back("land:" + std::to_string(phase)); }
    std::vector<std::string> log;
    void* enterArgument = nullptr;
};

TEST(StateMachineTest, ChangeStateLeavesTheRunningStateThenEntersAndRestartsTheClock) {
    Walker walker;
    StateMachine::RunRecord record;
    StateMachine::Agent<Walker> agent(&walker, &record);
    agent.ChangeState(&Walker::Idle);
    xgs::game::UpdateContext context;
    StateMachine::Step(record, context);
    StateMachine::Step(record, context);
    EXPECT_EQ(record.steps, 2);
    // Each step adds a sixtieth of a second, so two steps give 2/60.
    EXPECT_FLOAT_EQ(record.time, 2.0f / 60.0f);
    int argument = 7;
    agent.ChangeState(&Walker::Run, &argument);
    // Nothing was running before Idle, so the log opens with its entry and no leave call. Idle is
    // then left before Run is entered.
    EXPECT_EQ(walker.log, (std::vector<std::string>{"idle:0", "idle:1", "idle:1", "idle:2", "run:0"}));
    EXPECT_EQ(record.steps, 0);
    EXPECT_EQ(record.time, 0.0f);
    EXPECT_EQ(record.current, &agent);
    EXPECT_EQ(walker.enterArgument, &argument);
    EXPECT_TRUE(agent.IsRunning(&Walker::Run));
}

TEST(StateMachineTest, AgentsSharingARecordTakeTurns) {
    Walker walker;
    StateMachine::RunRecord record;
    StateMachine::Agent<Walker> legs(&walker, &record);
    StateMachine::Agent<Walker> arms(&walker, &record);
    legs.ChangeState(&Walker::Run);
    // The record holds one running state, so a change through arms leaves the state that legs
    // started. No step came between, hence no run:1.
    arms.ChangeState(&Walker::Jump);
    StateMachine::Step(record, xgs::game::UpdateContext{});
    EXPECT_EQ(walker.log, (std::vector<std::string>{"run:0", "run:2", "jump:0", "jump:1"}));
    EXPECT_FALSE(legs.IsRunning(&Walker::Run));
}

class StateMachineTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        agent.Bind(&table, &walker);
        // The order here fixes the indices the tests use: Idle 0, Run 1, Jump 2, Fall 3.
        for (auto method : {&Walker::Idle, &Walker::Run, &Walker::Jump, &Walker::Fall})
            table.table.AddFunction(StateMachineTable::ActionTable::Handle(
                new StateMachineTable::ActionTable::Function<Walker>(method, &walker)));
    }
    Walker walker;
    StateMachineTable table;
    StateMachineTable::Agent<Walker> agent;
};

TEST_F(StateMachineTableTest, TheSameActionAgainLeavesReentersAndCountsARepeat) {
    agent.ChangeAction(&Walker::Run);
    const auto handle = agent.CurrentAction();
    agent.ChangeAction(&Walker::Run);
    EXPECT_EQ(walker.log, (std::vector<std::string>{"run:0", "run:2", "run:0"}));
    EXPECT_EQ(agent.RepeatCount(), 1);
    // The same block means that the registered entry is reused and no second one is made for Run.
    EXPECT_EQ(agent.CurrentAction().Block(), handle.Block());
    agent.ChangeAction(&Walker::Run);
    EXPECT_EQ(agent.RepeatCount(), 2);
    agent.ChangeAction(&Walker::Jump);
    // Switching to a different action sets the count back to 0.
    EXPECT_EQ(agent.RepeatCount(), 0);
}

TEST_F(StateMachineTableTest, IndicesSwitchAndReportTheRunningAction) {
    // The unsigned literal selects the overload that takes an index.
    agent.ChangeAction(3u);
    EXPECT_EQ(agent.GetCurrentActionIndex(), 3);
    EXPECT_EQ(walker.log.back(), "fall:0");
    struct Case {
        const char* name;
        uint32_t index;
    };
    // 255 names no action; indices beyond the table arrive from peers.
    const Case kCases[] = {{"none", 255u}, {"past the table", 4u}, {"far past", 1000u}};
    // Index 4 is the first one past the four entries. An invalid index must not even leave the
    // running action, so the log stays empty and Fall keeps running.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        walker.log.clear();
        agent.ChangeAction(c.index);
        EXPECT_TRUE(walker.log.empty());
        EXPECT_EQ(agent.GetCurrentActionIndex(), 3);
    }
}

TEST_F(StateMachineTableTest, AnUnregisteredMethodIsAppendedWithATraceLine) {
    testsupport::TraceCapture trace;
    agent.ChangeAction(&Walker::Land);
    EXPECT_EQ(table.table.Count(), 5u);
    // The new method goes to the end, so the indices 0 to 3 keep their meaning.
    EXPECT_EQ(agent.GetCurrentActionIndex(), 4);
    EXPECT_EQ(agent.IndexOfFunction(&Walker::Land), 4);
    EXPECT_TRUE(trace.Contains("Walker"));
    EXPECT_TRUE(trace.Contains("の未登録のメソッドを登録します"));
    EXPECT_EQ(walker.log, (std::vector<std::string>{"land:0"}));
    // Registered now: a second switch finds it and adds nothing.
    trace.Clear();
    agent.ChangeAction(&Walker::Land);
    EXPECT_EQ(table.table.Count(), 5u);
    EXPECT_EQ(agent.RepeatCount(), 1);
    EXPECT_TRUE(trace.Lines().empty());
}

TEST_F(StateMachineTableTest, WithoutAnythingRunningTheIndexIsNone) {
    // The set-up registers methods but starts none of them.
    EXPECT_EQ(agent.GetCurrentActionIndex(), StateMachineTable::kNoAction);
    // This agent never had Bind called, so it has neither table nor owner.
    StateMachineTable::Agent<Walker> unbound;
    EXPECT_EQ(unbound.GetCurrentActionIndex(), StateMachineTable::kNoAction);
    unbound.ChangeAction(1u);  // no record: nothing happens
    EXPECT_TRUE(walker.log.empty());
}

}  // namespace state_machine_test
