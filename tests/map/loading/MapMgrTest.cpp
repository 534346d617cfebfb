/*
 * Drives the map manager through load, update, unload and scene end, on a rig that supplies files,
 * a scene and a physics world. The fixtures write small map archives with a matching model
 * archive, load them, and then read the manager's state, the trace and the world. Collapse and
 * preload factories are local objects installed through static setters, so a test has to take them
 * out again before they die. MapMissionDataTest builds on the same fixture and adds the mission
 * and move area singletons that areas and water need.
 */
#include "map/loading/MapMgr.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "animation_physics/physics/DamageInfo.h"
#include "base/resource/ResourceKinds.h"
#include "base/text/Utf.h"
#include "game/objects/MoveAreaManager.h"
#include "map/loading/LoadStepTimer.h"
#include "map/loading/MapStartup.h"
#include "script/mission/MissionMgr.h"
#include "tools/datakit/rmpa/RmpaWriter.h"
#include "platform/physics/Shape.h"
#include "platform/physics/World.h"
#include "tests/map/MapRig.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/map/MarcWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

using map::MapMgr;
namespace ph = pal::physics;

// A placed map object that records the damage the manager hands it.
class BreakRecorder : public xgs::game::SceneObject, public map::MapObjectBreakable {
public:
    explicit BreakRecorder(InitParamBase& param) : SceneObject(param) {}
    // Keeps one pair per call, so a test sees both how often an object was hit and with which
    // flags.
    void BreakByIndex(uint32_t index, const DamageInfo& damage) override { breaks.push_back({index, damage.flags}); }
    std::vector<std::pair<uint32_t, uint16_t>> breaks;
};

// Counts the two kinds of request apart and makes no object, so a test can tell how many collapses
// also asked for a fixed remainder.
class CountingCollapses : public map::CollapseFactory {
public:
    void CreateFixedRemainder(const map::CollapseRequest&) override { ++fixed; }
    void CreateCollapse(const map::CollapseRequest&) override { ++collapses; }
    int fixed = 0;
    int collapses = 0;
};

class MapMgrTest : public maptest::MapRig {
protected:
    void SetUp() override {
        maptest::MapRig::SetUp();
        // The smallest map that loads: an empty placement file and an empty object file, with an
        // empty model archive under the same name.
        datakit::MarcSpec files;
        files.entries.push_back(datakit::MarcEntry(u"map.mapb", datakit::WriteMapb({})));
        files.entries.push_back(datakit::MarcEntry(u"map.mapo", datakit::WriteMapo({})));
        ASSERT_TRUE(WriteFile("Map/Test.mac", datakit::WriteMarc(files)));
        ASSERT_TRUE(WriteFile("Map/Test.rab", datakit::WriteModelArchive({})));
    }
    tpk::ut::SmartPtr<xgs::game::SceneObject> MakeObject() {
        xgs::game::SceneObject::InitParamBase param;
        xgs::game::SceneObjectHandle holder;
        // The holder is how the object is reached after construction, since the result of `new` is
        // dropped. It then goes to the scene and back to the caller.
        param.selfHolder = &holder;
        // Every object made here is a BreakRecorder, which is what makes the static_casts in the
        // damage test valid.
        new BreakRecorder(param);
        m_system->AddPending(holder);
        return holder;
    }
    static tpk::fs::PathKey TestMap() { return tpk::fs::PathKey(u"app:/Map/Test.mac"); }
};

TEST_F(MapMgrTest, TheWeatherDecidesWhetherTheLoadedMapStays) {
    struct Case {
        const char16_t* weather;
        uint32_t asyncPhases;
    };
    // The rows run in order on one manager. "RAIN" after "rain" is the same weather, so the map
    // stays and the phase count remains 1. "snow" is a change and runs a second phase, and "Snow"
    // leaves it at 2.
    const Case kCases[] = {{u"rain", 1}, {u"RAIN", 1}, {u"snow", 2}, {u"Snow", 2}};
    MapMgr* manager = Manager();
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.weather)));
        ASSERT_TRUE(manager->Load(TestMap(), c.weather, true));
        EXPECT_EQ(manager->AsyncPhaseCount(), c.asyncPhases);
        EXPECT_FALSE(manager->IsLoading());
        EXPECT_FALSE(manager->IsBusy());
    }
    // The last load said "Snow", so the weather is kept in lower case.
    EXPECT_EQ(manager->Weather(), u"snow");
}

