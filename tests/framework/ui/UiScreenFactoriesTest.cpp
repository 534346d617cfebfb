/*
 * Tests the fixed table of screen names, the map that finds a factory by name, and the path
 * between them. A factory is first provided, which checks its name against the table, and then
 * registered into a map in the order of the table. The factories used here create nothing; they
 * record every request for their name, which lets a test see the order in which they were visited.
 */
#include "framework/ui/UiScreenFactories.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace xgs::ui {
namespace {

std::vector<std::u16string> g_nameCalls;

class NamedFactory : public ObjectFactoryBase {
public:
    explicit NamedFactory(const char16_t* name) : m_name(name) {}
    const char16_t* GetName() const override {
        // A null name is recorded as an empty string, because a string can't be built from a null
        // pointer. The caller still receives the null.
        g_nameCalls.emplace_back(m_name ? m_name : u"");
        return m_name;
    }
    Object* Create(ObjectInitParamBase&) override { return nullptr; }

private:
    const char16_t* m_name;
};

tpk::ut::SmartPtr<ObjectFactoryBase> Factory(const char16_t* name) {
    return tpk::ut::SmartPtr<ObjectFactoryBase>(new NamedFactory(name));
}

class UiScreenFactoriesTest : public ::testing::Test {
protected:
    void SetUp() override { g_nameCalls.clear(); }
    // Provided factories are kept outside the fixture, so they would otherwise carry over into the
    // next test.
    void TearDown() override { ClearUiScreenFactories(); }
};

TEST_F(UiScreenFactoriesTest, TableNamesAreUniqueAndKeepTheirSpelling) {
    std::set<std::u16string> names;
    const UiScreenEntry* table = UiScreenTable();
    for (int32_t i = 0; i < kUiScreenCount; ++i) names.insert(table[i].name);
    EXPECT_EQ(names.size(), static_cast<size_t>(kUiScreenCount));
    // This name is spelled with a space after "ui". Lookups match the exact text, so the form with
    // an underscore is a different, unknown name.
    EXPECT_EQ(names.count(u"ui online_createroom"), 1u);
    EXPECT_EQ(names.count(u"ui_online_createroom"), 0u);
    EXPECT_EQ(std::u16string(table[0].name), u"ui_test");
    EXPECT_EQ(std::u16string(table[kUiScreenCount - 1].name), u"ui_invite_join");
}

TEST_F(UiScreenFactoriesTest, MissionClearScreensShareAFileButNotAClass) {
    const UiScreenEntry* clear = nullptr;
    const UiScreenEntry* finalClear = nullptr;
    for (int32_t i = 0; i < kUiScreenCount; ++i) {
        std::u16string name = UiScreenTable()[i].name;
        if (name == u"ui_missionclear") clear = &UiScreenTable()[i];
        if (name == u"ui_finalmissionclear") finalClear = &UiScreenTable()[i];
    }
    ASSERT_TRUE(clear && finalClear);
    EXPECT_EQ(std::u16string(clear->parameterFile), u"app:/Menu/MissionClear.tpo");
    EXPECT_EQ(std::u16string(finalClear->parameterFile), u"app:/Menu/MissionClear.tpo");
    // The two screens share a parameter file, so the class name is what tells them apart.
    EXPECT_STRNE(clear->className, finalClear->className);
}

TEST_F(UiScreenFactoriesTest, MapKeepsTheLaterFactoryOfAName) {
    ObjectFactoryMap map;
    auto first = Factory(u"ui_title");
    auto second = Factory(u"ui_title");
    EXPECT_TRUE(map.Register(first));
    // A name that is already taken counts as success: the new factory replaces the old one and the
    // count stays 1.
    EXPECT_TRUE(map.Register(second));
    EXPECT_EQ(map.Count(), 1u);
    EXPECT_EQ(map.Find(u"ui_title"), second.Get());
    // The map held the earlier factory; it gave it back.
    EXPECT_EQ(first.StrongCount(), 1);
    // Names are case-sensitive.
    EXPECT_EQ(map.Find(u"UI_TITLE"), nullptr);

    testsupport::TraceCapture trace;
    // A factory with a null name and an empty pointer are both refused, and the map is left as it
    // was.
    EXPECT_FALSE(map.Register(Factory(nullptr)));
    EXPECT_FALSE(map.Register(tpk::ut::SmartPtr<ObjectFactoryBase>()));
    EXPECT_EQ(map.Count(), 1u);
    EXPECT_TRUE(trace.Contains("ObjectFactoryMap::Register( factory without a name )"));
}

TEST_F(UiScreenFactoriesTest, ProvidedFactoriesRegisterInTableOrder) {
    testsupport::TraceCapture trace;
    // Provided in a different order from the table, so that the order seen below can come only
    // from the table.
    EXPECT_TRUE(ProvideUiScreenFactory(Factory(u"ui_hq")));
    EXPECT_TRUE(ProvideUiScreenFactory(Factory(u"ui online_createroom")));
    EXPECT_TRUE(ProvideUiScreenFactory(Factory(u"ui_test")));
    EXPECT_FALSE(ProvideUiScreenFactory(Factory(u"ui_online_createroom")));
    EXPECT_TRUE(trace.Contains("ProvideUiScreenFactory( not a screen name : ui_online_createroom)"));

    ObjectFactoryMap map;
    // Providing a factory asks for its name too, so those calls are cleared before registration is
    // observed.
    g_nameCalls.clear();
    // The result counts the factories registered. Screens that nobody provided a factory for are
    // skipped with a trace message.
    EXPECT_EQ(RegisterUiScreenFactories(map), 3);
    EXPECT_EQ(g_nameCalls, (std::vector<std::u16string>{u"ui_test", u"ui_hq", u"ui online_createroom"}));
    EXPECT_NE(map.Find(u"ui online_createroom"), nullptr);
    EXPECT_EQ(map.Find(u"ui_online_createroom"), nullptr);
    EXPECT_TRUE(trace.Contains("RegisterUiScreenFactories( no factory : ui_title)"));
}

TEST_F(UiScreenFactoriesTest, RegisteringTwiceLeavesTheLaterFactories) {
    ObjectFactoryMap map;
    ASSERT_TRUE(ProvideUiScreenFactory(Factory(u"ui_title")));
    EXPECT_EQ(RegisterUiScreenFactories(map), 1);
    auto later = Factory(u"ui_title");
    ASSERT_TRUE(ProvideUiScreenFactory(later));
    // Returns 1 again although the map gains no entry, since the replacement counts as a
    // registration.
    EXPECT_EQ(RegisterUiScreenFactories(map), 1);
    EXPECT_EQ(map.Count(), 1u);
    EXPECT_EQ(map.Find(u"ui_title"), later.Get());
}

}  // namespace
}  // namespace xgs::ui
