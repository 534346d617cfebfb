// The world, sound, pacing, screen and talk natives with recording links:
// the map manager's loads and map objects, the sphere damage, the music,
// the retry at which each waiting native passes, the dialogs' styles and the
// talk group's lines and random state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/math/Random.h"
#include "base/resource/ResourceManager.h"
#include "flow/host/GameMissionLink.h"
#include "game/soldiers/weapons/WeaponLinks.h"
#include "framework/ui/ScreenService.h"
#include "script/mission/MissionLinks.h"
#include "script/mission/MissionNatives.h"
#include "script/mission/MissionScript.h"
#include "script/mission/RmpaManager.h"
#include "tests/game/objects/GameObjectRig.h"
#include "tools/datakit/bvm/BvmAssembler.h"
#include "tools/datakit/rmpa/RmpaWriter.h"

namespace {

using tpk::mt::Vector;

// Map objects as spheres of the map: each with its breakable limit and
// whether a damage record broke it (flags 0x04 or 0x08 break whatever the
// durability, unless the limit refuses).
class RecordingMapLink : public MissionMapLink {
public:
    struct MapObject {
        Vector at;
        float limit = 1.0f;
        bool broken = false;
    };
    std::u16string GetLoadedMap() const override { return loaded; }
    void Unload() override { ++unloads; }
    // Stores the limit in each object whose centre is inside. A limit of 0 or less makes the
    // object refuse all later damage, until another call raises it again.
    void SetBreakableLimit(const Vector& centre, float radius, float limit) override {
        for (MapObject& object : objects)
            if (Inside(object, centre, radius)) object.limit = limit;
    }
    // The amount is ignored, because the flags alone decide here. An object breaks when it is
    // inside, its limit is above zero and either of the two flags is set; broken is never taken
    // back, so tests refill the objects between cases.
    void DamageMapObjects(const Vector& centre, float radius, float, uint32_t flags) override {
        for (MapObject& object : objects)
            if (Inside(object, centre, radius) && object.limit > 0.0f && (flags & 0x0C)) object.broken = true;
    }
    // Compares squared distances and looks at the object's centre only. With radius 10, an object
    // at x = 3 is inside (9 < 100) and one exactly at x = 10 is not, since the comparison is
    // strict.
    static bool Inside(const MapObject& object, const Vector& centre, float radius) {
        const float dx = object.at.x - centre.x, dy = object.at.y - centre.y, dz = object.at.z - centre.z;
        return dx * dx + dy * dy + dz * dz < radius * radius;
    }
    std::u16string loaded;
    int unloads = 0;
    std::vector<MapObject> objects;
};

class RecordingGameLink : public GameMissionLink {
public:
    // The flags are stored as a float so that one call fits into a single vector to compare. Small
    // whole numbers such as these convert exactly.
    void DamageSphere(const Vector& centre, float radius, float amount, uint32_t flags) override {
        spheres.push_back({centre.x, centre.y, centre.z, radius, amount, static_cast<float>(flags)});
    }
    void PlayBgm(const char*) override { music = true; }
    // Only a stop that finds music playing is recorded and answered with true, so the length of
    // stops is the number of times music really ended.
    bool StopBgm(int32_t frames) override {
        if (!music) return false;
        stops.push_back(frames);
        music = false;
        return true;
    }
    std::vector<std::vector<float>> spheres;
    std::vector<int32_t> stops;
    bool music = false;
};

class RecordingScreens : public xgs::ui::ScreenService {
public:
    // Decides the dialog during its own creation by writing into the result slot the caller shares
    // through the record. A waiting dialog native therefore finds its answer at the first try. The
    // slot is held weakly, so a caller that has dropped it gets no answer.
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateMessageDialog(const xgs::ui::MessageDialogRecord& record) override {
        records.push_back(record);
        if (const std::shared_ptr<xgs::ui::DialogResult> slot = record.result.lock()) {
            slot->decided = 1;
            slot->code = 2;
        }
        return {};
    }
    // Counts the request and hands back an empty pointer, so the callers have to cope with a
    // loading screen that does not exist.
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateLoading() override {
        ++loadings;
        return {};
    }
    std::vector<xgs::ui::MessageDialogRecord> records;
    int loadings = 0;
};

// A talk manager with two speakers that keeps the lines it is given.
class RecordingTalk : public MissionTalkLink {
public:
    std::vector<Speaker> GatherSpeakers(const Vector&) override { return speakers; }
    // Each call replaces the lines of the one before.
    void Speak(const std::vector<Line>& given) override { lines = given; }
    void SetGroupMask(int32_t group, int32_t mask) override { masks.push_back({group, mask}); }
    std::vector<Speaker> speakers;
    std::vector<Line> lines;
    std::vector<std::pair<int32_t, int32_t>> masks;
};

// Paths the resource loader was asked for, by a loader that makes nothing.
std::vector<std::u16string>& Requested() {
    // The list lives as long as the process, because the loader callback is a plain function with
    // no object to write to. Tests have to clear it before they compare.
    static std::vector<std::u16string> paths;
    return paths;
}
tpk::res::ResourceManager::Handle RecordLoad(const tpk::fs::PathKey& path, tpk::ut::Buffer<tpk::WideString>&) {
    Requested().push_back(path.Text());
    return {};
}

// Each test runs small mission scripts against the recording links and then reads what the links
// were told. Main runs inside Start up to its first blocking native, so many effects can be
// checked without any update.
class MissionWorldTest : public gameobjtest::GameObjectTest {
protected:
    void SetUp() override {
        // The base fixture comes up first and goes down last, so the links are installed and
        // removed while its objects exist.
        gameobjtest::GameObjectTest::SetUp();
        SetMissionGameLink(&m_game);
        SetMissionMapLink(&m_mapLink);
        SetMissionTalkLink(&m_talk);
        xgs::ui::SetScreenService(&m_screens);
        // The mission globals outlive a test, so economy mode and the loading screen count are put
        // back to their defaults here.
        GetMissionGlobals() = MissionGlobals();
    }
    void TearDown() override {
        // The mission has to end before the links are taken away, because ending it may still stop
        // music through the game link. The links themselves point at members of this fixture and
        // must not stay installed after it.
        m_mission.Reset();
        xgs::ui::SetScreenService(nullptr);
        SetMissionTalkLink(nullptr);
        SetMissionMapLink(nullptr);
        SetMissionGameLink(nullptr);
        gameobjtest::GameObjectTest::TearDown();
    }
    // "app:/world.bvm" with Main = body, then a marker event "Passed", then
    // a long wait; the sphere "S1" (centre (0, 0, 0), radius 10), the box
    // "B1" and the point "X1".
    void Start(const std::string& body) { StartOn(m_mission, body); }
    // Both files are on disk before Initialize, which reads the script and runs the body's first
    // instructions at once. Every call overwrites the files of the last one.
    void StartOn(MissionScript& mission, const std::string& body) {
        datakit::RmpaSpec spec;
        datakit::RmpaGroupSpec<datakit::RmpaAreaSetSpec> areas;
        datakit::RmpaAreaSetSpec set;
        datakit::RmpaAreaSpec sphere;
        sphere.name = u"S1";
        sphere.shapeType = u"Sphere";
        datakit::RmpaAreaShapeSpec shape;
        shape.centre = {0.0f, 0.0f, 0.0f, 1.0f};
        shape.radius = 10.0f;
        sphere.shapes.push_back(shape);
        set.areas.push_back(sphere);
        // The box is a copy of the sphere with another name and shape type, so a native that
        // ignores it does so because of the type and not because of its position or size.
        datakit::RmpaAreaSpec box = sphere;
        box.name = u"B1";
        box.shapeType = u"Box";
        set.areas.push_back(box);
        areas.items.push_back(set);
        spec.areaGroups.push_back(areas);
        ASSERT_TRUE(WriteFile("world.rmpa", datakit::WriteRmpa(spec, datakit::Endian::Little)));
        // The marker needs no function of its own, as it is only looked up in the event list.
        // Events start once Main has ended, and the wait of 1000 seconds keeps Main running, so
        // the marker stays listed.
        const datakit::BvmAssembly assembly =
            datakit::AssembleBvm(".function Main\n" + body +
                                 "    PUSHS \"Passed\"\n    PUSHF 0.0\n    NATIVE0 2\n"
                                 "    PUSHF 1000.0\n    NATIVE0 72\n    END\n");
        ASSERT_TRUE(assembly.Ok()) << assembly.error;
        ASSERT_TRUE(WriteFile("world.bvm", assembly.image));
        mission.Initialize(u"app:/world.bvm");
    }
    bool Passed() {
        for (const auto& event : m_mission.GetEvents())
            if (event.name == u"Passed") return true;
        return false;
    }
    // The updates after the start at which the marker appears; -1 when not
    // within the limit.
    int32_t UpdatesToPass(int32_t limit) {
        // The marker is looked for before each update, so 0 means the body already passed inside
        // Start.
        for (int32_t updates = 0; updates <= limit; ++updates) {
            if (Passed()) return updates;
            m_mission.Update();
        }
        return -1;
    }