TEST_F(MapMgrTest, AMissingMapFailsAndLeavesNothingLoading) {
    MapMgr* manager = Manager();
    EXPECT_FALSE(manager->Load(tpk::fs::PathKey(u"app:/Map/None.mac"), u"clear", true));
    EXPECT_FALSE(manager->IsLoading());
    EXPECT_EQ(manager->AsyncPhaseCount(), 0u);
    // The weather of a failed load is not remembered.
    EXPECT_TRUE(manager->Weather().empty());
}

TEST_F(MapMgrTest, AMapPreparedInTheBackgroundIsTakenOverWithItsRecordedSetUp) {
    MapMgr* manager = Manager();
    // Makes the manager reachable as the resource holder for maps, which the next line looks up.
    map::InstallMapManager();
    tpk::res::ResourceHolder* holder = tpk::res::GetResourceHolder(tpk::res::HeldKind::Map);
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(holder->Acquire(TestMap()), nullptr);
    EXPECT_TRUE(manager->IsAsyncDone());
    // Being done in the background is not the end of the load: it counts as loading until Load
    // takes the map over.
    EXPECT_TRUE(manager->IsLoading());
    EXPECT_EQ(manager->AsyncPhaseCount(), 1u);
    // A step while the loading thread owns the queue leaves it alone.
    ph::Ref<ph::Shape> shape = ph::CreateBoxShape({1.0f, 1.0f, 1.0f, 0.0f});
    // The body is never added directly, so its being in the world later can come from the recorded
    // command alone.
    ph::RigidBodyInfo info;
    info.m_shape = shape.Get();
    info.m_motionType = ph::MotionType::Fixed;
    ph::Ref<ph::RigidBody> body = ph::RigidBody::Create(info);
    ph::RigidBody* bodies[] = {body.Get()};
    ASSERT_TRUE(manager->RecordAddEntities(bodies, 1));
    // The size is noted because an unchanged queue and a body without a world together show that
    // the step neither ran nor dropped the command.
    const size_t recorded = manager->commandQueue.Size();
    manager->OnWorldStepBegin();
    EXPECT_EQ(manager->commandQueue.Size(), recorded);
    EXPECT_EQ(body->GetWorld(), nullptr);
    // The snapshot of the first phase is what a take-over replays.
    manager->snapshotQueue.Assign(manager->commandQueue);
    // Takes over the prepared map instead of loading it again, so the phase count stays at 1 while
    // the recorded add is carried out.
    ASSERT_TRUE(manager->Load(TestMap(), u"clear", true));
    EXPECT_EQ(manager->AsyncPhaseCount(), 1u);
    EXPECT_EQ(body->GetWorld(), World());
    // Loading it again replays the set-up: the body is queued once more
    // (and stays in the world once).
    ASSERT_TRUE(manager->Load(TestMap(), u"clear", true));
    EXPECT_EQ(manager->AsyncPhaseCount(), 1u);
    // One reference is the test's and one the world's. The repeated add leaves none behind.
    EXPECT_EQ(body->GetReferenceCount(), 2);
    map::UninstallMapManager();
}

TEST_F(MapMgrTest, AReplayedSnapshotLeavesEachEntityOnceInTheAdds) {
    MapMgr* manager = Manager();
    ph::Ref<ph::Shape> shape = ph::CreateBoxShape({1.0f, 1.0f, 1.0f, 0.0f});
    ph::RigidBodyInfo info;
    info.m_shape = shape.Get();
    info.m_motionType = ph::MotionType::Fixed;
    ph::Ref<ph::RigidBody> a = ph::RigidBody::Create(info);
    ph::Ref<ph::RigidBody> b = ph::RigidBody::Create(info);
    manager->entityBatch.QueueAdd(a.Get());
    manager->entityBatch.QueueAdd(b.Get());
    // Records the bodies that are already pending, so running the queue adds each of them a second
    // time. The batch moves a repeated body to the end instead of holding it twice.
    manager->RecordEntityList();
    manager->commandQueue.Execute(manager);
    ASSERT_EQ(manager->entityBatch.Adds().size(), 2u);
    // The test's reference and one from the batch, in spite of the two adds.
    EXPECT_EQ(a->GetReferenceCount(), 2);
    EXPECT_EQ(b->GetReferenceCount(), 2);
}

