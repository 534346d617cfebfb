// The game data manager over packages and tables written by the data kit:
// modes, the difficulty curves and scaling, table lookups, resets, save file
// names, the pause bits, the add-on search and the game-data link; then the
// sample data's base package as the program reads it.
#include "flow/gamedata/GameDataMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "flow/save/GenericJobQueue.h"
#include "framework/scene/System.h"
#include "tests/flow/gamedata/SampleGameData.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

using datakit::TpoNode;

// Ints when asked for, where the value is one; floats otherwise (a package
// may hold a float where an int belongs).
TpoNode Numbers(const std::vector<float>& values, bool asInt) {
    // A list may mix both kinds: each value is judged alone, so one fraction does not turn its
    // neighbours into floats.
    std::vector<TpoNode> nodes;
    for (float v : values) {
        // The 2e9 bound keeps the cast inside the range of int32_t, where a larger float would be
        // undefined. 3e9 therefore stays a float even when ints are asked for, and so does NaN,
        // because its comparison with the bound is false.
        const bool isInt = asInt && std::fabs(v) < 2e9f && v == std::trunc(v);
        nodes.push_back(isInt ? TpoNode::Int(static_cast<int32_t>(v)) : TpoNode::Float(v));
    }
    return TpoNode::Array(nodes);
}

// Missions, texts and weapons all take this form: one value named "table" whose array holds the
// rows, so a row's place in the argument is the index the lookups return.
std::vector<uint8_t> Table(std::vector<TpoNode> rows) {
    datakit::TpoWriter writer;
    writer.Add(u"table", TpoNode::Array(std::move(rows)));
    return writer.Write(datakit::Endian::Little);
}

// What a test package holds: its difficulty entries' curves and factors,
// missions, weapons and names.
struct PackageSpec {
    // The defaults give two valid save file names; the progress file takes its name from
    // packageName, so "S" leads to "S_M00.MST".
    std::u16string packageName = u"S";
    std::u16string equipmentName = u"SEQ.DAT";
    std::vector<float> percentCurve = {1.0f, 2.0f};
    std::vector<float> intCurve = {10.0f, 20.0f};
    // The two ends of the scaling factor: with 2 and 4, a mission halfway through the list scales
    // by 3.
    float low = 2.0f;
    float high = 4.0f;
    // One name is upper case and one lower case on purpose, because LookupsAndTexts needs both to
    // show which side of the comparison is upper-cased.
    std::vector<std::u16string> missions = {u"S01", u"s02"};
    int32_t onlineFlag = 0;
    int32_t modes = 1;
};

// Each test gets its own temporary folder mounted as APP:/, writes its packages there and loads
// them through the same paths a package names. The manager and the converter are single instances
// shared by the process, so both must be gone before the next test builds its own.
class GameDataMgrTest : public ::testing::Test {
protected:
    // The mount has to exist before the first Create, since the base package and the tables it
    // names are all given as app:/ paths. Packages name their files in lower case, while
    // WritePackage stores them under upper-case names.
    GameDataMgrTest() {
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
    }
    // The manager goes before the converter whose mount its paths use. Several tests have already
    // destroyed the manager by now, so this call must also work with no instance left.
    ~GameDataMgrTest() override {
        GameDataMgr::DestroyInstance();
        tpk::fs::IoPathConverter::DestroyInstance();
    }