    RecordingGameLink m_game;
    RecordingMapLink m_mapLink;
    RecordingTalk m_talk;
    RecordingScreens m_screens;
    rmpaManager m_maps;
    // Declared last and so destroyed first: the mission keeps a pointer to m_maps, which must
    // outlive it.
    MissionScript m_mission{&m_maps};
};

TEST_F(MissionWorldTest, PreloadingTheLoadedMapQueuesItsTwoFilesAndUnloadsNothing) {
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::CreateInstance();
    // Both extensions get the recording loader, so the paths are noted and no real map data is
    // needed.
    resources->RegisterLoaderCallback(u".map", &RecordLoad);
    resources->RegisterLoaderCallback(u".rab", &RecordLoad);
    struct Case {
        const char* name;
        const char16_t* loaded;
        int unloads;
    };
    // The script names the map as "app:/Map/Grid.map" while the link reports "APP:\MAP\GRID.MAP".
    // The first row passes only if both are brought to one form before they are compared.
    const Case kCases[] = {
        {"the same map", u"APP:\\MAP\\GRID.MAP", 0},
        {"another map is unloaded first", u"APP:\\MAP\\OTHER.MAP", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Requests of the row before would otherwise still be in the list.
        Requested().clear();
        m_mapLink.loaded = c.loaded;
        m_mapLink.unloads = 0;
        Start("    PUSHS \"app:/Map/Grid.map\"\n    PUSHS \"Rain\"\n    PUSHI 3\n    NATIVE0 14\n");
        // Loads are only queued by the native. The flush carries them through to the callback
        // before the list is read.
        resources->Flush();
        EXPECT_EQ(m_mapLink.unloads, c.unloads);
        // The second path comes from the map's name, an underscore and the second argument, all
        // upper-cased: Grid and Rain give GRID_RAIN.RAB. Both files are requested in either row,
        // even for the map that is already loaded.
        EXPECT_EQ(Requested(), (std::vector<std::u16string>{u"APP:\\MAP\\GRID.MAP", u"APP:\\MAP\\GRID_RAIN.RAB"}));
        m_mission.Reset();
    }
    // The loader is stopped before the instance is destroyed, so that no load runs on a manager
    // that is gone.
    resources->StopLoader();
    tpk::res::ResourceManager::DestroyInstance();
}

TEST_F(MissionWorldTest, MapObjectsBreakUnlessMadeInvincibleAndTheSphereReachesEveryObject) {
    struct Case {
        const char* name;
        std::string body;
        bool broken;
        size_t spheres;
    };
    // In the third row the object breaks although it was made invincible. The link refuses damage
    // at a limit of 0 or less, so native 5 of table 1 must lift the limit before it sends the
    // damage. The sphere damage to game objects goes out in each row that finds a sphere, even
    // where the map object stands.
    const Case kCases[] = {
        {"destroy 2 breaks", "    PUSHS \"S1\"\n    NATIVE0 103\n", true, 1},
        {"invincible, then destroy 2: standing", "    PUSHS \"S1\"\n    NATIVE0 110\n    PUSHS \"S1\"\n    NATIVE0 103\n",
         false, 1},
        {"invincible, then destroy 3: broken", "    PUSHS \"S1\"\n    NATIVE0 110\n    PUSHS \"S1\"\n    NATIVE1 5\n",
         true, 1},
        {"a box area is ignored", "    PUSHS \"B1\"\n    NATIVE0 103\n", false, 0},
        {"a missing area is traced", "    PUSHS \"S9\"\n    NATIVE0 103\n", false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        // One object lies inside the sphere at distance 3 and one outside at 30. They are refilled
        // for each row because a broken object or a changed limit would carry over.
        m_mapLink.objects = {{{3.0f, 0.0f, 0.0f, 1.0f}, 1.0f, false}, {{30.0f, 0.0f, 0.0f, 1.0f}, 1.0f, false}};
        m_game.spheres.clear();
        Start(c.body);
        EXPECT_EQ(m_mapLink.objects[0].broken, c.broken);
        EXPECT_FALSE(m_mapLink.objects[1].broken) << "outside the sphere";
        ASSERT_EQ(m_game.spheres.size(), c.spheres);
        if (c.spheres) {
            // Centre, radius, amount and flags in that order. The flags 68 are 0x44, which
            // contains 0x04, one of the two bits that make the map link break an object.
            EXPECT_EQ(m_game.spheres[0], (std::vector<float>{0.0f, 0.0f, 0.0f, 10.0f, 10000000.0f, 68.0f}));
        }
        // The row is picked by the word "missing" in its name, so a renamed row has to keep that
        // word for the trace to be checked.
        if (std::string(c.name).find("missing") != std::string::npos) {
            EXPECT_TRUE(trace.Contains("MapObjectDestroy2( not found : S9 )"));
        }
        m_mission.Reset();
    }
}

TEST_F(MissionWorldTest, StopBgmStopsTheMusicAtOnceAndWithoutMusicDoesNothing) {
    Start("    PUSHS \"BGM_A\"\n    NATIVE0 44\n    PUSHF 0.0\n    NATIVE0 45\n    PUSHF 0.0\n    NATIVE0 45\n"
          "    PUSHF 1.5\n    NATIVE0 45\n");
    // Only the first of the three stops finds music. The second and the one with 1.5 seconds come
    // when it is already off, so the link records a single stop with 0 frames.
    EXPECT_EQ(m_game.stops, std::vector<int32_t>{0});
}

// A mission that played music and switched the weapon condition and the
// economy mode on: whether it ends itself or is replaced while it runs, its
// music stops at once and the next mission starts from the switches' start.
TEST_F(MissionWorldTest, AMissionsMusicAndSwitchesEndWithItAndTheNextStartsFromZero) {
    struct Case {
        const char* name;
        bool exits;  // the mission ends itself (MissionExit 1); else it is replaced
    };
    const Case kCases[] = {{"ended by MissionExit", true}, {"replaced while running", false}};
    const std::string switches = "    PUSHS \"BGM_A\"\n    NATIVE0 44\n    PUSHI 1\n    NATIVE0 1100\n"
                                 "    PUSHI 1\n    NATIVE0 17\n";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_game.stops.clear();
        // Held by pointer so that the running mission can be destroyed at a chosen moment, in the
        // middle of the test.
        auto first = std::make_unique<MissionScript>(&m_maps);
        StartOn(*first, switches + (c.exits ? "    PUSHI 1\n    NATIVE0 3\n" : ""));
        if (c.exits) {
            ASSERT_EQ(first->GetState(), MissionScript::kExiting);
            EXPECT_EQ(m_game.stops, std::vector<int32_t>{0}) << "the exit stops the music at once";
            // An update after the exit must not stop the music again; the count at the end of the
            // row would show it.
            first->Update();
        } else {
            // Before the replacement, all three effects are shown to be in force, so that their
            // absence later means something.
            EXPECT_TRUE(m_game.music);
            EXPECT_EQ(WeaponConditionSwitch(), 1);
            EXPECT_EQ(GetMissionGlobals().economyMode, 1);
            // Destroying a running mission has to stop its music just as an exit does, with 0
            // frames.
            first.reset();
            EXPECT_EQ(m_game.stops, std::vector<int32_t>{0});
        }
        EXPECT_FALSE(m_game.music);
        // In the first row the exited mission still exists while the next one starts, so the
        // switches must be clear without waiting for the old object to be destroyed.
        MissionScript next(&m_maps);
        StartOn(next, "");
        EXPECT_EQ(WeaponConditionSwitch(), 0);
        EXPECT_EQ(GetMissionGlobals().economyMode, 0);
        EXPECT_EQ(m_game.stops.size(), 1u) << "nothing more to stop";
        // Ends the exited mission while the links are installed. In the second row the pointer is
        // already empty and this does nothing.
        first.reset();
    }
}

TEST_F(MissionWorldTest, EachPacingNativePassesAtItsRetry) {
    struct Case {
        const char* name;
        std::string body;
        int32_t passes;  // updates after the start
    };
    // Waits are given in seconds and counted in 60 updates per second: 0.5 gives 30. The dialog
    // passes at 0 because RecordingScreens decides it while it is being created.
    const Case kCases[] = {
        {"Wait(0.5)", "    PUSHF 0.5\n    NATIVE0 72\n", 30},
        {"Wait(0)", "    PUSHF 0.0\n    NATIVE0 72\n", 0},
        {"ShowLoading", "    NATIVE0 10\n", 5},
        {"Dialog_Message decided at once", "    PUSHS \"T\"\n    PUSHS \"M\"\n    NATIVE0 35\n", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Start(c.body);
        // The first try is made inside Start as retry 0 and each update makes one more, so the
        // number of updates equals the retry at which the native passes.
        EXPECT_EQ(UpdatesToPass(100), c.passes);
        m_mission.Reset();
    }
}

TEST_F(MissionWorldTest, SettingsChangeOnlyForTheirValues) {
    struct Case {
        const char* name;
        std::string body;
        int32_t result;   // the mission's result
        int32_t economy;  // the economy-mode byte
        int32_t timer3;   // timer 3 after the body
    };
    // Timer 3 is set to 7 by the test before each update.
    const Case kCases[] = {
        {"MissionExit(5) changes nothing", "    PUSHI 5\n    NATIVE0 3\n", 0, 0, 7},
        {"MissionExit(2) ends with 2", "    PUSHI 2\n    NATIVE0 3\n", 2, 0, 7},
        {"SetEconomyMode(2) is 1", "    PUSHI 2\n    NATIVE0 17\n", 0, 1, 7},
        {"SetEconomyMode(3) changes nothing", "    PUSHI 3\n    NATIVE0 17\n", 0, 0, 7},
        {"ResetTimer(16) changes nothing", "    PUSHI 16\n    NATIVE0 73\n", 0, 0, 7},
        {"ResetTimer(3) clears timer 3", "    PUSHI 3\n    NATIVE0 73\n", 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Set before Start because the value left by the row for SetEconomyMode(2) would hide
        // whether the next row changed anything.
        GetMissionGlobals().economyMode = 0;
        // The short wait blocks once, in Start, and passes in the first update. That gives the
        // test room to set the timer before the body runs.
        Start("    PUSHF 0.02\n    NATIVE0 72\n" + c.body);
        *m_mission.TimerSlot(3) = 7;
        m_mission.Update();
        EXPECT_EQ(m_mission.GetResult(), c.result);
        EXPECT_EQ(GetMissionGlobals().economyMode, c.economy);
        // The mission is started but not running, so the update itself does not count the timer,
        // and 7 stays 7 unless ResetTimer clears it.
        EXPECT_EQ(m_mission.GetTimer(3), c.timer3);
        m_mission.Reset();
        // The row that ends with result 2 is followed by rows that expect 0, so no result may be
        // carried from one row into the next.
        m_mission.Exit(0);
        m_mission.Reset();
    }
}

TEST_F(MissionWorldTest, TheLoadingScreenCountNeverGoesBelowZero) {
    // Native 11 lowers the count of open loading screens. Called twice with none open, it has to
    // leave the count at 0, since a negative count would swallow the next screen that opens.
    Start("    NATIVE0 11\n    NATIVE0 11\n");
    EXPECT_EQ(GetMissionGlobals().openLoadingScreens, 0);
    m_mission.Reset();
    Start("    NATIVE0 10\n    NATIVE0 10\n    NATIVE0 11\n");
    // The two ShowLoading calls wait one after the other, 5 updates each. The second begins its
    // own retries in the update in which the first passes.
    EXPECT_EQ(UpdatesToPass(20), 10);
    EXPECT_EQ(m_screens.loadings, 2) << "a second ShowLoading makes a second screen";
    // Two screens were opened and one was closed by the single native 11.
    EXPECT_EQ(GetMissionGlobals().openLoadingScreens, 1);
}

TEST_F(MissionWorldTest, YesNoDialogFlagsGiveTheirStyles) {
    struct Case {
        const char* name;
        int32_t flags;
        uint32_t style;
    };
    // The style is the flags with bit 1 always added: 6 becomes 7, 0 becomes 1, 4 becomes 5 and 2
    // becomes 3.
    const Case kCases[] = {{"cursor on the second, cancel allowed", 6, 7},
                           {"plain", 0, 1},
                           {"cancel only", 4, 5},
                           {"second only", 2, 3}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_screens.records.clear();
        Start("    PUSHS \"T\"\n    PUSHS \"M\"\n    PUSHI " + std::to_string(c.flags) + "\n    NATIVE0 36\n");
        ASSERT_EQ(m_screens.records.size(), 1u);
        EXPECT_EQ(m_screens.records[0].style, c.style);
        EXPECT_EQ(m_screens.records[0].buttons, 2);
        EXPECT_EQ(m_screens.records[0].uiObjectId, 2);
        EXPECT_EQ(m_screens.records[0].maxTextWidth, 800);
        // Main now sits in the long wait, whose 1000.0 is the top slot. The marker's two arguments
        // were popped when it was registered, so the slot below the top is the dialog's result,
        // the 2 that RecordingScreens wrote.
        const bvm::C_Thread* thread = m_mission.GetMainThread();
        EXPECT_EQ(thread->GetStackInt(thread->GetStackDepth() - 1), 2) << "the decided code";
        m_mission.Reset();
    }
}

TEST_F(MissionWorldTest, TalkLinesStepTheGroupStateOncePerCountAndLine) {
    m_talk.speakers = {{{}, u"A"}, {{}, u"B"}};
    struct Case {
        const char* name;
        std::string lines;
        size_t count;
        int32_t steps;
    };
    // The middle row has two speakers, indexes 0 and 1, and asks for index 2. It must leave the
    // random state alone as well as the lines.
    const Case kCases[] = {
        {"three asked of two speakers: two lines, three steps",
         "    PUSHI 3\n    PUSHS \"V_%s_Go\"\n    PUSHS \"go\"\n    PUSHF 0.5\n    PUSHF 1.0\n    NATIVE0 8\n", 2, 3},
        {"a soldier index beyond the list: nothing",
         "    PUSHI 2\n    PUSHS \"V\"\n    PUSHS \"t\"\n    PUSHF 0.5\n    NATIVE0 135\n", 0, 0},
        {"soldier 1 with one delay: one step",
         "    PUSHI 1\n    PUSHS \"V_%s\"\n    PUSHS \"t\"\n    PUSHF 0.5\n    NATIVE0 135\n", 1, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_talk.lines.clear();
        // A living player for TalkBegin, made once the mission's scene began.
        MissionScript mission{&m_maps};
        // The wait holds back TalkBegin until the first update, so the player made below is in its
        // slot when the talk needs it.
        StartOn(mission, "    PUSHF 0.02\n    NATIVE0 72\n    NATIVE0 4\n" + c.lines);
        gameobjtest::TestGameObject* player = Make();
        mission.GetPlayers()[0] = tpk::ut::WeakPtr<xgs::game::SceneObject>(player->LockSelf());
        mission.Update();
        // Without an open talk, the row that expects no lines would prove nothing.
        ASSERT_TRUE(mission.IsTalkOpen());
        // The expected state is replayed from the seed. Comparing states shows how many steps were
        // taken without depending on the delays drawn from them, so an added or dropped draw is
        // noticed even if the lines look right.
        uint64_t expected = MissionScript::kTalkSeed;
        for (int32_t i = 0; i < c.steps; ++i) tpk::mt::RandomStep(expected);
        EXPECT_EQ(mission.TalkRandom(), expected);
        EXPECT_EQ(mission.GetTalkGroup().lines.size(), c.count);
        // The %s in the cue is replaced by each speaker's name, in the order of the speakers. The
        // delay is drawn between 0.5 and 1.0 seconds, which is 30 to 59 updates, the upper end
        // excluded.
        if (c.count == 2) {
            EXPECT_EQ(mission.GetTalkGroup().lines[0].cue, u"V_A_Go");
            EXPECT_EQ(mission.GetTalkGroup().lines[1].cue, u"V_B_Go");
            for (const auto& line : mission.GetTalkGroup().lines) {
                EXPECT_GE(line.delay, 30);
                EXPECT_LT(line.delay, 60);
            }
        }
        // Ended here while the player and the talk link still exist.
        mission.Reset();
    }
}

TEST_F(MissionWorldTest, TalkGroupConditionsOutsideTheirRangeChangeNothing) {
    Start("    PUSHI 3\n    PUSHI 1\n    NATIVE0 4008\n    PUSHI 1\n    PUSHI 16\n    NATIVE0 4008\n"
          "    PUSHI 2\n    PUSHI 15\n    NATIVE0 4008\n    PUSHI 16\n    NATIVE0 3238\n    PUSHI 4\n    NATIVE0 3238\n");
    // Group 3, mask 16 and the all-groups call with 16 leave no entry. Group 2 with mask 15 is the
    // highest accepted pair, and native 3238 with 4 sets the groups 0, 1 and 2 in turn. The list
    // keeps the order of calls, so a refused call that slipped through would shift it.
    EXPECT_EQ(m_talk.masks, (std::vector<std::pair<int32_t, int32_t>>{{2, 15}, {0, 4}, {1, 4}, {2, 4}}));
}

}  // namespace