TEST_F(MapMgrTest, DamageReachesLiveObjectsOnceWithTheLinkedFlag) {
    MapMgr* manager = Manager();
    auto first = MakeObject();
    auto second = MakeObject();
    // The middle slot is empty on purpose, so that index 1 names no object.
    manager->objects = {first, {}, second};
    DamageInfo damage;
    damage.flags = 0x1;
    // Neither a null index list nor a list with a count of zero reaches an object.
    manager->ApplyDamageToObjects(nullptr, 0, damage);
    const uint32_t none[] = {0};
    manager->ApplyDamageToObjects(none, 0, damage);
    auto* a = static_cast<BreakRecorder*>(first.Get());
    auto* b = static_cast<BreakRecorder*>(second.Get());
    EXPECT_TRUE(a->breaks.empty());
    // Index 1 is the empty slot and 99 lies past the three objects. Both are passed over without
    // stopping the rest of the list.
    const uint32_t indices[] = {2, 1, 0, 99};
    manager->ApplyDamageToObjects(indices, 4, damage);
    // The caller's damage keeps its flags, so the extra bit is set on a copy.
    EXPECT_EQ(damage.flags, 0x1);
    ASSERT_EQ(a->breaks.size(), 1u);
    // The recorded flags are the given 0x1 joined with 0x4, which makes 0x5.
    EXPECT_EQ(a->breaks[0], (std::pair<uint32_t, uint16_t>{0, 0x5}));
    ASSERT_EQ(b->breaks.size(), 1u);
    EXPECT_EQ(b->breaks[0], (std::pair<uint32_t, uint16_t>{2, 0x5}));
}

TEST_F(MapMgrTest, CollapseRequestsAreMadeAtTheNextUpdateOnlyWhileAMapIsLoaded) {
    CountingCollapses factory;
    MapMgr::SetCollapseFactory(&factory);
    MapMgr* manager = Manager();
    const uint8_t placementData[16] = {};
    // A placement that is not null is what marks a map as loaded for the requests below. The array
    // is local, so it has to stay until Unload clears the pointer.
    manager->placement = placementData;
    map::CollapseParam plain;
    map::CollapseParam withRemainder;
    withRemainder.fixedRemainder = true;
    auto requester = MakeObject();
    // The last argument asks for the requester to be removed once the collapse is made. The second
    // request has no requester and passes false.
    manager->RequestCollapse(tpk::ut::WeakPtr<xgs::game::SceneObject>(requester), tpk::mt::kIdentityMatrix, plain,
                             true);
    manager->RequestCollapse({}, tpk::mt::kIdentityMatrix, withRemainder, false);
    // Requests wait for the update: nothing has been made yet and the requester is still in place.
    EXPECT_EQ(factory.collapses, 0);
    EXPECT_FALSE(requester->IsRemoving());
    manager->Update();
    // Both requests make a collapse, but just the one with fixedRemainder also makes a remainder.
    EXPECT_EQ(factory.collapses, 2);
    EXPECT_EQ(factory.fixed, 1);
    // The request died with the update and took its requester along.
    EXPECT_TRUE(requester->IsRemoving());
    // After an unload (placement null) a request makes nothing.
    manager->Unload();
    EXPECT_EQ(manager->placement, nullptr);
    manager->RequestCollapse({}, tpk::mt::kIdentityMatrix, withRemainder, false);
    // The request is turned away when it is made, rather than being kept and dropped at the
    // update.
    EXPECT_EQ(manager->PendingCollapseCount(), 0u);
    manager->Update();
    EXPECT_EQ(factory.collapses, 2);
    EXPECT_EQ(factory.fixed, 1);
    // The factory is a local of this test, so the static pointer must not outlive it.
    MapMgr::SetCollapseFactory(nullptr);
}

TEST_F(MapMgrTest, TheWindAdvancesUnlessTheSceneIsPausedAndWrapsBeforeOverflow) {
    MapMgr* manager = Manager();
    ASSERT_TRUE(manager->Load(TestMap(), u"clear", true));
    // Starts from a known phase, because the load itself is free to have moved it.
    manager->windPhase = 0.0f;
    manager->Update();
    EXPECT_FLOAT_EQ(manager->windPhase, 0.0125f);
    // One step of 0.0125 from zero, put through a sine and scaled by the default wind of 0.3,
    // which gives about 0.00375.
    EXPECT_FLOAT_EQ(manager->windValue, std::sin(0.0125f) * 0.3f);
    // With all pause flags set, the update must leave the phase where it is.
    m_system->SetPauseFlags(0xFFFFFFFFu);
    manager->Update();
    EXPECT_FLOAT_EQ(manager->windPhase, 0.0125f);
    m_system->SetPauseFlags(0);
    // The sum would be 2.7e38, which a float can still hold. The phase is expected to restart at
    // -1.7014118e38, about minus half of the largest float, so it turns back well before it could
    // become infinite.
    manager->windStep = 1.0e38f;
    manager->windPhase = 1.7e38f;
    manager->Update();
    EXPECT_FLOAT_EQ(manager->windPhase, -1.7014118e38f);
}

