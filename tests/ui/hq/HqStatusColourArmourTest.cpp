// The headquarters' status list, the armour window, the colour screen and
// the custom colour editor over a package the data kit writes (no device:
// their models are absent), with a UI object that logs the colour previews
// the soldier views take: the status rows and their texts, the scroll
// bound; the armour steps, the repeat growth, cancel and no limit, a soldier
// whose armour adds nothing; the colour grid's jumps, decide, cancel, reset
// and the custom key; the editor's conversions, sliders and results.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../framework/dialogs/DialogRig.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "flow/gamedata/GameDataMgr.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/hq/HqColour.h"
#include "ui/hq/UiHQEquipment_AdjustDurability.h"
#include "ui/hq/UiHQEquipment_ChangeColor.h"
#include "ui/hq/UiHQEquipment_CreateCustomColor.h"
#include "ui/hq/UiHQ_GameStatus.h"

namespace hq_status_colour_test {

using datakit::TpoNode;

// ---- Status rows ----

AchievementTable::VariableMap Variables(std::initializer_list<std::pair<std::u16string, float>> floats,
                                        std::initializer_list<std::pair<std::u16string, int32_t>> ints) {
    // Kind 1 marks a float variable and kind 0 an integer one, and only the field that matches the
    // kind is filled. A name given in both lists would end up as an integer, because the integers
    // are written second.
    AchievementTable::VariableMap map;
    for (const auto& [name, value] : floats) {
        map[name].kind = 1;
        map[name].floatValue = value;
    }
    for (const auto& [name, value] : ints) {
        map[name].kind = 0;
        map[name].intValue = value;
    }
    return map;
}

// Looks a row up by name, so the tests don't depend on its position. An unknown name records a
// failure without stopping the test and falls back to row 0, which keeps the returned reference
// valid.
const hq::StatusRow& Row(const char16_t* name) {
    for (int32_t i = 0; i < hq::kStatusRowCount; ++i)
        if (std::u16string(hq::StatusRows()[i].name) == name) return hq::StatusRows()[i];
    ADD_FAILURE() << "no row";
    return hq::StatusRows()[0];
}

TEST(GameStatusRowsTest, KillCountsAtZeroAreHiddenAndTheRestListed) {
    // The table's last index checked below is 67, so 68 rows less the 24 hidden kill counts leave
    // 44. An empty map means that a missing variable counts as zero.
    EXPECT_EQ(hq::CountListedStatusRows({}), 44) << "no enemy killed: the 24 kill counts hidden";
    // A kill count of 3 brings its row into the list, while one stored as an explicit 0 stays
    // hidden just like a missing one: 44 + 1 = 45.
    EXPECT_EQ(hq::CountListedStatusRows(Variables({}, {{u"GiantAntKillCount", 3}, {u"NestKillCount", 0}})), 45);
    EXPECT_EQ(std::u16string(hq::StatusRows()[0].name), u"FrameCount");
    EXPECT_EQ(std::u16string(hq::StatusRows()[43].name), u"max_elevation");
    EXPECT_EQ(std::u16string(hq::StatusRows()[67].name), u"Monster501KillCount");
}

TEST(GameStatusRowsTest, ValuesAreTruncatedProductsOfIntegerOrFloatVariables) {
    // Ratios are shown as percentages, so the value is multiplied by 100 and then cut, not
    // rounded: 0.999 gives 99.9 and shows 99. An integer ratio of 1 gives 100, a plain 12.9 gives
    // 12, NaN gives 0, and so does RescueCount, which the map doesn't hold.
    const AchievementTable::VariableMap map = Variables({{u"NormalClearRatio", 0.5f}, {u"WeaponGetRatio", 0.999f},
                                                         {u"max_elevation", 12.9f}, {u"HealDamage", NAN}},
                                                        {{u"PlayCount", 7}, {u"EasyClearRatio", 1}});
    struct Case {
        const char16_t* name;
        int32_t value;
    };
    const Case kCases[] = {{u"NormalClearRatio", 50}, {u"WeaponGetRatio", 99}, {u"max_elevation", 12},
                           {u"PlayCount", 7},         {u"EasyClearRatio", 100}, {u"HealDamage", 0},
                           {u"RescueCount", 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(c.name));
        EXPECT_EQ(hq::StatusRowValue(map, Row(c.name)), c.value);
    }
    // The copy still holds 7 in its integer field, so the 0 expected here can only come from the
    // check on the kind.
    AchievementTable::VariableMap other = map;
    other[u"PlayCount"].kind = 2;
    EXPECT_EQ(hq::StatusRowValue(other, Row(u"PlayCount")), 0) << "a variable of another kind";
}

TEST(GameStatusRowsTest, EachKindFormatsItsText) {
    const hq::StatusUnits units{u"h", u"m", u"s", u" times"};
    struct Case {
        const char* name;
        uint8_t kind;
        int32_t value;
        std::u16string text;
    };
    // Play time counts 60 units a second, hence 3600 a minute and 216000 an hour. The cap is 999 *
    // 216000 + 59 * 3600 + 59 * 60 = 215999940, so that value already shows 999h59m59s and
    // anything larger keeps the same text. A negative time is held to zero, but a plain number
    // keeps its sign.
    const Case kCases[] = {
        {"play time", hq::kStatusPlayTime, 216000 * 2 + 3600 * 5 + 60 * 7, u"2h05m07s"},
        {"play time at the cap", hq::kStatusPlayTime, 215999941, u"999h59m59s"},
        {"play time past the cap", hq::kStatusPlayTime, 2147483647, u"999h59m59s"},
        {"play time just under the cap", hq::kStatusPlayTime, 215999940, u"999h59m59s"},
        {"a negative play time", hq::kStatusPlayTime, -5, u"0h00m00s"},
        {"count", hq::kStatusCount, 12, u"12 times"},
        {"percent", hq::kStatusPercent, 50, u"50%"},
        {"metres", hq::kStatusMetres, 310, u"310m"},
        {"number", hq::kStatusNumber, -3, u"-3"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hq::StatusValueText(c.kind, c.value, units), c.text);
    }
}

// ---- Armour steps ----

TEST(ArmourStepsTest, AStepReachesTheNextShownDurabilityWithinTheArmour) {
    struct Case {
        const char* name;
        float setting;
        int32_t direction;
        float base, perArmour, total;
        int32_t points;
    };
    // The shown durability is the whole part of base + setting * perArmour. With 0.25 a point,
    // setting 8 shows 102 and needs four points to reach 103, yet one point down gives 101.75 and
    // shows 101. From 7, which shows 101, four points down reach 100.75. From 1 with a total of 3,
    // no whole number is crossed, so the answer is the two points left to the end.
    const Case kCases[] = {
        {"every point shows", 10.0f, 1, 100.0f, 1.0f, 50.0f, 1},
        {"a quarter a point: four up", 8.0f, 1, 100.0f, 0.25f, 50.0f, 4},
        {"a quarter a point: one down across a whole", 8.0f, -1, 100.0f, 0.25f, 50.0f, 1},
        {"a quarter a point: four down", 7.0f, -1, 100.0f, 0.25f, 50.0f, 4},
        {"at the top", 50.0f, 1, 100.0f, 1.0f, 50.0f, 0},
        {"at the bottom", 0.0f, -1, 100.0f, 1.0f, 50.0f, 0},
        {"no change before the end: the end", 1.0f, 1, 100.0f, 0.25f, 3.0f, 2},
        {"per-armour 0: nothing", 5.0f, 1, 100.0f, 0.0f, 50.0f, 0},
        {"per-armour below 0: nothing", 5.0f, -1, 100.0f, -1.0f, 50.0f, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hq::PointsToNextDurability(c.setting, c.direction, c.base, c.perArmour, c.total), c.points);
    }
    // The setting moves by the larger of the requested step and the points to the next shown
    // durability, and is then held between 0 and the total. Here the step of 1 loses to the four
    // points needed, so 8 becomes 12.
    EXPECT_FLOAT_EQ(hq::StepArmourSetting(8.0f, 1, 1.0f, 100.0f, 0.25f, 50.0f), 12.0f) << "never below the points";
    EXPECT_FLOAT_EQ(hq::StepArmourSetting(8.0f, 1, 6.5f, 100.0f, 0.25f, 50.0f), 14.5f) << "the larger step";
    EXPECT_FLOAT_EQ(hq::StepArmourSetting(48.0f, 1, 6.5f, 100.0f, 0.25f, 50.0f), 50.0f) << "held to the armour";
    EXPECT_FLOAT_EQ(hq::StepArmourSetting(2.0f, -1, 6.5f, 100.0f, 0.25f, 50.0f), 0.0f) << "held to 0";
}

TEST(ArmourStepsTest, AHeldArrowGrowsAlongACubeToTheMaximumAfterElevenSeconds) {
    struct Case {
        float seconds;
        float step;
    };
    // The growth starts after one second and runs for ten: with t = (seconds - 1) / 10, the step
    // is 2 + 38 * t * t * t. At 6 seconds t is 0.5 and its cube 0.125, which gives 6.75; from 11
    // seconds on the step stays at the maximum of 40.
    const Case kCases[] = {{0.0f, 2.0f}, {0.99f, 2.0f}, {1.0f, 2.0f}, {6.0f, 2.0f + 38.0f * 0.125f},
                           {11.0f, 40.0f}, {30.0f, 40.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_FLOAT_EQ(hq::ArmourRepeatStep(c.seconds, 2.0f, 40.0f), c.step);
    }
}

// ---- HSV ----

TEST(CustomColourHsvTest, GreyHasNoHueAndTheSixPrimariesRoundTrip) {
    // A grey has equal channels and so no defined hue; the conversion must settle on 0 instead of
    // dividing by the zero spread between the channels. Saturation and value are whole
    // percentages, so 0.5 becomes 50.
    const hq::Hsv grey = hq::RgbToHsv(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(grey.hue, 0);
    EXPECT_EQ(grey.saturation, 0);
    EXPECT_EQ(grey.value, 50);
    struct Case {
        float rgb[3];
        int32_t hue;
    };
    const Case kCases[] = {{{1, 0, 0}, 0},   {{1, 1, 0}, 60},  {{0, 1, 0}, 120},
                           {{0, 1, 1}, 180}, {{0, 0, 1}, 240}, {{1, 0, 1}, 300}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.hue);
        const hq::Hsv hsv = hq::RgbToHsv(c.rgb[0], c.rgb[1], c.rgb[2]);
        EXPECT_EQ(hsv.hue, c.hue);
        EXPECT_EQ(hsv.saturation, 100);
        EXPECT_EQ(hsv.value, 100);
        // The conversion writes four floats, the last being an alpha of 1, so a buffer of three
        // would be overrun.
        float back[4];
        hq::ConvertHsvToRgb(static_cast<float>(hsv.hue), 1.0f, 1.0f, back);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(back[i], c.rgb[i]) << i;
        EXPECT_FLOAT_EQ(back[3], 1.0f);
    }
    // The two ends of the hue circle are the same red, so a hue of 360 must not fall outside the
    // six sectors.
    float at0[4], at360[4];
    hq::ConvertHsvToRgb(0.0f, 0.7f, 0.9f, at0);
    hq::ConvertHsvToRgb(360.0f, 0.7f, 0.9f, at360);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(at0[i], at360[i]) << i;
    float clamped[4];
    // All three inputs are out of range. A value held to 0 gives black whatever the hue and
    // saturation are, which is why the sum of the channels is enough to compare.
    hq::ConvertHsvToRgb(-30.0f, 2.0f, -1.0f, clamped);
    EXPECT_FLOAT_EQ(clamped[0] + clamped[1] + clamped[2], 0.0f) << "value held to 0";
}

// ---- Screens ----

// The colour previews as the soldier views would receive them.
class PreviewLog : public xgs::ui::Object {
public:
    explicit PreviewLog(InitParamBase& param) : Object(param) {}
    void Update(const UpdateParam&) override {}
    void Draw(xgl::gs::Context&) override {}
    // The preview is copied because the message belongs to its sender and may be gone once the
    // call returns. The log keeps the order of arrival, and the tests rely on that to tell the
    // primary from the secondary.
    bool OnMessage(uint32_t type, void* message) override {
        if (type == hq::kMessageColourPreview) previews.push_back(*static_cast<const hq::ColourPreview*>(message));
        return true;
    }
    std::vector<hq::ColourPreview> previews;
};

// Packs the numbers into one array node, the form in which the package built below stores armour
// entries and colours.
TpoNode Floats(std::initializer_list<float> values) {
    std::vector<TpoNode> nodes;
    for (float v : values) nodes.push_back(TpoNode::Float(v));
    return TpoNode::Array(nodes);
}

// Shared setup for the screen tests. Each test builds its own game data with MakeData, opens a
// screen in the rig's UI system, drives it with Press, Hold or PressKey, and then checks the
// loadout, the live objects or the logged previews.
class HqStatusColourTest : public dialogrig::DialogTest {
protected:
    void SetUp() override {
        dialogrig::DialogTest::SetUp();
        // The converter has to exist before any data is loaded: it turns the app:/ paths in the
        // package into paths inside the temporary directory. Without the mount, neither the
        // package nor the files it names would be found.
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        // The system owns the log and the fixture keeps just a weak handle, so the log shares the
        // lifetime of the system's other objects.
        m_log = system->Create<PreviewLog>();
        input.playerSets[0] = 0;  // the first player's keys are set 0's
    }
    // The screens go first because they work on the game data, and the path converter goes after
    // the data manager that loads through it. The system is checked for null, since setup may have
    // failed before creating it.
    void TearDown() override {
        if (system) system->Clear();
        GameDataMgr::DestroyInstance();
        tpk::fs::IoPathConverter::DestroyInstance();
        dialogrig::DialogTest::TearDown();
    }

    // A package of one soldier entry of class 0 whose armour entry is
    // {base, per-armour}, with the default colour file when asked.
    GameDataMgr* MakeData(float base, float perArmour, bool colourFile = false) {
        // The soldier's last field lists its default colour files. The name app:/none.tpo refers
        // to a file this fixture doesn't write, which gives the case of a soldier without
        // defaults.
        const TpoNode soldier = TpoNode::Array(
            {TpoNode::Int(0), TpoNode::String(u"Vuduvi"), TpoNode::String(u"app:/soldier.tpo"), Floats({base, perArmour}),
             TpoNode::Array({}), TpoNode::Array({TpoNode::String(colourFile ? u"app:/colours.tpo" : u"app:/none.tpo")})});
        datakit::TpoWriter package;
        package.Add(u"PackageName", TpoNode::String(u"T"));
        package.Add(u"SoldierInit", TpoNode::Array({soldier}));
        package.Add(u"WeaponTable", TpoNode::String(u"app:/weapons.tpo"));
        // The package names a weapon table, so an empty one is written for it. Files are written
        // under upper-case names while the package spells them in lower case; apart from case, the
        // two spellings must agree.
        datakit::TpoWriter weapons;
        weapons.Add(u"table", TpoNode::Array({}));
        EXPECT_TRUE(m_dir.Write("WEAPONS.TPO", weapons.Write(datakit::Endian::Little)));
        // Five difficulty entries complete the single mode of the package. Their ones and zeros
        // are filler: none of the expectations in these tests refers to them.
        std::vector<TpoNode> difficulties;
        for (int d = 0; d < 5; ++d)
            difficulties.push_back(TpoNode::Array({Floats({1, 1}), Floats({1}), TpoNode::Int(0), Floats({1}),
                                                   TpoNode::Int(0), TpoNode::Int(0), Floats({1}), Floats({0})}));
        package.Add(u"ModeList", TpoNode::Array({TpoNode::Array(
                                     {TpoNode::Int(0), TpoNode::Int(0), TpoNode::Int(0), TpoNode::String(u""),
                                      TpoNode::String(u"SEQ.DAT"), TpoNode::Array({TpoNode::String(u""), TpoNode::String(u"")}),
                                      TpoNode::Array(difficulties), TpoNode::Int(0), TpoNode::Int(0), TpoNode::Int(0)})}));
        EXPECT_TRUE(m_dir.Write("BASE.TPO", package.Write(datakit::Endian::Little)));
        // Default primary k is a red of 0.1 * k and default secondary k a blue of 0.05 * k.
        // FillPalette uses other reds and puts green in the secondaries, so a test can tell
        // reloaded defaults from a palette that was kept.
        if (colourFile) {
            std::vector<TpoNode> colours;
            for (int k = 0; k < 12; ++k)
                colours.push_back(TpoNode::Array({Floats({0.1f * static_cast<float>(k), 0.0f, 0.0f, 1.0f}),
                                                  Floats({0.0f, 0.0f, 0.05f * static_cast<float>(k), 1.0f})}));
            datakit::TpoWriter file;
            file.Add(u"CustomColor", TpoNode::Array(colours));
            EXPECT_TRUE(m_dir.Write("COLOURS.TPO", file.Write(datakit::Endian::Little)));
        }
        // The result is null when loading fails, so callers assert on it before going on.
        // Selecting soldier 0 makes the only entry of the package the current one.
        GameDataMgr* data = GameDataMgr::CreateInstance(u"app:/base.tpo");
        if (data) data->EquipmentRecord().loadouts[0].selectedSoldier = 0;
        return data;
    }
    // The reference points into the data manager's record: it needs a successful MakeData first
    // and must not be kept past DestroyInstance.
    LoadoutSet& Loadout() { return GameDataMgr::GetInstance()->EquipmentRecord().loadouts[0]; }
    // Player 0's palette: primary k = (k/12, 0, 0), secondary k = (0, k/12, 0).
    void FillPalette(int32_t primary, int32_t secondary) {
        // Twelve entries a row, in steps of 1/12, make every colour of a row different, so a
        // preview of the wrong entry can't pass for the right one.
        for (int32_t k = 0; k < 12; ++k) {
            const float f = static_cast<float>(k) / 12.0f;
            const float a[4] = {f, 0.0f, 0.0f, 1.0f}, b[4] = {0.0f, f, 0.0f, 1.0f};
            std::copy(a, a + 4, Loadout().colours[0][0].colours[k]);
            std::copy(b, b + 4, Loadout().colours[0][1].colours[k]);
        }
        Loadout().colours[0][0].selected = primary;
        Loadout().colours[0][1].selected = secondary;
    }

    // Returns the first object of the type that isn't closed, or null. A window that has closed
    // counts as gone even while the system still lists it. The plain pointer doesn't keep the
    // window alive, so look it up again after anything that may close it.
    template <typename T>
    T* Live() const {
        for (const xgs::ui::ObjectHandle& object : system->LiveObjects())
            if (auto* typed = dynamic_cast<T*>(object.Get()); typed && !typed->IsClosed()) return typed;
        return nullptr;
    }
    // The returned reference outlives the temporary lock, so it is good only while the system
    // keeps the log. Don't use it after system->Clear().
    std::vector<hq::ColourPreview>& Previews() { return xgs::ui::LockAs<PreviewLog>(m_log).object->previews; }
    // The idle frames after the press give windows time to open, close or settle. Passing 0 stops
    // right after the press, for checks on the first update or for a hold that must follow without
    // a gap.
    void Press(uint32_t bits, int after = 8) {
        Frame(bits);
        Frames(after);
    }
    // One frame of `seconds` with a repeat pulse of the bits.
    void Hold(uint32_t repeat, float seconds) {
        // The merged set and the player's own set get the same words, so it doesn't matter which
        // of them a screen reads. The pressed word is cleared so that the update counts as a
        // repeat, not a new press. The words stay set afterwards, which is why callers end a hold
        // with Hold(0, ...).
        for (xgs::UiInput::DeviceSet* set : {&input.mergedSet, &input.sets[0]}) {
            set->words[xgs::UiInput::kPressed] = 0;
            set->words[xgs::UiInput::kRepeat] = repeat;
        }
        system->Update(&input, seconds);
    }
    void PressKey(const char16_t* name) {
        const int32_t index = xgs::UiInput::BindingIndex(name);
        // An unknown name gives a negative index, which must not reach the arrays below. The
        // assertion leaves only this helper, so the calling test goes on after the failure.
        ASSERT_GE(index, 0);
        input.sets[0].bindings[index].pressed = 1;
        input.mergedSet.bindings[index].pressed = 1;
        Frame();
        input.sets[0].bindings[index].pressed = 0;
        input.mergedSet.bindings[index].pressed = 0;
        Frames(8);
    }
    // Exact comparison is intended: the previews are expected to carry the stored floats
    // unchanged, without rounding on the way.
    static bool Same(const hq::ColourPreview& p, int32_t player, int32_t index, const float (&rgba)[4]) {
        return p.player == player && p.index == index && p.rgba[0] == rgba[0] && p.rgba[1] == rgba[1] &&
               p.rgba[2] == rgba[2] && p.rgba[3] == rgba[3];
    }

    testsupport::TempDir m_dir;
    xgs::ui::ObjectWeak m_log;
};

TEST_F(HqStatusColourTest, StatusScrollsOverTheListedRowsOnlyWithTheAchievementFile) {
    {
        // First the case without the achievement file, in a block of its own so that the window is
        // closed before the file is written and a second one is opened.
        system->Create<UiHQ_GameStatus>();
        Frames(8);
        UiHQ_GameStatus* status = Live<UiHQ_GameStatus>();
        ASSERT_NE(status, nullptr);
        EXPECT_FALSE(status->HasAchievementFile());
        Press(xgs::kUiDown);
        EXPECT_FLOAT_EQ(status->GetScrollTarget(), 0.0f) << "no scroll range without the file";
        Press(xgs::kUiCancel);
        EXPECT_EQ(Live<UiHQ_GameStatus>(), nullptr);
    }
    datakit::TpoWriter achievements;
    // The file exists but holds no variables, so the window gets a list in which the kill counts
    // are all zero and hidden.
    achievements.Add(u"Variable", TpoNode::Array({}));
    ASSERT_TRUE(m_dir.Write("ETC/ACHIEVEMENT.TPO", achievements.Write(datakit::Endian::Little)));
    system->Create<UiHQ_GameStatus>();
    Frames(8);
    UiHQ_GameStatus* status = Live<UiHQ_GameStatus>();
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(status->HasAchievementFile());
    EXPECT_EQ(status->GetListedRows(), 44);
    // Each row is 32 high, so 44 rows make 1408.
    EXPECT_FLOAT_EQ(status->GetScrollLimit(), 1408.0f);
    Press(xgs::kUiUp);
    EXPECT_FLOAT_EQ(status->GetScrollTarget(), 0.0f) << "never above the first row";
    // With no idle frames exactly one update has run: the target is one row down at 32, and the
    // scroll has covered half of the distance, 16.
    Press(xgs::kUiDown, 0);
    EXPECT_FLOAT_EQ(status->GetScrollTarget(), 32.0f);
    EXPECT_FLOAT_EQ(status->GetScroll(), 16.0f) << "half the way each update";
    // Forty more rows would ask for 32 + 40 * 32 = 1312, well past the end. The target stops at
    // 858, where the last row meets the bottom of the 550 high view.
    for (int i = 0; i < 40; ++i) Frame(0, xgs::kUiDown);
    EXPECT_FLOAT_EQ(status->GetScrollTarget(), 1408.0f - 550.0f) << "never past the last row";
    Press(xgs::kUiDecide);
    EXPECT_EQ(Live<UiHQ_GameStatus>(), nullptr) << "decide closes as cancel does";
}

// Callers run some frames and then find the window with Live; the return value is not the way to
// reach it.
UiHQEquipment_AdjustDurability* OpenArmour(xgs::ui::System& system) {
    UiHQEquipment_AdjustDurability::InitParam param;
    param.player = 0;
    system.Create<UiHQEquipment_AdjustDurability>(param);
    return nullptr;
}

TEST_F(HqStatusColourTest, ArmourWindowTable) {
    struct Case {
        const char* name;
        float perArmour;
        int32_t items;
        int32_t stored;
        // What is done: 0 edit, then one press of `key` (with no armour, then
        // `key` held past eleven seconds too); 1 edit, hold right past eleven
        // seconds; 2 edit, left, cancel; 3 no limit; 4 edit (refused), `key`.
        int32_t script;
        uint32_t key;       // the side pressed by scripts 0 and 4
        int32_t mode;       // after the script
        int32_t setting;    // stored after the script
        uint8_t flag;       // the limit flag after the script
        float edited;       // the edited setting after the script
        bool open;
    };
    // An arrow moves by the larger of 0.8 / perArmour and the points to the next shown durability.
    // At 0.25 a point the first is 3.2: going right from 40 needs 4 points and gives 44, while
    // going left needs just 1, so 3.2 wins and gives 36.8. In the held case the first press gives
    // 1 and two pulses of 40, which is 4 % of 1000, bring it to 81.
    const Case kCases[] = {
        {"0 armour: left changes nothing", 1.0f, 0, 0, 0, xgs::kUiLeft, 1, 0, 1, 0.0f, true},
        {"0 armour: right changes nothing", 1.0f, 0, 0, 0, xgs::kUiRight, 1, 0, 1, 0.0f, true},
        {"a quarter a point: right moves up to the next shown durability", 0.25f, 100, 40, 0, xgs::kUiRight, 1, 40,
         1, 44.0f, true},
        {"a quarter a point: left steps 0.8 / 0.25 down, past the next shown durability", 0.25f, 100, 40, 0,
         xgs::kUiLeft, 1, 40, 1, 36.8f, true},
        {"held past 11 s: 4 % of the armour a pulse", 2.0f, 1000, 0, 1, xgs::kUiRight, 1, 0, 1, 81.0f, true},
        {"cancel in the editor: the old value, the flag stays", 1.0f, 100, 30, 2, xgs::kUiLeft, 0, 30, 1, 30.0f,
         true},
        {"no limit: all the armour, flag 0", 1.0f, 100, 30, 3, 0, 0, 100, 0, 30.0f, false},
        {"per-armour 0: right, no editing", 0.0f, 100, 30, 4, xgs::kUiRight, 0, 30, 0, 30.0f, true},
        {"per-armour 0: left, no editing", 0.0f, 100, 30, 4, xgs::kUiLeft, 0, 30, 0, 30.0f, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Every case loads its own data, because the armour per point is part of the package and
        // the scripts change the stored record.
        ASSERT_NE(MakeData(200.0f, c.perArmour), nullptr);
        GameDataMgr::GetInstance()->EquipmentRecord().armourItems[0] = c.items;
        Loadout().durability[0] = c.stored;
        OpenArmour(*system);
        Frames(8);
        UiHQEquipment_AdjustDurability* armour = Live<UiHQEquipment_AdjustDurability>();
        ASSERT_NE(armour, nullptr);
        EXPECT_EQ(armour->CanEdit(), c.perArmour > 0.0f);
        // The window opens on the entry that lifts the limit, so script 3 decides straight away;
        // the other scripts move down to the editing entry first.
        if (c.script == 3) {
            Press(xgs::kUiDecide);
        } else {
            Press(xgs::kUiDown);
            Press(xgs::kUiDecide);
        }
        if (c.script == 0 || c.script == 4) Press(c.key);
        if (c.script == 0 && c.items == 0) {
            EXPECT_FALSE(armour->ShowsLowerArrow());
            EXPECT_FALSE(armour->ShowsHigherArrow());
            // No idle frame may come between the press and the hold, so that the eleven seconds
            // count as one hold. With no armour, the upper and lower bounds are both 0 and even
            // the grown step has nowhere to go.
            Press(c.key, 0);
            Hold(c.key, 11.5f);
            EXPECT_FLOAT_EQ(armour->GetEditedSetting(), 0.0f) << "held past eleven seconds";
            Hold(0, 1.0f / 60.0f);
        }
        if (c.script == 1) {
            Press(xgs::kUiRight, 0);
            EXPECT_FLOAT_EQ(armour->GetEditedSetting(), 1.0f) << "a fresh press: 0.8 / 2 points, at least one";
            // This update takes the hold past eleven seconds, so the step is already at its
            // maximum of 40 and the setting goes from 1 to 41; the next pulse makes it 81.
            Hold(xgs::kUiRight, 11.5f);
            EXPECT_FLOAT_EQ(armour->GetStep(), 40.0f);
            Hold(xgs::kUiRight, 1.0f / 60.0f);
            Hold(0, 1.0f / 60.0f);
        }
        if (c.script == 2) {
            Press(xgs::kUiLeft);
            EXPECT_FLOAT_EQ(armour->GetEditedSetting(), 29.0f);
            Press(xgs::kUiCancel);
        }
        // The window is looked up again because deciding on no limit closes it, and the earlier
        // pointer must not be used then.
        UiHQEquipment_AdjustDurability* still = Live<UiHQEquipment_AdjustDurability>();
        EXPECT_EQ(still != nullptr, c.open);
        if (still) {
            EXPECT_EQ(still->GetMode(), c.mode);
            EXPECT_FLOAT_EQ(still->GetEditedSetting(), c.edited);
        }
        EXPECT_EQ(Loadout().durability[0], c.setting);
        // A flag of 1 means that the stored setting limits the armour; 0 means that all of it is
        // worn. Entering the editor sets it to 1 and cancelling doesn't take that back, while a
        // refused edit leaves it at 0.
        EXPECT_EQ(GameDataMgr::GetInstance()->Progress().armourRaises[0][0], c.flag);
        // The window goes before the data it works on, as in TearDown.
        system->Clear();
        GameDataMgr::DestroyInstance();
    }
}

TEST_F(HqStatusColourTest, DecidingAnEditedSettingStoresItAndTheSoldierPlaysWithIt) {
    ASSERT_NE(MakeData(200.0f, 1.0f), nullptr);
    GameDataMgr* data = GameDataMgr::GetInstance();
    data->EquipmentRecord().armourItems[0] = 50;
    Loadout().durability[0] = 50;
    // The stored setting equals the armour owned, so this holds whichever way the limit flag
    // stands; the later checks are the ones that tell the two apart.
    EXPECT_FLOAT_EQ(data->GetLocalEquipment(0)->armour[0], 50.0f);
    OpenArmour(*system);
    Frames(8);
    Press(xgs::kUiDown);
    Press(xgs::kUiDecide);
    // At one durability a point each press takes one point, so five presses bring 50 down to 45.
    for (int i = 0; i < 5; ++i) Press(xgs::kUiLeft);
    Press(xgs::kUiDecide);
    EXPECT_EQ(Live<UiHQEquipment_AdjustDurability>(), nullptr);
    EXPECT_EQ(Loadout().durability[0], 45);
    EXPECT_EQ(data->Progress().armourRaises[0][0], 1);
    EXPECT_FLOAT_EQ(data->GetLocalEquipment(0)->armour[0], 45.0f) << "the soldier starts with the setting";
    // The stored 45 is left as it is; clearing the flag alone is enough to make the soldier wear
    // all 50 again.
    data->Progress().armourRaises[0][0] = 0;
    EXPECT_FLOAT_EQ(data->GetLocalEquipment(0)->armour[0], 50.0f) << "no limit: all the armour";
}

UiHQEquipment_ChangeColor* OpenColours(xgs::ui::System& system) {
    UiHQEquipment_ChangeColor::InitParam param;
    param.player = 0;
    system.Create<UiHQEquipment_ChangeColor>(param);
    return nullptr;
}

TEST_F(HqStatusColourTest, VerticalMovesLandOnTheChosenChipOfTheRowEntered) {
    ASSERT_NE(MakeData(200.0f, 1.0f), nullptr);
    FillPalette(4, 9);
    OpenColours(*system);
    Frames(8);
    UiHQEquipment_ChangeColor* colours = Live<UiHQEquipment_ChangeColor>();
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(colours->GetPreviewed(), 4) << "opens on the chosen primary";
    struct Case {
        const char* name;
        uint32_t move;
        int32_t previewed;
    };
    // Previewed numbers run from 0 to 11 for the primaries and from 12 to 23 for the secondaries,
    // with -1 for a reset button, so chosen secondary 9 appears as 21. Moving down from primary 5
    // gives 21 and not 17, because the column isn't carried over. The last move returns to 4,
    // since 5 was highlighted but never decided.
    const Case kCases[] = {
        {"right along the primaries", xgs::kUiRight, 5},
        {"down from any primary: the chosen secondary", xgs::kUiDown, 21},
        {"down from a secondary: the reset of that column", xgs::kUiDown, -1},
        {"up from the reset: the chosen secondary", xgs::kUiUp, 21},
        {"left along the secondaries", xgs::kUiLeft, 20},
        {"up: the chosen primary", xgs::kUiUp, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Press(c.move);
        EXPECT_EQ(colours->GetPreviewed(), c.previewed);
        auto reset = xgs::ui::LockAs<UiHQEquipment_InitializeColorPallet>(colours->GetResetButton());
        ASSERT_TRUE(reset);
        EXPECT_EQ(reset->IsHighlighted(), c.previewed == -1);
    }
}

TEST_F(HqStatusColourTest, DecidesStoreAtOnceAndCancelSendsTheStoredPairBack) {
    ASSERT_NE(MakeData(200.0f, 1.0f), nullptr);
    FillPalette(4, 9);
    OpenColours(*system);
    Frames(8);
    UiHQEquipment_ChangeColor* colours = Live<UiHQEquipment_ChangeColor>();
    ASSERT_NE(colours, nullptr);
    // Drops what was sent while the screen opened, so that three idle frames account for exactly
    // two previews each.
    Previews().clear();
    Frames(3);
    EXPECT_EQ(Previews().size(), 6u) << "both colours every update, also when nothing moved";
    Press(xgs::kUiRight);
    Previews().clear();
    Frame();
    ASSERT_EQ(Previews().size(), 2u);
    EXPECT_TRUE(Same(Previews()[0], 0, 0, Loadout().colours[0][0].colours[5])) << "the highlighted primary";
    EXPECT_TRUE(Same(Previews()[1], 0, 1, Loadout().colours[0][1].colours[9])) << "with the chosen secondary";
    Press(xgs::kUiDecide);
    EXPECT_EQ(Loadout().colours[0][0].selected, 5);
    // Entering the row lands on chosen secondary 9, so one step right and a decide store 10. The
    // screen stays open after each decide.
    Press(xgs::kUiDown);
    Press(xgs::kUiRight);
    Press(xgs::kUiDecide);
    EXPECT_EQ(Loadout().colours[0][1].selected, 10);
    // Two steps left highlight secondary 8 without deciding it, so the pair sent at the end
    // differs from what was highlighted last.
    Press(xgs::kUiLeft);
    Press(xgs::kUiLeft);
    Previews().clear();
    Press(xgs::kUiCancel);
    EXPECT_EQ(Live<UiHQEquipment_ChangeColor>(), nullptr);
    // The size is unsigned, so fewer than two previews would make n - 2 wrap round to a huge
    // index.
    ASSERT_GE(Previews().size(), 2u);
    // Only the last two entries matter: they are what the soldier views are left with once the
    // screen has closed.
    const size_t n = Previews().size();
    EXPECT_TRUE(Same(Previews()[n - 2], 0, 0, Loadout().colours[0][0].colours[5])) << "the decided primary";
    EXPECT_TRUE(Same(Previews()[n - 1], 0, 1, Loadout().colours[0][1].colours[10])) << "the decided secondary";
    EXPECT_EQ(Loadout().colours[0][1].selected, 10) << "moving after a decide stores nothing";
}

TEST_F(HqStatusColourTest, ResetAsksThenReloadsTheDefaultsOrKeepsThePaletteWithoutThem) {
    for (const bool file : {true, false}) {
        SCOPED_TRACE(file ? "default file" : "no default file");
        ASSERT_NE(MakeData(200.0f, 1.0f, file), nullptr);
        FillPalette(4, 9);
        OpenColours(*system);
        Frames(8);
        ASSERT_NE(Live<UiHQEquipment_ChangeColor>(), nullptr);
        Press(xgs::kUiDown);
        Press(xgs::kUiDown);
        ASSERT_EQ(Live<UiHQEquipment_ChangeColor>()->GetPreviewed(), -1);
        // The trace is emptied first so that the missing sound can be put down to the key press
        // and not to the moves before it.
        ClearTrace();
        PressKey(u"KeyY");
        EXPECT_EQ(Live<UiHQEquipment_CreateCustomColor>(), nullptr) << "the custom key on the reset does nothing";
        EXPECT_FALSE(Traced("PlayMenuSe(決定)")) << "not even a sound";
        Press(xgs::kUiDecide);
        UiCommonDialog_Message* question = Live<UiCommonDialog_Message>();
        ASSERT_NE(question, nullptr);
        question->AnswerNo();
        Frames(12);
        EXPECT_EQ(Loadout().colours[0][0].selected, 4) << "no keeps everything";
        // The first question is closed by now, so a second one is opened and its pointer fetched
        // anew.
        Press(xgs::kUiDecide);
        question = Live<UiCommonDialog_Message>();
        ASSERT_NE(question, nullptr);
        question->AnswerYes();
        Frames(12);
        // A yes puts both choices back to entry 0, with or without a default file; only the
        // colours depend on the file.
        EXPECT_EQ(Loadout().colours[0][0].selected, 0);
        EXPECT_EQ(Loadout().colours[0][1].selected, 0);
        // Primary 3 has a red of 0.3 in the file and 0.25 in the filled palette. Secondary 2 has a
        // blue of 0.05 * 2 = 0.1 in the file, but none in the palette.
        EXPECT_FLOAT_EQ(Loadout().colours[0][0].colours[3][0], file ? 0.3f : 3.0f / 12.0f);
        EXPECT_FLOAT_EQ(Loadout().colours[0][1].colours[2][2], file ? 0.1f : 0.0f);
        system->Clear();
        GameDataMgr::DestroyInstance();
    }
}

TEST_F(HqStatusColourTest, TheEditorOpensOnTheCellMovesItsSlidersAndStoresOrRestores) {
    ASSERT_NE(MakeData(200.0f, 1.0f), nullptr);
    FillPalette(4, 9);
    // The alpha of 0.25 differs from the 1 that the editor produces, so the final comparison also
    // shows that alpha is stored.
    const float grey[4] = {0.5f, 0.5f, 0.5f, 0.25f};
    std::copy(grey, grey + 4, Loadout().colours[0][1].colours[2]);
    OpenColours(*system);
    Frames(8);
    Press(xgs::kUiDown);  // secondary 9
    // Seven steps left from 21 reach 14, which is secondary 12 + 2, the grey entry set above.
    for (int i = 0; i < 7; ++i) Press(xgs::kUiLeft);
    ASSERT_EQ(Live<UiHQEquipment_ChangeColor>()->GetPreviewed(), 14);
    // The custom key is tried under both of its binding names in this file, here as Y and
    // elsewhere as KeyY.
    PressKey(u"Y");
    UiHQEquipment_CreateCustomColor* editor = Live<UiHQEquipment_CreateCustomColor>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetRow(), 1);
    EXPECT_EQ(editor->GetColumn(), 2);
    EXPECT_EQ(editor->GetHue(), 0) << "grey";
    EXPECT_EQ(editor->GetSaturation(), 0);
    EXPECT_EQ(editor->GetValue(), 50);

    Press(xgs::kUiDown);
    Press(xgs::kUiDown);  // the value slider
    // Each pulse moves the slider by one, so 50 pulses reach 100 and the ten extra ones must not
    // push it further.
    for (int i = 0; i < 60; ++i) Frame(0, xgs::kUiRight);
    EXPECT_EQ(editor->GetValue(), 100);
    ClearTrace();
    Frame(0, xgs::kUiRight);
    EXPECT_EQ(editor->GetValue(), 100);
    EXPECT_FALSE(Traced("PlayMenuSe")) << "no sound at the top";
    Press(xgs::kUiUp);  // saturation
    for (int i = 0; i < 100; ++i) Frame(0, xgs::kUiRight);
    EXPECT_EQ(editor->GetSaturation(), 100);
    Press(xgs::kUiUp);  // hue
    // 120 pulses of one degree turn the hue from 0 to pure green, now that saturation and value
    // are both at 100.
    for (int i = 0; i < 120; ++i) Frame(0, xgs::kUiRight);
    EXPECT_EQ(editor->GetHue(), 120);
    Previews().clear();
    Frame();
    ASSERT_FALSE(Previews().empty());
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    EXPECT_TRUE(Same(Previews().back(), 0, 1, green)) << "the edited colour previewed";
    // The entry still holds the grey's 0.5 in its green channel, where the edited colour has 1.
    EXPECT_FLOAT_EQ(Loadout().colours[0][1].colours[2][1], 0.5f) << "nothing stored before a decide";

    // Deciding writes the colour into entry 2 and also makes that entry the chosen one in place of
    // 9, which had only been left by moving.
    Press(xgs::kUiDecide);
    EXPECT_EQ(Live<UiHQEquipment_CreateCustomColor>(), nullptr);
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(Loadout().colours[0][1].colours[2][c], green[c]) << c;
    EXPECT_EQ(Loadout().colours[0][1].selected, 2) << "the edited entry is chosen";

    // Cancel: the entry's stored colour goes back, not the row's chosen one.
    ASSERT_NE(Live<UiHQEquipment_ChangeColor>(), nullptr);
    Press(xgs::kUiRight);  // secondary 3
    PressKey(u"KeyY");
    editor = Live<UiHQEquipment_CreateCustomColor>();
    ASSERT_NE(editor, nullptr);
    // Ten pulses take the edited colour away from the stored one, so the preview sent on cancel
    // can't match by chance.
    for (int i = 0; i < 10; ++i) Frame(0, xgs::kUiRight);
    Previews().clear();
    // The first preview after the cancel is the one checked, because the colour screen is still
    // open underneath and goes on sending its own. Entry 3 is expected here although entry 2 is
    // the chosen one.
    Press(xgs::kUiCancel, 0);
    ASSERT_FALSE(Previews().empty());
    EXPECT_TRUE(Same(Previews().front(), 0, 1, Loadout().colours[0][1].colours[3]));
    EXPECT_EQ(Loadout().colours[0][1].selected, 2);
}

}  // namespace hq_status_colour_test
