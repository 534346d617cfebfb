// The achievement table: loading the definitions, the operators, checks that
// unlock through the achievements service, the save image, and a reset of the
// table while a store answer is pending.
#include "flow/gamedata/AchievementTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/store/AchievementUtility.h"
#include "platform/store/Store.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

using datakit::TpoNode;

// Builds one row of the variable list as name, type, start value. The order is the file format
// that Load reads, so it must not change here alone.
TpoNode Var(const char16_t* name, const char16_t* type, TpoNode start) {
    return TpoNode::Array({TpoNode::String(name), TpoNode::String(type), std::move(start)});
}
// One row of the event list. The variable is named, not numbered, so the variable list has to
// define that name for the row to load.
TpoNode Event(int32_t id, const char16_t* name, const char16_t* variable, const char16_t* op, TpoNode threshold) {
    return TpoNode::Array({TpoNode::Int(id), TpoNode::String(name), TpoNode::String(variable), TpoNode::String(op),
                           std::move(threshold)});
}

class AchievementTableTest : public ::testing::Test {
protected:
    AchievementTableTest() {
        // The table opens APP:/ETC/Achievement.tpo. The mount sends that path into the temporary
        // folder, so it has to exist before a test calls Load.
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
    }
    ~AchievementTableTest() override {
        // Runs after each test of the fixture, also those that never called StartStore, so these
        // calls have to accept that nothing was started. The service goes first, while the utility
        // and the store behind it still exist.
        UninstallAchievementService();
        GameDataMgr::DestroyInstance();
        AchievementUtility::DestroyInstance();
        // The faults are global state. Without this, a refusing or silent store set by one test
        // would carry over into the next.
        pal::store::SetStatsFaults({});
        pal::store::Shutdown();
        tpk::fs::IoPathConverter::DestroyInstance();
    }
    // Replaces the same file on each call, so one test can load several definitions in turn. A
    // failed ASSERT leaves only this helper, and the test body goes on.
    void Write(std::vector<TpoNode> variables, std::vector<TpoNode> events) {
        datakit::TpoWriter writer;
        writer.Add(u"AchievementVariable", TpoNode::Array(std::move(variables)));
        writer.Add(u"AchievementEvent", TpoNode::Array(std::move(events)));
        ASSERT_TRUE(m_dir.Write("ETC/ACHIEVEMENT.TPO", writer.Write(datakit::Endian::Little)));
    }
    void StartStore() {
        // Shutting down first gives a fresh store even if one was already running. The utility
        // needs the started store, and the service is installed last, once both are there.
        pal::store::Shutdown();
        ASSERT_TRUE(pal::store::Startup({}));
        ASSERT_NE(AchievementUtility::CreateInstance(), nullptr);
        InstallAchievementService();
    }

    testsupport::TempDir m_dir;
};