TEST_F(MapMgrTest, SceneEndEmptiesTheQueueAndMakesFreshManagersAndEnvironment) {
    MapMgr* manager = Manager();
    uint8_t payload[16] = {};
    // The callback never runs. The record is there to give the queue something to lose.
    manager->commandQueue.Push16([](void*, const uint8_t* p) { return p + 16; }, payload);
    // Holding on to the old environment keeps its memory in use, so the new one cannot turn up at
    // the same address and make the comparison below fail by chance.
    auto before = manager->GetEnvironment();
    manager->OnSceneEnd();
    EXPECT_EQ(manager->commandQueue.Size(), 0u);
    EXPECT_NE(manager->GetEnvironment().Get(), before.Get());
    ASSERT_TRUE(manager->Trees());
    ASSERT_TRUE(manager->Grass());
    ASSERT_TRUE(manager->Cables());
    // Fresh managers come with their starting values, 35 and 2000 for trees and 50 and 2000 for
    // grass.
    EXPECT_EQ(manager->Trees()->First(), 35.0f);
    EXPECT_EQ(manager->Trees()->Second(), 2000.0f);
    EXPECT_EQ(manager->Grass()->First(), 50.0f);
    EXPECT_EQ(manager->Grass()->Second(), 2000.0f);
}

TEST_F(MapMgrTest, MapParamsReadTheRootAndItsThreeNodes) {
    datakit::TpoWriter havok;
    havok.Add(u"friction", datakit::TpoNode::Float(0.75f));
    datakit::TpoWriter root;
    // The inner table is big-endian inside a little-endian root, so each has to be read in its own
    // byte order.
    root.Add(u"Havok", datakit::TpoNode::Data(havok.Write(datakit::Endian::Big)));
    // A number where a nested table is expected: the Sound node stays unattached, just like
    // Effect, which has no key at all.
    root.Add(u"Sound", datakit::TpoNode::Int(3));
    ASSERT_TRUE(WriteFile("MAP/MAP_PARAMS.TPO", root.Write(datakit::Endian::Little)));
    // The file is written before this call because no LoadMapParams comes between here and the
    // first check.
    MapMgr* manager = Manager();
    ASSERT_TRUE(manager->Params()->HasRoot());
    EXPECT_FLOAT_EQ(manager->Params()->Havok().GetFloat(u"friction"), 0.75f);
    EXPECT_FALSE(manager->Params()->Sound().IsAttached());
    EXPECT_FALSE(manager->Params()->Effect().IsAttached());
    // Replaces the file with plain text, so reading it again has to report failure.
    ASSERT_TRUE(WriteFile("MAP/MAP_PARAMS.TPO", std::string("not a parameter file")));
    EXPECT_FALSE(manager->LoadMapParams());
}

}  // namespace