    // Returns void because ASSERT_TRUE needs that: a failed write leaves this function at once and
    // marks the test as failed.
    void WritePackage(const PackageSpec& spec) {
        std::vector<TpoNode> difficulties;
        // All five difficulties hold the same curves and factors, so a test gets the same numbers
        // whichever of 0 to 4 is set; 5 is the first index outside.
        for (int32_t d = 0; d < 5; ++d) {
            // The entry is read by position: the low and high factors come first, the percent
            // curve is at 6 and the integer curve at 7. The values between are fillers that keep
            // those positions. Only the integer curve is written as ints, and only where its
            // points are whole.
            difficulties.push_back(TpoNode::Array({Numbers({spec.low, spec.high}, false), Numbers({1.0f}, false),
                                                   TpoNode::Int(0), Numbers({1.0f}, false), TpoNode::Int(0),
                                                   TpoNode::Int(0), Numbers(spec.percentCurve, false),
                                                   Numbers(spec.intCurve, true)}));
        }
        // Also positional: the equipment file name is at 4, the mission and text tables at 5, the
        // difficulties at 6, the online flag at 7 and the mode type at 9. The type 7 is what
        // CountModesOfType and FindModeIndex are asked for later.
        TpoNode mode = TpoNode::Array({TpoNode::String(u"M"), TpoNode::Int(0), TpoNode::Int(0), TpoNode::String(u""),
                                       TpoNode::String(spec.equipmentName),
                                       TpoNode::Array({TpoNode::String(u"app:/missions.tpo"),
                                                       TpoNode::String(u"app:/texts.tpo")}),
                                       TpoNode::Array(difficulties), TpoNode::Int(spec.onlineFlag), TpoNode::Int(0),
                                       TpoNode::Int(7)});
        std::vector<TpoNode> modes(static_cast<size_t>(spec.modes), mode);
        datakit::TpoWriter package;
        package.Add(u"PackageName", TpoNode::String(spec.packageName));
        package.Add(u"ModeList", TpoNode::Array(modes));
        package.Add(u"WeaponTable", TpoNode::String(u"app:/weapons.tpo"));
        ASSERT_TRUE(m_dir.Write("BASE.TPO", package.Write(datakit::Endian::Little)));
        std::vector<TpoNode> missions;
        std::vector<TpoNode> texts;
        // One name adds a row to both tables, so a mission and its texts share an index. The texts
        // sit in columns 0, 2 and 4 with an int between, which makes text 1 the "en" one in column
        // 2.
        for (const std::u16string& name : spec.missions) {
            missions.push_back(TpoNode::Array({TpoNode::String(u"app:/Mission/" + name), TpoNode::String(name)}));
            texts.push_back(TpoNode::Array({TpoNode::String(u"jp " + name), TpoNode::Int(0),
                                            TpoNode::String(u"en " + name), TpoNode::Int(0),
                                            TpoNode::String(u"cn " + name)}));
        }
        ASSERT_TRUE(m_dir.Write("MISSIONS.TPO", Table(missions)));
        ASSERT_TRUE(m_dir.Write("TEXTS.TPO", Table(texts)));
        ASSERT_TRUE(m_dir.Write("WEAPONS.TPO", Table({TpoNode::Array({TpoNode::String(u"Rifle")}),
                                                      TpoNode::Array({TpoNode::String(u"Rocket")})})));
    }
    // Writes the files first, because CreateInstance loads the base package and its first mode
    // straight away. The returned pointer belongs to the manager's own instance handling and must
    // not be deleted.
    GameDataMgr* Create(const PackageSpec& spec) {
        WritePackage(spec);
        return GameDataMgr::CreateInstance(u"app:/base.tpo");
    }

    // Destroyed after the destructor's body has run, so the folder outlasts the manager and the
    // converter that refer to it.
    testsupport::TempDir m_dir;
};