TEST_F(AchievementTableTest, LoadRules) {
    struct Case {
        const char* name;
        std::vector<TpoNode> variables;
        std::vector<TpoNode> events;
        bool complete;
        const char* trace;
        std::vector<std::u16string> variableOrder;
        size_t achievements;
    };
    // Loading stops at the first bad row and keeps what came before it. In "blank before the
    // operator" row 1 stays, " ==" is refused because the blank counts, and row 3 is not reached,
    // which leaves 1 achievement. A bad variable also ends the load before the events: in "unknown
    // type" only v is kept, x is not read and there are 0 achievements. The last case sorts by
    // code unit: B is 0x42, a is 0x61 and U+00E9 comes last.
    const std::vector<Case> cases = {
        {"lower-case type",
         {Var(u"b", u"int", TpoNode::Int(3)), Var(u"a", u"Float", TpoNode::Float(0.5f))},
         {Event(1, u"A1", u"b", u">=", TpoNode::Int(4))},
         true, nullptr, {u"a", u"b"}, 1},
        {"blank before the operator",
         {Var(u"v", u"INT", TpoNode::Int(0))},
         {Event(1, u"A1", u"v", u">", TpoNode::Int(0)), Event(2, u"A2", u"v", u" ==", TpoNode::Int(0)),
          Event(3, u"A3", u"v", u"<", TpoNode::Int(0))},
         false, "Unknown Achievement Operator [ ==]", {u"v"}, 1},
        {"unknown type",
         {Var(u"v", u"INT", TpoNode::Int(0)), Var(u"w", u"DOUBLE", TpoNode::Int(0)), Var(u"x", u"INT", TpoNode::Int(0))},
         {Event(1, u"A1", u"v", u">", TpoNode::Int(0))},
         false, "Unknown Achievement Variable Type [DOUBLE]", {u"v"}, 0},
        {"unknown variable",
         {Var(u"v", u"INT", TpoNode::Int(0))},
         {Event(1, u"A1", u"v", u"!=", TpoNode::Int(0)), Event(2, u"A2", u"nope", u"==", TpoNode::Int(0))},
         false, "Not Found Achievement Variable Name [nope]", {u"v"}, 1},
        {"unsigned unit order, prefix first",
         {Var(u"\u00e9", u"INT", TpoNode::Int(0)), Var(u"ab", u"INT", TpoNode::Int(0)), Var(u"a", u"INT", TpoNode::Int(0)),
          Var(u"B", u"INT", TpoNode::Int(0))},
         {},
         true, nullptr, {u"B", u"a", u"ab", u"\u00e9"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.variables, c.events);
        // Has to exist before Load, since the message is traced while loading.
        testsupport::TraceCapture trace;
        AchievementTable table;
        EXPECT_EQ(table.Load(), c.complete);
        if (c.trace) {
            EXPECT_TRUE(trace.Contains(c.trace));
        }
        std::vector<std::u16string> order;
        // Ordinals follow the sorted names, not the rows of the file: the first case writes b then
        // a, yet a gets 0 and b gets 1. They are checked for loads that failed too, so a partial
        // table is numbered as well.
        int32_t ordinal = 0;
        for (const auto& [name, variable] : table.Variables()) {
            order.push_back(name);
            EXPECT_EQ(variable.ordinal, ordinal++);
        }
        EXPECT_EQ(order, c.variableOrder);
        EXPECT_EQ(table.Achievements().size(), c.achievements);
    }
}

TEST_F(AchievementTableTest, SecondVariableOfOneNameOverwrites) {
    Write({Var(u"v", u"INT", TpoNode::Int(3)), Var(u"v", u"FLOAT", TpoNode::Float(2.5f))},
          {Event(7, u"A", u"v", u">", TpoNode::Float(2.0f))});
    AchievementTable table;
    ASSERT_TRUE(table.Load());
    AchievementVariableEntry* v = table.FindVariable(u"v");
    ASSERT_NE(v, nullptr);
    // Kind 1 is float. The second row replaces the type along with the value, so nothing of the
    // INT entry with 3 remains.
    EXPECT_EQ(v->kind, 1);
    EXPECT_EQ(v->floatValue, 2.5f);
    ASSERT_EQ(table.Achievements().size(), 1u);
    EXPECT_EQ(table.Achievements()[0].id, 7);
    // The achievement takes its type from the variable it names, here the overwritten one.
    EXPECT_EQ(table.Achievements()[0].type, 1);
}

TEST_F(AchievementTableTest, MissingFileAndTooManyEntries) {
    {
        testsupport::TraceCapture trace;
        AchievementTable table;
        EXPECT_FALSE(table.Load());
        EXPECT_TRUE(trace.Contains("File not found[APP:/ETC/Achievement.tpo]"));
        EXPECT_TRUE(table.Variables().empty());
        EXPECT_EQ(table.FindVariable(u"v"), nullptr);
    }
    std::vector<TpoNode> variables;
    std::vector<TpoNode> events;
    // Starting at 1000 gives each name four digits, so sorting by name matches the counter: v1199
    // gets ordinal 199 and holds the value 199. Without it, v10 would sort before v2.
    for (int32_t i = 0; i < 201; ++i) {
        const std::u16string name = u"v" + tpk::text::Utf8ToUtf16(std::to_string(1000 + i));
        variables.push_back(Var(name.c_str(), u"INT", TpoNode::Int(i)));
        events.push_back(Event(i, name.c_str(), u"v1000", u">", TpoNode::Int(0)));
    }
    Write(variables, events);
    AchievementTable table;
    EXPECT_FALSE(table.Load());
    // The limit is 200 of each. The 201st variable fails the load, so the events are not read and
    // no achievement exists yet.
    EXPECT_EQ(table.Variables().size(), 200u);
    EXPECT_TRUE(table.Achievements().empty());
    // With 200 variables left, the load reaches the events and fails at the 201st of those
    // instead. Write takes its lists by value, which is why both vectors can be used again.
    variables.pop_back();
    Write(variables, events);
    EXPECT_FALSE(table.Load());
    EXPECT_EQ(table.Achievements().size(), 200u);
    // The image holds every entry of a full table.
    std::vector<uint8_t> image(AchievementTable::kImageSize);
    table.Store(image.data());
    // Index 996 is the low byte of a little-endian value, and 199 fits in that one byte.
    EXPECT_EQ(image[999 - 3], 199);  // the last variable's value at 200 + 4 * 199
}

// The operator codes are 0 ==, 1 !=, 2 >, 3 <, 4 >= and 5 <=. A code outside 0 to 5 has to give
// false, even when both values are equal.
TEST(AchievementCompareTest, Operators) {
    // NaN satisfies != and fails the other comparisons. An operator therefore can't be written as
    // the negation of its opposite: !(value < threshold) would be true for NaN, where >= must be
    // false.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        bool isFloat;
        float value;
        int32_t op;
        float threshold;
        bool result;
    };
    static const Case kCases[] = {
        {"int ==", false, 3, 0, 3, true},     {"int !=", false, 3, 1, 3, false},  {"int >", false, 4, 2, 3, true},
        {"int > equal", false, 3, 2, 3, false}, {"int <", false, 2, 3, 3, true},  {"int >=", false, 3, 4, 3, true},
        {"int <=", false, 4, 5, 3, false},    {"int op 6", false, 3, 6, 3, false}, {"int op -1", false, 3, -1, 3, false},
        {"float ==", true, 0.5f, 0, 0.5f, true}, {"float <=", true, 0.5f, 5, 0.5f, true},
        {"float >", true, 0.75f, 2, 0.5f, true}, {"NaN !=", true, nan, 1, 0.5f, true},
        {"NaN ==", true, nan, 0, nan, false}, {"NaN <", true, nan, 3, 0.5f, false},
        {"NaN >=", true, nan, 4, 0.5f, false}, {"float op 6", true, 0.5f, 6, 0.5f, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The table holds floats for both forms. The integer cases use small whole numbers, so the
        // casts lose nothing.
        const bool result = c.isFloat ? CompareAchievementFloat(c.op, c.value, c.threshold)
                                      : CompareAchievementInt(c.op, static_cast<int32_t>(c.value),
                                                              static_cast<int32_t>(c.threshold));
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(AchievementTableTest, ChecksUnlockOnceThroughTheService) {
    StartStore();
    Write({Var(u"count", u"INT", TpoNode::Int(0)), Var(u"ratio", u"FLOAT", TpoNode::Float(0.0f))},
          {Event(1, u"First", u"count", u">=", TpoNode::Int(1)), Event(2, u"Third", u"count", u">=", TpoNode::Int(3)),
           Event(3, u"Half", u"ratio", u"!=", TpoNode::Float(0.0f))});
    AchievementTable table;
    ASSERT_TRUE(table.Load());
    AchievementVariableEntry& count = *table.FindVariable(u"count");
    testsupport::TraceCapture trace;
    // Writing the value does not unlock anything by itself, so CheckVariable has to follow. At 1,
    // "First" (>= 1) is met and "Third" (>= 3) is not.
    count.intValue = 1;
    table.CheckVariable(count);
    EXPECT_TRUE(trace.Contains("Unlock Achievement Request (First)"));
    EXPECT_FALSE(trace.Contains("Unlock Achievement Request (Third)"));
    // The flag is set when the request is accepted, not when the store answers. The name stays
    // pending, because this test never runs the callbacks.
    EXPECT_EQ(table.Achievements()[0].unlocked, 1);
    EXPECT_TRUE(pal::store::IsAchievementSet("First"));
    trace.Clear();
    table.CheckVariable(count);  // every satisfied achievement is unlocked already
    EXPECT_FALSE(trace.Contains("Unlock Achievement Request"));
    EXPECT_EQ(AchievementUtility::GetInstance()->GetPendingNames().size(), 1u);
    // A float variable at NaN satisfies "!=".
    AchievementVariableEntry& ratio = *table.FindVariable(u"ratio");
    ratio.floatValue = std::numeric_limits<float>::quiet_NaN();
    table.CheckVariable(ratio);
    EXPECT_EQ(table.Achievements()[2].unlocked, 1);
    // A refused store leaves the achievement to be asked for again.
    pal::store::StatsFaults faults;
    // Set only now, so that "First" and "Half" got through. At 3 the condition of "Third" is met,
    // but the refused request has to leave its flag at 0.
    faults.refuseStore = true;
    pal::store::SetStatsFaults(faults);
    count.intValue = 3;
    table.CheckVariable(count);
    EXPECT_EQ(table.Achievements()[1].unlocked, 0);
    trace.Clear();
    table.DumpLog();
    // The log shows the current value, not the one that unlocked: "First" was unlocked at 1 and is
    // printed with 3.
    EXPECT_TRUE(trace.Contains("First 3 >= 1 Unlock"));
    EXPECT_TRUE(trace.Contains("Third 3 >= 3 Lock"));
    EXPECT_TRUE(trace.Contains("Half nan != 0.00 Unlock"));
}

TEST_F(AchievementTableTest, ImageRestoresValuesAndLocksEverything) {
    Write({Var(u"count", u"INT", TpoNode::Int(0)), Var(u"ratio", u"FLOAT", TpoNode::Float(0.25f))},
          {Event(1, u"First", u"count", u">=", TpoNode::Int(1))});
    AchievementTable table;
    ASSERT_TRUE(table.Load());
    table.FindVariable(u"count")->intValue = 41;
    table.FindVariable(u"ratio")->floatValue = 0.75f;
    // No store is started in this test, and the flag is set all the same.
    table.CheckVariable(*table.FindVariable(u"count"));
    ASSERT_EQ(table.Achievements()[0].unlocked, 1);
    // The filler makes untouched bytes visible. Byte 1 belongs to no achievement here and must
    // still be written as 0.
    std::vector<uint8_t> image(AchievementTable::kImageSize, 0xEE);
    table.Store(image.data());
    EXPECT_EQ(image[0], 1);
    EXPECT_EQ(image[1], 0);
    EXPECT_EQ(image[200], 41);  // "count" sorts first
    // The definitions have to be loaded before Restore, because the image places values by ordinal
    // and the ordinals come from Load.
    AchievementTable fresh;
    ASSERT_TRUE(fresh.Load());
    fresh.Restore(image.data());
    EXPECT_EQ(fresh.FindVariable(u"count")->intValue, 41);
    EXPECT_EQ(fresh.FindVariable(u"ratio")->floatValue, 0.75f);
    // The image holds a 1 for this achievement, but Restore brings back only the values. With the
    // flag at 0, a later check can ask the service for it again.
    EXPECT_EQ(fresh.Achievements()[0].unlocked, 0);
}

TEST_F(AchievementTableTest, ResetWhileAnAnswerIsPending) {
    StartStore();
    pal::store::StatsFaults faults;
    faults.silent = true;  // the answer comes from the test, after the reset
    pal::store::SetStatsFaults(faults);
    // The file must be there before the manager is created, as the manager loads the table from
    // it. The package path given below names no file, which the achievements don't depend on.
    Write({Var(u"count", u"INT", TpoNode::Int(0))}, {Event(1, u"First", u"count", u">=", TpoNode::Int(1))});
    GameDataMgr* data = GameDataMgr::CreateInstance(u"app:/none.tpo");
    GameDataLink::AchievementVariable* count = data->FindAchievementVariable(u"count");
    ASSERT_NE(count, nullptr);
    count->intValue = 1;
    data->CheckAchievementVariable(count);
    ASSERT_EQ(data->Achievements().Achievements()[0].unlocked, 1);
    ASSERT_EQ(AchievementUtility::GetInstance()->GetPendingNames().size(), 1u);
    data->Reset(GameDataMgr::kResetAchievements);  // the old table is freed here
    // The flag is looked up again after the reset. Pointers into the old table, such as count,
    // must not be used from here on. It is then set to 1 so that the answer's effect can be seen.
    uint8_t* fresh = data->Achievements().FindUnlockFlag("First");
    ASSERT_NE(fresh, nullptr);
    *fresh = 1;
    pal::store::AchievementStored refusal{};
    refusal.gameId = 1;  // another game
    std::snprintf(refusal.name, sizeof refusal.name, "First");
    // The answer waits in the queue until RunCallbacks delivers it.
    pal::store::PostCallback(pal::store::kUserAchievementStored, &refusal, sizeof refusal);
    pal::store::RunCallbacks();
    // An answer for another game counts as a refusal. It has to find the flag by name in the new
    // table, since a pointer kept from the request would lead into freed memory.
    EXPECT_EQ(*fresh, 0);
    EXPECT_TRUE(AchievementUtility::GetInstance()->GetPendingNames().empty());
}

}  // namespace