namespace {

// Notes what the manager asks for and returns a plain base preload, so the slot is filled without
// building a real model.
class RecordingPreloads : public map::PreloadFactory {
public:
    struct Made {
        map::PreloadKind kind;
        uint32_t index;
        std::u16string baseName;
        bool colors;
    };
    tpk::ut::SmartPtr<map::Preload_Base> Create(map::PreloadKind kind, const map::PreloadParam& param) override {
        // The name is copied into a string because it is read after the load has ended. A null
        // name is noted as an empty one.
        made.push_back({kind, param.index, param.baseName ? param.baseName : u"", param.colors.nameBytes != nullptr});
        return tpk::ut::MakeShared<map::Preload_Base>(param);
    }
    std::vector<Made> made;
};

TEST_F(MapMgrTest, EveryPlacementEntryGetsTheSlotOfItsPreloadByExactExtension) {
    datakit::TpoWriter animated;
    animated.Add(u"HAS_ANIMATION", datakit::TpoNode::Int(1));
    datakit::TpoWriter plain;
    plain.Add(u"CULL_DISTANCE", datakit::TpoNode::Float(10.0f));
    struct Class {
        const char16_t* name;
        std::optional<std::vector<uint8_t>> params;
    };
    // Each class gets one entry, so a row's position is also its slot. Extensions are compared
    // exactly, which leaves HOUSE.MDX without a preload. missing.shfb has no file in the archive
    // and tree.trb makes nothing. broken.mdx has unreadable parameters but is still made as a
    // plain model.
    const Class kClasses[] = {
        {u"tower.mosb", plain.Write(datakit::Endian::Little)},
        {u"house.mdx", plain.Write(datakit::Endian::Little)},
        {u"flag.mdx", animated.Write(datakit::Endian::Little)},
        {u"HOUSE.MDX", plain.Write(datakit::Endian::Little)},
        {u"ground.shfb", std::nullopt},
        {u"missing.shfb", std::nullopt},
        {u"tree.trb", std::nullopt},
        {u"broken.mdx", std::vector<uint8_t>(16, 0x5A)},
    };
    datakit::MapbSpec placement;
    for (const Class& c : kClasses) {
        datakit::MapbClassSpec record;
        record.name = c.name;
        record.params = c.params;
        placement.classes.push_back(record);
        datakit::MapbEntrySpec entry;
        // The class was pushed just above, so it is the last one.
        entry.classIndex = static_cast<int32_t>(placement.classes.size() - 1);
        placement.entries.push_back(entry);
    }
    datakit::MapbEntrySpec loose;
    // An entry that belongs to no class still takes a slot, which stays empty.
    loose.classIndex = -1;
    placement.entries.push_back(loose);
    datakit::MarcSpec files;
    // Stored big-endian: the load converts it.
    files.entries.push_back(datakit::MarcEntry(u"map.mapb", datakit::WriteMapb(placement, datakit::Endian::Big)));
    files.entries.push_back(datakit::MarcEntry(u"map.mapo", datakit::WriteMapo({})));
    files.entries.push_back(datakit::MarcEntry(u"ground.shfb", {1}));
    // Found through the base name "ground", this file is what gives the fourth preload its
    // colours.
    files.entries.push_back(datakit::MarcEntry(u"ground.cols.tpo", {2}));
    ASSERT_TRUE(WriteFile("Map/Placed.mac", datakit::WriteMarc(files)));
    ASSERT_TRUE(WriteFile("Map/Placed.rab", datakit::WriteModelArchive({})));

    RecordingPreloads factory;
    MapMgr::SetPreloadFactory(&factory);
    testsupport::TraceCapture trace;
    // The result is kept and not asserted at once, so that the factory is taken out even when the
    // load fails. An ASSERT here would return with the static pointer still set to a local.
    const bool loaded = Manager()->Load(tpk::fs::PathKey(u"app:/Map/Placed.mac"), u"clear", true);
    MapMgr::SetPreloadFactory(nullptr);
    ASSERT_TRUE(loaded);
    using K = map::PreloadKind;
    struct Expected {
        K kind;
        uint32_t index;
    };
    // Preloads are made in entry order, with the entry's own index. The gaps at 3, 5, 6 and 8 are
    // the entries that make nothing.
    const Expected kMade[] = {{K::Structure, 0}, {K::Model, 1}, {K::AnimationModel, 2}, {K::Shf, 4}, {K::Model, 7}};
    // Fatal, because the loops and checks below index into the recorded list.
    ASSERT_EQ(factory.made.size(), std::size(kMade));
    for (size_t i = 0; i < std::size(kMade); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(factory.made[i].kind, kMade[i].kind);
        EXPECT_EQ(factory.made[i].index, kMade[i].index);
    }
    EXPECT_EQ(factory.made[3].baseName, u"ground");
    EXPECT_TRUE(factory.made[3].colors);
    const auto& preloads = Manager()->preloads;
    // Empty slots are kept, so a position in this list always equals the position in the
    // placement: nine entries give nine slots.
    ASSERT_EQ(preloads.size(), placement.entries.size());
    for (size_t i = 0; i < preloads.size(); ++i) {
        SCOPED_TRACE(i);
        const bool made = i == 0 || i == 1 || i == 2 || i == 4 || i == 7;
        EXPECT_EQ(static_cast<bool>(preloads[i]), made);
    }
    EXPECT_TRUE(trace.Contains("invalid TPO data : "));
}

TEST_F(MapMgrTest, AMapWithoutPlacementOrWithADamagedOneFails) {
    struct Case {
        const char* name;
        std::vector<datakit::MarcEntrySpec> entries;
        const char* trace;
    };
    std::vector<uint8_t> damaged = datakit::WriteMapb({});
    damaged[36] = 0x40;  // entries past the end
    // It makes no difference which of the two files is missing: both cases give the same message.
    // The damaged file gets further and fails on its own contents.
    const Case kCases[] = {
        {"no map.mapb", {datakit::MarcEntry(u"map.mapo", datakit::WriteMapo({}))}, "no map.mapo or map.mapb"},
        {"no map.mapo", {datakit::MarcEntry(u"map.mapb", datakit::WriteMapb({}))}, "no map.mapo or map.mapb"},
        {"damaged map.mapb",
         {datakit::MarcEntry(u"map.mapb", damaged), datakit::MarcEntry(u"map.mapo", datakit::WriteMapo({}))},
         "placement entries outside"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        datakit::MarcSpec files;
        files.entries = c.entries;
        ASSERT_TRUE(WriteFile("Map/Bad.mac", datakit::WriteMarc(files)));
        ASSERT_TRUE(WriteFile("Map/Bad.rab", datakit::WriteModelArchive({})));
        testsupport::TraceCapture trace;
        EXPECT_FALSE(Manager()->Load(tpk::fs::PathKey(u"app:/Map/Bad.mac"), u"clear", true));
        EXPECT_TRUE(trace.Contains(c.trace));
        EXPECT_FALSE(Manager()->IsLoading());
        EXPECT_EQ(Manager()->placement, nullptr);
        // Leaves the manager empty for the next case, which writes its archive under the same
        // name.
        Manager()->Unload();
    }
}

}  // namespace

namespace {

// The step lines of the trace, each "<label> = <seconds with four places>".
std::vector<std::string> StepLabels(const testsupport::TraceCapture& trace) {
    std::vector<std::string> labels;
    for (const std::string& line : trace.Lines()) {
        for (const char16_t* step : map::kMapLoadSteps) {
            const std::string label = tpk::text::Utf16ToUtf8(step);
            // Searching backwards from position 0 can match at the start alone, so this keeps
            // lines that begin with the label and " = ".
            if (line.rfind(label + " = ", 0) != 0) continue;
            // The 3 skips the " = " after the label.
            const std::string seconds = line.substr(label.size() + 3);
            const size_t dot = seconds.find('.');
            EXPECT_NE(dot, std::string::npos) << line;
            // The check above does not end the function, so the position may be used only when a
            // point was found.
            if (dot != std::string::npos) {
                // Asks for exactly four digits after the point, followed by some other character.
                // In "0.0123x" the point is at 1 and the first non-digit at 6, which is 1 + 5. A
                // line that ended after the digits would not pass.
                EXPECT_EQ(seconds.find_first_not_of("0123456789", dot + 1), dot + 5) << line;
            }
            labels.push_back(label);
        }
    }
    return labels;
}

TEST_F(MapMgrTest, TheNineStepsAreTimedInOrderAndAMissingArchiveStopsAtTheFirst) {
    testsupport::TraceCapture trace;
    ASSERT_TRUE(Manager()->Load(TestMap(), u"clear", true));
    std::vector<std::string> all;
    for (const char16_t* step : map::kMapLoadSteps) all.push_back(tpk::text::Utf16ToUtf8(step));
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all.front(), "map::async::rab_init");
    EXPECT_EQ(all.back(), "rmpa_cable_init");
    // Equal lists mean that each step was traced once and in table order.
    EXPECT_EQ(StepLabels(trace), all);
    // No weather archive: a warning, and the load goes on.
    EXPECT_TRUE(trace.Contains("TEST_CLEAR.RAB"));