// The same points feed both curves. The position on a curve is t times the number of points less
// one: with 0, 8 and 16 at t = 0.75 that is 1.5, halfway from 8 to 16, so 12. The percent curve
// gives 25 times the interpolated value, here 300. A negative point beside the position makes the
// answer -1, but at t = 1 the last point is returned as it is, so -3 comes back as -3 and -75.
TEST_F(GameDataMgrTest, CurvesByPointsAndFraction) {
    struct Case {
        const char* name;
        std::vector<float> points;
        float t;
        int32_t integer;  // the integer curve over the points
        // Clamping comes after the factor of 25: 1e8 fits an int in the integer curve, but 2.5e9
        // does not and becomes INT32_MAX.
        int32_t percent;  // the percent curve over the points
    };
    const Case kCases[] = {
        {"one point, start", {7.0f}, 0.0f, 7, 175},
        {"one point, middle", {7.0f}, 0.5f, 7, 175},
        {"one point, end", {7.0f}, 1.0f, 7, 175},
        {"middle", {10.0f, 20.0f}, 0.5f, 15, 375},
        {"before the start clamps", {10.0f, 20.0f}, -1.0f, 10, 250},
        {"past the end clamps", {10.0f, 20.0f}, 2.0f, 20, 500},
        {"negative neighbour before", {-5.0f, 20.0f}, 0.5f, -1, -1},
        {"negative neighbour after", {10.0f, -3.0f}, 0.5f, -1, -1},
        {"negative last point returned", {10.0f, -3.0f}, 1.0f, -3, -75},
        {"three points, second half", {0.0f, 8.0f, 16.0f}, 0.75f, 12, 300},
        // Points past the range of int give the nearest int; NaN none.
        {"a point past int", {3e9f}, 0.5f, INT32_MAX, INT32_MAX},
        {"a percent past int", {1e8f}, 0.5f, 100000000, INT32_MAX},
        {"a last point below int", {10.0f, -3e9f}, 1.0f, INT32_MIN, INT32_MIN},
        {"not a number", {std::numeric_limits<float>::quiet_NaN()}, 0.5f, -1, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PackageSpec spec;
        spec.percentCurve = c.points;
        spec.intCurve = c.points;
        // Create runs again for each case with the previous manager still alive, so the loop
        // relies on CreateInstance loading the newly written files.
        GameDataMgr* data = Create(spec);
        ASSERT_EQ(data->GetModeCount(), 1);
        EXPECT_EQ(data->GetTable().EvalCurveInt(1, c.t), c.integer);
        EXPECT_EQ(data->GetTable().EvalCurvePercent(1, c.t), c.percent);
        // Five difficulties are written, so index 5 has no entry and gives -1 whatever the points
        // and t are.
        EXPECT_EQ(data->GetTable().EvalCurveInt(5, c.t), -1);
    }
}

// A package that cannot be loaded still yields a usable manager: counts are 0, lookups and curves
// give -1, the folder is empty and scaling returns its argument unchanged, so 3 stays 3 rather
// than becoming 0.
TEST_F(GameDataMgrTest, MissingBasePackageGivesNoModeAndEmptyAnswers) {
    GameDataMgr* data = GameDataMgr::CreateInstance(u"app:/none.tpo");
    EXPECT_EQ(data->GetModeCount(), 0);
    EXPECT_EQ(data->GetCurrentMode(), -1);
    EXPECT_EQ(data->GetMissionCount(), 0);
    EXPECT_EQ(data->GetMissionFolder(), u"");
    EXPECT_EQ(data->FindWeapon(u"Rifle"), -1);
    EXPECT_EQ(data->FindMission(u"S01"), -1);
    EXPECT_EQ(data->GetDifficultyCurveInt(), -1);
    EXPECT_EQ(data->GetDifficultyCurvePercent(), -1);
    EXPECT_FALSE(data->IsOnlineMode());
    EXPECT_FLOAT_EQ(data->ScaleByDifficulty(3.0f), 3.0f);
    EXPECT_FALSE(data->SetMode(0));
    // The game-data link is the manager itself, so code that goes through GetGameData() reads the
    // same state.
    EXPECT_EQ(&GetGameData(), data);
}

// The fraction is the mission index over the count less one. With three missions, indices 0, 1 and
// 2 give 0, 0.5 and 1, so the factors 2 to 4 scale 10 to 20, 30 and 40, and the integer curve from
// 10 to 20 ends at 20.
TEST_F(GameDataMgrTest, ScaleByDifficultyFollowsTheMissionFraction) {
    PackageSpec spec;
    spec.missions = {u"S01", u"S02", u"S03"};
    GameDataMgr* data = Create(spec);
    EXPECT_FLOAT_EQ(data->ScaleByDifficulty(10.0f), 20.0f);
    data->SetMissionIndex(1);
    EXPECT_FLOAT_EQ(data->ScaleByDifficulty(10.0f), 30.0f);
    data->SetMissionIndex(2);
    EXPECT_FLOAT_EQ(data->ScaleByDifficulty(10.0f), 40.0f);
    EXPECT_EQ(data->GetDifficultyCurveInt(), 20);

    GameDataMgr::DestroyInstance();
    // With a single mission the count less one is 0, so there is no fraction to form and the start
    // of the range is used.
    spec.missions = {u"S01"};
    data = Create(spec);
    EXPECT_FLOAT_EQ(data->ScaleByDifficulty(10.0f), 20.0f);  // low x, whatever the mission
    EXPECT_EQ(data->GetDifficultyCurveInt(), 10);              // read at t = 0
}

TEST_F(GameDataMgrTest, LookupsAndTexts) {
    GameDataMgr* data = Create(PackageSpec{});
    EXPECT_EQ(data->FindMission(u"s01"), 0);  // the argument is upper-cased
    EXPECT_EQ(data->FindMission(u"S01"), 0);
    EXPECT_EQ(data->FindMission(u"s02"), -1);  // the table's lower case never matches
    EXPECT_EQ(data->FindMission(u"S02"), -1);
    EXPECT_EQ(data->FindWeapon(u"Rocket"), 1);
    // Unlike the mission lookup, the weapon lookup does not change the case of its argument.
    EXPECT_EQ(data->FindWeapon(u"rocket"), -1);
    EXPECT_EQ(data->GetMissionFolder(), u"app:/Mission/S01");
    EXPECT_EQ(std::u16string(data->GetTable().GetMissionText(1, 1)), u"en s02");
    EXPECT_EQ(std::u16string(data->GetTable().GetMissionText(0, 2)), u"cn S01");
    // Each mission has texts 0 to 2, and an index past them gives null rather than an empty
    // string.
    EXPECT_EQ(data->GetTable().GetMissionText(0, 3), nullptr);
    EXPECT_EQ(data->GetTable().progressFileName, u"S_M00.MST");
    EXPECT_EQ(data->GetTable().equipmentFileName, u"SEQ.DAT");
    struct Case {
        int32_t difficulty;
        const char16_t* key;
    };
    for (const Case& c : {Case{0, u"LevelSelect_Easy"}, Case{4, u"LevelSelect_Inferno"}, Case{5, nullptr},
                          Case{-1, nullptr}}) {
        SCOPED_TRACE(c.difficulty);
        const char16_t* key = GameDataMgr::GetLevelSelectTextKey(c.difficulty);
        // Null is checked first because building a std::u16string from a null pointer is
        // undefined.
        if (c.key) {
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(std::u16string(key), c.key);
        } else {
            EXPECT_EQ(key, nullptr);
        }
    }
    EXPECT_EQ(data->CountModesOfType(7), 1);
    // The second argument picks among the modes of that type, counted from 0; with one such mode,
    // 1 finds nothing.
    EXPECT_EQ(data->FindModeIndex(7, 0), 0);
    EXPECT_EQ(data->FindModeIndex(7, 1), -1);
}

// One bad name clears both file names, not just its own: in the "back separator" case the package
// name is fine, yet the progress file name is empty too. The limit is 64 units inclusive, which
// the last two cases pin from either side.
TEST_F(GameDataMgrTest, SaveFileNamesMustBePlainFileNames) {
    struct Case {
        const char* name;
        std::u16string packageName;
        std::u16string equipmentName;
        bool named;
    };
    const Case kCases[] = {
        {"plain", u"S", u"SEQ.DAT", true},
        {"parent folder", u"..", u"SEQ.DAT", false},
        {"separator", u"a/b", u"SEQ.DAT", false},
        {"back separator", u"S", u"..\\x", false},
        {"drive", u"C:", u"SEQ.DAT", false},
        {"control character", u"S\n", u"SEQ.DAT", false},
        {"65 units", std::u16string(65, u'a'), u"SEQ.DAT", false},
        {"64 units", std::u16string(64, u'a'), u"SEQ.DAT", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PackageSpec spec;
        spec.packageName = c.packageName;
        spec.equipmentName = c.equipmentName;
        // Must exist before Create, because the message is written while the package loads.
        testsupport::TraceCapture trace;
        GameDataMgr* data = Create(spec);
        EXPECT_EQ(data->GetTable().progressFileName.empty(), !c.named);
        EXPECT_EQ(data->GetTable().equipmentFileName.empty(), !c.named);
        EXPECT_EQ(trace.Contains("no plain file names"), !c.named);
        EXPECT_EQ(data->GetCurrentMode(), 0);  // the mode still plays
    }
}

TEST_F(GameDataMgrTest, SetModeOutsideTheListChangesNothingAndResetReloads) {
    GameDataMgr* data = Create(PackageSpec{});
    // Both values differ from what loading a mode sets, 1 and 0, so a refused SetMode that had
    // still reset them would show.
    data->SetDifficulty(3);
    data->SetMissionIndex(1);
    // The package has one mode, so 1 is the first index past the list and -1 the last before it.
    for (int32_t index : {1, -1}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(data->SetMode(index));
        EXPECT_EQ(data->GetCurrentMode(), 0);
        EXPECT_EQ(data->GetDifficulty(), 3);
        EXPECT_EQ(data->GetMissionIndex(), 1);
    }
    data->Volumes().bgm = 0.1f;
    // Reloading returns to mode 0 and its starting difficulty and mission, undoing the 3 and 1 set
    // above.
    data->Reset(GameDataMgr::kResetPackages);
    EXPECT_EQ(data->GetCurrentMode(), 0);
    EXPECT_EQ(data->GetDifficulty(), 1);
    EXPECT_EQ(data->GetMissionIndex(), 0);
    EXPECT_FLOAT_EQ(data->Volumes().bgm, 0.1f);  // volumes only with 0x01
    data->Reset(GameDataMgr::kResetVolumes);
    EXPECT_FLOAT_EQ(data->Volumes().bgm, 0.5f);
    EXPECT_FLOAT_EQ(data->Volumes().voice, 1.0f);
}

// A request pauses the scene when its bit is also in the mask. Offline the mask is 0xF, and 0x2 &
// 0xF is not zero, so the menu pauses the game. Online the mask is 0x1, and 0x2 & 0x1 is 0, so the
// same request has no effect.
TEST_F(GameDataMgrTest, MenuPauseBitsFollowTheOnlineFlag) {
    // Created before the manager and destroyed after it, because loading a mode changes this
    // object's pause mask.
    xgs::game::System* scene = xgs::game::System::CreateInstance();
    ASSERT_NE(scene, nullptr);
    scene->SetPauseMask(0x1);
    scene->SetPauseFlags(0x2);  // a menu's pause request
    PackageSpec spec;
    spec.modes = 1;
    GameDataMgr* data = Create(spec);
    EXPECT_EQ(scene->GetPauseMask(), 0xFu);
    EXPECT_EQ(scene->GetPauseFlags(), 0x2u);  // the request itself is left alone
    EXPECT_TRUE(scene->IsPaused());
    GameDataMgr::DestroyInstance();
    spec.onlineFlag = 1;
    data = Create(spec);
    EXPECT_TRUE(data->IsOnlineMode());
    EXPECT_EQ(scene->GetPauseMask(), 0x1u);
    EXPECT_FALSE(scene->IsPaused());
    GameDataMgr::DestroyInstance();
    xgs::game::System::DestroyInstance();
}

// The worker prepares new lists and CollectSearchResult puts them in place on the calling thread.
// Until that call, pointers into the current lists and the chosen difficulty stay as they were;
// afterwards the manager is back at mode 0 with difficulty 1, as after a package reset.
TEST_F(GameDataMgrTest, AddonSearchSwapsItsListsInOnTheMainThread) {
    GenericJobQueue::CreateInstance();
    GameDataMgr* data = Create(PackageSpec{});
    // Kept for its address, to tell the old list from the new one; it is not read through after
    // the swap.
    const GameDataMgr::ModeItem* before = data->GetModeItem(0);
    data->SetDifficulty(2);
    data->StartSearchUpdateAddon();
    // Bounded to 10000 sleeps of a millisecond, so a search that never finishes fails the test
    // instead of hanging it.
    for (int32_t i = 0; i < 10000 && !data->IsSearchDone(); ++i) pal::os::SleepMs(1);
    ASSERT_TRUE(data->IsSearchDone());
    // Nothing live changed on the worker.
    EXPECT_EQ(data->GetModeItem(0), before);
    EXPECT_EQ(data->GetDifficulty(), 2);
    EXPECT_TRUE(data->CollectSearchResult());
    // A result is handed over once; a second call finds none and reports false.
    EXPECT_FALSE(data->CollectSearchResult());
    EXPECT_NE(data->GetModeItem(0), before);
    EXPECT_EQ(data->GetCurrentMode(), 0);
    EXPECT_EQ(data->GetDifficulty(), 1);
    EXPECT_EQ(data->GetMissionFolder(), u"app:/Mission/S01");
    GameDataMgr::DestroyInstance();
    GenericJobQueue::DestroyInstance();
}

TEST_F(GameDataMgrTest, ShutdownOrderWithASearchStillQueued) {
    // The queue goes first at shutdown and drops the search unrun; the
    // manager after it must not wait for a search that never comes.
    GenericJobQueue* queue = GenericJobQueue::CreateInstance();
    GameDataMgr* data = Create(PackageSpec{});
    class Blocker : public JobBase {
    public:
        Blocker(pal::os::Event* gate, GenericJobQueue* queue) : m_gate(gate), m_queue(queue) {}
        // Holds its worker in two stages: first until the gate opens, then until the queue is
        // stopping. Without the second stage a worker could come free between gate.Set() and the
        // shutdown and run the search that this test needs dropped.
        int32_t Run(const int32_t*) override {
            started.Set();
            m_gate->Wait();
            // Busy until shutdown has told every worker to stop.
            for (int32_t i = 0; i < 10000 && !m_queue->IsStopping(); ++i) pal::os::SleepMs(1);
            return 0;
        }
        pal::os::Event started{true, false};

    private:
        pal::os::Event* m_gate;
        GenericJobQueue* m_queue;
    };
    // Declared before the blockers and alive until the queue is gone, since the jobs hold a plain
    // pointer to it. One Set has to release all four of them.
    pal::os::Event gate(true, false);
    // The test keeps its own references, because it reads each job's started event after handing
    // the job to the queue.
    tpk::ut::SmartPtr<Blocker> blockers[4];
    for (auto& blocker : blockers) {
        blocker = tpk::ut::SmartPtr<Blocker>(new Blocker(&gate, queue));
        queue->AddJob(JobHandle(blocker), GenericJobQueue::kSearchMask, nullptr);
    }
    // Being queued is not enough: until all four jobs are running, an idle worker could still pick
    // up the search.
    for (auto& blocker : blockers) ASSERT_TRUE(blocker->started.Wait(10000));
    data->StartSearchUpdateAddon();  // pending: workers 0 to 3 are busy
    EXPECT_FALSE(data->IsSearchDone());
    // The jobs wait on the gate without a time limit, so it has to open before the queue is
    // destroyed, or their workers could not finish.
    gate.Set();
    GenericJobQueue::DestroyInstance();
    EXPECT_FALSE(data->IsSearchDone());  // dropped unrun
    // Reaching the end of this call is the check: IsSearchDone() is still false, and a manager
    // waiting for it would hang here.
    GameDataMgr::DestroyInstance();
}

TEST_F(GameDataMgrTest, SampleBasePackagePlaysMissionS01) {
    // The writer is passed in as a callback, so the sample's files land in this fixture's mounted
    // folder.
    GameDataMgr* data = samplegamedata::Create(
        [this](const std::string& path, const std::vector<uint8_t>& bytes) { ASSERT_TRUE(m_dir.Write(path, bytes)); });
    // The campaign, then the local versus mode, then the online mode.
    ASSERT_EQ(data->GetModeCount(), 3);
    EXPECT_EQ(data->FindModeIndex(2, 0), 1);
    EXPECT_EQ(data->GetCurrentMode(), 0);
    EXPECT_FALSE(data->IsOnlineMode());
    EXPECT_EQ(data->FindModeIndex(1, 0), 2) << "a joined room's package is found";
    EXPECT_EQ(data->GetMissionCount(), 8);
    EXPECT_EQ(GetGameData().GetMissionFolder(), u"app:/Mission/S01");
    // The lower-case arguments match here because the lookup upper-cases them and the sample's
    // table holds upper-case names, unlike the default test package.
    EXPECT_EQ(data->FindMission(u"s01"), 0);
    EXPECT_EQ(data->FindMission(u"s02"), 1);
    EXPECT_EQ(data->FindMission(u"s03"), 2);
    EXPECT_EQ(data->FindMission(u"s04"), 3);
    EXPECT_EQ(data->FindMission(u"s05"), 4);
    EXPECT_EQ(data->FindMission(u"s06"), 5);
    EXPECT_EQ(data->FindMission(u"s07"), 6);
    EXPECT_EQ(data->FindMission(u"s08"), 7) << "the mothership closes the campaign";
    EXPECT_EQ(data->FindWeapon(u"Weapon_BasicShoot01"), 0);
    EXPECT_EQ(data->GetTable().progressFileName, u"S_M00.MST");
    // Asserted rather than expected, as the reads below index into the soldier list.
    ASSERT_EQ(data->GetTable().GetSoldierCount(), 4);
    const char16_t* weapon = data->GetTable().ReadEntry(0, 0).defaultWeapon;
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(std::u16string(weapon), u"Weapon_BasicShoot01");
    // The Vuduvi of player 0 carries the defaults of its three slots, in its
    // file's first colour.
    const GameDataLink::Equipment* equipment = GetGameData().GetLocalEquipment(0);
    ASSERT_NE(equipment, nullptr);
    EXPECT_EQ(equipment->soldierClass, 0);
    // The values are indices into the weapon table: slots 0 and 2 both hold weapon 0, slot 1 holds
    // weapon 1, and -1 marks the fourth place, which this soldier does not have.
    EXPECT_EQ(equipment->weapons[0][0], 0);
    EXPECT_EQ(equipment->weapons[0][1], 1);
    EXPECT_EQ(equipment->weapons[0][2], 0);
    EXPECT_EQ(equipment->weapons[0][3], -1);
    EXPECT_FLOAT_EQ(equipment->colours[0][0].entries[0].x, 0.35f);
    const GameDataLink::SoldierRow* row = GetGameData().GetSoldierRow(2);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->weaponSlots.size(), 2u);
    // Owned from the start: the kind-1 rifle and needle gun, laser and beam
    // guns, rocket and grenade launchers and sentry launcher, the Dorozo's
    // hammer, shield and cannon and the Daze Vaver's laser of the
    // forty countable (the add-on weapon of kind 3 does not count).
    EXPECT_EQ(data->GetWeaponTableSize(), 41);
    // The table has 41 rows, but the ratio leaves out the add-on weapon, so it is 11 over 40, or
    // 0.275, not 11 over 41.
    EXPECT_FLOAT_EQ(data->GetWeaponGetRatio(), 11.0f / 40.0f);
}

}  // namespace