    // There is no model archive of this name, so the load fails in its first step. That step is
    // still timed and traced.
    ASSERT_TRUE(WriteFile("Map/NoArchive.mac", datakit::WriteMarc({})));
    // Drops the lines of the first load, which would otherwise be counted again.
    trace.Clear();
    EXPECT_FALSE(Manager()->Load(tpk::fs::PathKey(u"app:/Map/NoArchive.mac"), u"clear", true));
    EXPECT_EQ(StepLabels(trace), std::vector<std::string>{"map::async::rab_init"});
}

// A map whose "map.rmpa" holds the given area groups.
std::vector<uint8_t> MapWithAreas(const std::vector<datakit::RmpaGroupSpec<datakit::RmpaAreaSetSpec>>& groups,
                                  bool withRmpa = true) {
    // The mission data is stored big-endian, so the load has to convert it. Without it the archive
    // still holds the two files a map needs.
    datakit::RmpaSpec rmpa;
    rmpa.areaGroups = groups;
    datakit::MarcSpec files;
    files.entries.push_back(datakit::MarcEntry(u"map.mapb", datakit::WriteMapb({})));
    files.entries.push_back(datakit::MarcEntry(u"map.mapo", datakit::WriteMapo({})));
    if (withRmpa) files.entries.push_back(datakit::MarcEntry(u"map.rmpa", datakit::WriteRmpa(rmpa, datakit::Endian::Big)));
    return datakit::WriteMarc(files);
}

datakit::RmpaAreaSetSpec AreaSet(const char16_t* name, const char16_t* shape, int32_t field10 = 1) {
    datakit::RmpaAreaShapeSpec box;
    // Centre and half extents give x from -90 to 110, y from -595 to 605 and z from -70 to 30.
    box.centre = {10.0f, 5.0f, -20.0f, 1.0f};
    box.halfExtents = {100.0f, 600.0f, 50.0f, 0.0f};
    datakit::RmpaAreaSpec area;
    area.name = u"area";
    area.shapeType = shape;
    area.shapes.push_back(box);
    datakit::RmpaAreaSetSpec set;
    set.name = name;
    set.field10 = field10;
    set.areas.push_back(area);
    return set;
}

// Adds the singletons that take in a map's mission data: move areas and water go to
// MoveAreaManager, and the mission data itself is registered with MissionMgr.
class MapMissionDataTest : public MapMgrTest {
protected:
    void SetUp() override {
        MapMgrTest::SetUp();
        MoveAreaManager::CreateInstance();
        MissionMgr::CreateInstance();
    }
    void TearDown() override {
        // The map manager goes first, because its mission data is registered with MissionMgr,
        // which therefore has to outlive it.
        map::MapMgr::DestroyInstance();
        MissionMgr::DestroyInstance();
        MoveAreaManager::DestroyInstance();
        MapMgrTest::TearDown();
    }
    static MoveAreaManager& Area() { return *MoveAreaManager::GetInstance(); }
};

TEST_F(MapMissionDataTest, OnlyAMoveLimitRectangleFirstInTheFirstNonEmptyGroupSetsTheBox) {
    using Group = datakit::RmpaGroupSpec<datakit::RmpaAreaSetSpec>;
    struct Case {
        const char* name;
        std::vector<Group> groups;
        bool sets;
    };
    // The box is set when the first area set of the first group that has any is named
    // "move_limit", is a "Rectangle" and has a nonzero field10. Empty groups are passed over, but
    // a different set in front ends the search, even if a fitting one follows in that group or the
    // next.
    const Case kCases[] = {
        {"the rectangle", {{u"g", {AreaSet(u"move_limit", u"Rectangle")}, {}}}, true},
        {"after an empty group", {{u"empty", {}, {}}, {u"g", {AreaSet(u"move_limit", u"Rectangle")}, {}}}, true},
        {"another name", {{u"g", {AreaSet(u"moveLimit", u"Rectangle")}, {}}}, false},
        {"a sphere", {{u"g", {AreaSet(u"move_limit", u"Sphere")}, {}}}, false},
        {"word 0x10 zero", {{u"g", {AreaSet(u"move_limit", u"Rectangle", 0)}, {}}}, false},
        {"second in its group", {{u"g", {AreaSet(u"other", u"Rectangle"), AreaSet(u"move_limit", u"Rectangle")}, {}}}, false},
        {"in the second group", {{u"g", {AreaSet(u"other", u"Rectangle")}, {}}, {u"h", {AreaSet(u"move_limit", u"Rectangle")}, {}}}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Clears the box of the case before, so that the cases that set nothing really find the
        // defaults.
        Area().Reset();
        ASSERT_TRUE(WriteFile("Map/Areas.mac", MapWithAreas(c.groups)));
        ASSERT_TRUE(WriteFile("Map/Areas.rab", datakit::WriteModelArchive({})));
        ASSERT_TRUE(Manager()->Load(tpk::fs::PathKey(u"app:/Map/Areas.mac"), u"clear", true));
        ASSERT_TRUE(Manager()->MissionData());
        if (c.sets) {
            // The centre minus and plus the half extent: 10 - 100 = -90 and 10 + 100 = 110.
            EXPECT_FLOAT_EQ(Area().boxMin.x, -90.0f);
            EXPECT_FLOAT_EQ(Area().boxMax.x, 110.0f);
            // The lower y does not come from the rectangle, which would give 5 - 600 = -595, but
            // from the fixed floor. The upper one does: 5 + 600 = 605.
            EXPECT_FLOAT_EQ(Area().boxMin.y, MoveAreaManager::kFloor);
            EXPECT_FLOAT_EQ(Area().boxMax.y, 605.0f);
            EXPECT_FLOAT_EQ(Area().boxMin.z, -70.0f);
            EXPECT_FLOAT_EQ(Area().boxMax.z, 30.0f);
        } else {
            EXPECT_FLOAT_EQ(Area().boxMin.x, MoveAreaManager::kDefaultMin.x);
            EXPECT_FLOAT_EQ(Area().boxMax.z, MoveAreaManager::kDefaultMax.z);
        }
        Manager()->Unload();
    }
}

TEST_F(MapMissionDataTest, TheMapsMissionDataIsRegisteredUntilUnload) {
    using Group = datakit::RmpaGroupSpec<datakit::RmpaAreaSetSpec>;
    ASSERT_TRUE(WriteFile("Map/Areas.mac", MapWithAreas({Group{u"g", {AreaSet(u"move_limit", u"Rectangle")}, {}}})));
    ASSERT_TRUE(WriteFile("Map/Areas.rab", datakit::WriteModelArchive({})));
    rmpaManager& maps = MissionMgr::GetInstance()->GetMaps();
    ASSERT_TRUE(Manager()->Load(tpk::fs::PathKey(u"app:/Map/Areas.mac"), u"clear", true));
    EXPECT_EQ(maps.EntryCount(), 1u);
    EXPECT_TRUE(maps.FindAreaSet(u"move_limit"));
    EXPECT_NE(Manager()->missionMapData, nullptr);
    // Another weather reloads the map: still one entry.
    ASSERT_TRUE(Manager()->Load(tpk::fs::PathKey(u"app:/Map/Areas.mac"), u"rain", true));
    EXPECT_EQ(maps.EntryCount(), 1u);
    Manager()->Unload();
    // Unload takes the entry out of the mission maps and also drops the manager's own hold on the
    // data.
    EXPECT_EQ(maps.EntryCount(), 0u);
    EXPECT_FALSE(Manager()->MissionData());
    EXPECT_EQ(Manager()->missionMapData, nullptr);
}

// Preloads that announce one water area each, as water-area classes do.
class WaterPreloads : public map::PreloadFactory {
public:
    tpk::ut::SmartPtr<map::Preload_Base> Create(map::PreloadKind, const map::PreloadParam& param) override {
        map::MapWaterArea area;
        // The area gets a raw pointer to the factory's shape, so the factory has to live at least
        // as long as the queued area.
        area.shape = shape.Get();
        area.position[0] = 3.0f;
        area.position[1] = -2.0f;
        // A quarter turn about y.
        area.rotation[1] = 0.70710677f;
        // A turn by 90 degrees about y has the sine and cosine of 45 degrees, both 0.7071, as its
        // y and w parts.
        area.rotation[3] = 0.70710677f;
        // Called while the map is loading, so the area is queued with the manager before the
        // mission data decides what becomes of it.
        param.manager->RecordWaterArea(area);
        return tpk::ut::MakeShared<map::Preload_Base>(param);
    }
    ph::Ref<ph::Shape> shape = ph::CreateBoxShape({4.0f, 1.0f, 2.0f, 0.0f});
};

TEST_F(MapMissionDataTest, QueuedWaterAreasBecomePhantomsOnlyWithMissionMapData) {
    datakit::MapbSpec placement;
    datakit::MapbClassSpec pond;
    pond.name = u"pond.mdx";
    placement.classes.push_back(pond);
    placement.entries.resize(1);
    for (bool withRmpa : {false, true}) {
        SCOPED_TRACE(withRmpa);
        datakit::MarcSpec files;
        files.entries.push_back(datakit::MarcEntry(u"map.mapb", datakit::WriteMapb(placement)));
        files.entries.push_back(datakit::MarcEntry(u"map.mapo", datakit::WriteMapo({})));
        // The mission file is empty, since its presence alone is what the water areas depend on.
        if (withRmpa) files.entries.push_back(datakit::MarcEntry(u"map.rmpa", datakit::WriteRmpa({}, datakit::Endian::Little)));
        ASSERT_TRUE(WriteFile("Map/Water.mac", datakit::WriteMarc(files)));
        ASSERT_TRUE(WriteFile("Map/Water.rab", datakit::WriteModelArchive({})));
        WaterPreloads factory;
        MapMgr::SetPreloadFactory(&factory);
        const bool loaded = Manager()->Load(tpk::fs::PathKey(u"app:/Map/Water.mac"), u"clear", true);
        MapMgr::SetPreloadFactory(nullptr);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(Area().GetWaterCount(), withRmpa ? 1u : 0u);
        // Without mission data the area stays queued with the manager. With it, the area moves
        // over and the queue is left empty.
        EXPECT_EQ(Manager()->waterAreas.size(), withRmpa ? 0u : 1u);
        if (withRmpa) {
            // The phantom stands where the area said, turned as it said: the
            // box's long side runs along z.
            ph::RayInput ray;
            // The ray runs along z through the area's centre. The half extent of 4 lay along x and
            // is turned onto z, so the hit is expected at z = 4, a fraction of 0.3 on the way from
            // 10 to -10. An unturned box would be hit at z = 2.
            ray.from = {3.0f, -2.0f, 10.0f, 0.0f};
            ray.to = {3.0f, -2.0f, -10.0f, 0.0f};
            ray.filterInfo = MoveAreaManager::kWaterFilterInfo;
            ph::ClosestRayHitCollector hit;
            World()->CastRay(ray, hit);
            ASSERT_TRUE(hit.HasHit());
            EXPECT_NEAR(ray.from.z + (ray.to.z - ray.from.z) * hit.GetHit().fraction, 4.0f, 0.05f);
        }
        // Unloads while this round's factory, and with it the shape, still exists.
        Manager()->Unload();
    }
}

}  // namespace
