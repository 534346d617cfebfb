// An animated map object loaded with its map: a clip that plays once holds
// its end while the clock runs on, a looping one takes one length off; the
// node pose and the material times move only on steps after a drawn frame;
// damaged clip or material data is traced and animates nothing; a break asks
// the map manager for the collapse of the object's one crash part (wave
// falling for kinds 1 and 11), which takes the object along, and without a
// crash part still wakes the bodies around it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/visibility/System.h"
#include "map/loading/MapMgr.h"
#include "map/objects/MapObject_AnimationModel.h"
#include "map/objects/MapObject_CrashModel.h"
#include "map/preload/MapPreloads.h"
#include "map/preload/Preload_AnimationModel.h"
#include "map/rendering/RenderDebris.h"
#include "map/resource/MapResourceHolders.h"
#include "map/physics/RigidBody.h"
#include "platform/physics/Body.h"
#include "platform/physics/Shape.h"
#include "platform/physics/World.h"
#include "tests/map/MapRig.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/map/CrashPieceWriter.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/map/MarcWriter.h"
#include "tools/datakit/physics/MapCollisionWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace animation_model_test {

namespace ph = pal::physics;
using map::MapObject_AnimationModel;
using SceneHandle = tpk::ut::SmartPtr<xgs::game::SceneObject>;

constexpr float kMillGrey[4] = {0.6f, 0.6f, 0.55f, 1.0f};
// The mill stands away from the origin, so a root matrix or collapse request that lost the
// object's position would fail the checks against this value.
constexpr float kMillX = 10.0f;

// The sails turn about z through 0, 0.5 and 1 radian, 50 frames apart (a
// clip of 100 frames), two units above the mill's root.
std::vector<uint8_t> SailsClip(bool loops) {
    datakit::CanmSpec spec;
    // The node below refers to these tracks by index: 0 is the constant offset of two units in y,
    // 1 the turning. Reordering them would swap the two.
    spec.tracks = {datakit::ConstantTrack(0.0f, 2.0f, 0.0f),
                   datakit::KeyedTrack({{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 1.0f}})};
    datakit::CanmClipSpec clip;
    clip.name = u"turn";
    clip.flags = loops ? 1 : 0;
    // Three keys 50 frames apart span (3 - 1) x 50 = 100 frames. Keep interval, key count and
    // length in step when changing one of them.
    clip.keyInterval = 50.0f;
    clip.keyCount = 3;
    clip.length = 100.0f;
    // Sails() looks the node up in the model by this same name, so a rename here has to be made in
    // the mill model as well.
    clip.nodes = {datakit::CanmNode(u"sails", 0, 1)};
    spec.clips = {clip};
    return datakit::WriteCanm(spec);
}

// The mill's material "Box" darkens over 60 frames, looping.
std::vector<uint8_t> MillLight() {
    datakit::MtabSpec spec;
    spec.loop = true;
    spec.length = 60.0f;
    // The last key lies at frame 60, the same as the block's length, so the darkening runs over
    // the whole loop.
    spec.tracks.push_back({u"Box", {{"color", {{1, 0, {{0.0f, 1.0f}, {60.0f, 0.2f}}}}}}});
    return datakit::WriteMtab(spec);
}

// The two halves of the mill that fall when it breaks.
const std::vector<datakit::CrashPieceSpec>& MillPieces() {
    // Both the crash model and its piece collision are built from this one list, which keeps the
    // two in agreement. It is static because callers get a reference.
    static const std::vector<datakit::CrashPieceSpec> pieces = {{u"Left", {-0.52f, 0.0f, 0.0f}, {0.5f, 1.0f, 1.0f}, 0},
                                                                {u"Right", {0.52f, 0.0f, 0.0f}, {0.5f, 1.0f, 1.0f}, 0}};
    return pieces;
}

// The parts of the mill that tests vary. The defaults describe an intact mill with a looping clip,
// a bound material and a crash part.
struct MillFiles {
    int32_t kind = 0;
    std::vector<uint8_t> clip = SailsClip(true);
    std::vector<uint8_t> light = MillLight();
    bool crashPart = true;  // the crash part names its piece collision
};

class AnimationModelTest : public maptest::MapObjectsRig {
protected:
    void SetUp() override {
        maptest::MapObjectsRig::SetUp();
        // A failed ASSERT in the rig's SetUp only returns from that function, so this one has to
        // stop by itself.
        if (HasFatalFailure()) return;
        map::InstallCollapseFactory();
    }
    void TearDown() override {
        // The factory goes before the map is unloaded. The manager may be missing if the rig's
        // set-up failed, hence the null check on the next line.
        map::UninstallCollapseFactory();
        if (map::MapMgr* manager = map::MapMgr::GetInstance()) manager->Unload();
        maptest::MapObjectsRig::TearDown();
    }

    // One mill at x = 10 whose default action plays "sails.canm" and
    // "sails.mta"; its object record names its crash part.
    MapObject_AnimationModel* Load(const MillFiles& files) {
        // Load writes three archives and then loads the map: Test.mac holds the placement, the
        // objects and both animations, Test.rab the two models, Test.mad the collision. The file
        // names in these parameters must match the entries added to Test.mac below.
        datakit::TpoWriter params;
        params.Add(u"HAS_ANIMATION", datakit::TpoNode::Int(1));
        params.Add(u"DefaultAction", datakit::TpoNode::Int(0));
        params.Add(u"Action_00_Filename_00", datakit::TpoNode::String(u"sails.canm"));
        params.Add(u"Action_00_Filename_01", datakit::TpoNode::String(u"sails.mta"));
        params.Add(u"Type", datakit::TpoNode::String(u"mill"));
        datakit::MapbClassSpec mill;
        mill.name = u"Mill.mdx";
        mill.kind = files.kind;
        // Well above the amount of 1 that Break() deals, so in these tests it is the break flag
        // that brings the mill down, not the amount of damage.
        mill.durability = 25.0f;
        mill.radius = 50.0f;
        mill.collision = 1;
        mill.params = params.Write(datakit::Endian::Little);
        datakit::MapbEntrySpec entry;
        entry.position[0] = kMillX;
        entry.key[0] = 4;
        datakit::MapbSpec placement;
        placement.classes = {mill};
        placement.entries = {entry};
        datakit::MapoSpec objects;
        objects.records.resize(1);
        objects.objects.push_back(maptest::CrashPartObject(u"mill", files.crashPart));
        datakit::MarcSpec map;
        map.entries.push_back(datakit::MarcEntry(u"map.mapb", datakit::WriteMapb(placement)));
        map.entries.push_back(datakit::MarcEntry(u"map.mapo", datakit::WriteMapo(objects)));
        map.entries.push_back(datakit::MarcEntry(u"sails.canm", files.clip));
        map.entries.push_back(datakit::MarcEntry(u"sails.mta", files.light));
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void. A
        // failed load shows up as a null result, which the tests check.
        EXPECT_TRUE(WriteFile("Map/Test.mac", datakit::WriteMarc(map)));
        datakit::MdbSpec crash = datakit::CrashPieceModelSpec(MillPieces(), {{0.6f, 0.6f, 0.55f, 1.0f}});
        crash.materials[0].templateName = u"map_lit";
        EXPECT_TRUE(WriteFile("Map/Test.rab", datakit::WriteModelArchive({{u"Mill.mdb", u"Model", maptest::MillModel(kMillGrey)},
                                                                          {u"MillCrash.mdb", u"Model", datakit::WriteMdb(crash)}})));
        const datakit::MapCollisionModelSpec body{
            u"mill", {{u"", "", {datakit::CollisionBox(1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f)}, 13}}};
        datakit::MarcSpec container;
        container.entries.push_back(datakit::MarcEntry(
            u"collision.hkt",
            datakit::WriteMapModelCollisionFile({body, datakit::CrashPieceCollision(u"millcrash", MillPieces())})));
        EXPECT_TRUE(WriteFile("Map/Test.mad", datakit::WriteMarc(container)));
        map::MapMgr* manager = Manager();
        EXPECT_TRUE(manager->Load(tpk::fs::PathKey(u"app:/Map/Test.mac"), u"clear", true));
        // The manager's list is locked into a handle here, and m_mill keeps the mill alive while a
        // test uses the raw pointer returned below.
        m_mill = manager->objects.empty() ? SceneHandle() : manager->objects[0].Lock();
        return dynamic_cast<MapObject_AnimationModel*>(m_mill.Get());
    }
    void Unload() {
        // The fixture's own handle is dropped first so that it does not keep the mill alive.
        // Processing the removals then clears the scene, which the tests that load a new mill for
        // each case rely on.
        m_mill.Reset();
        map::MapMgr::GetInstance()->Unload();
        m_system->ProcessRemovals();
    }
    static map::Preload_AnimationModel* PreloadOf(const MapObject_AnimationModel& mill) {
        return dynamic_cast<map::Preload_AnimationModel*>(mill.GetPreload().Get());
    }
    static tpm::InstanceNode* Sails(map::Preload_AnimationModel& preload) {
        // Null when the preload has no model, so callers check the result before they read a pose.
        return preload.Model() ? preload.Model()->InstanceData().FindNode(u"sails") : nullptr;
    }
    // One step after a drawn frame (or not).
    static void Step(MapObject_AnimationModel& mill, bool drawn) {
        // Stands in for the renderer, which is not run here. Passing false also clears a flag left
        // from before. The preload is used unchecked, so a test must have made sure that it
        // exists.
        PreloadOf(mill)->drawn = drawn ? 1 : 0;
        mill.Update(xgs::game::UpdateContext{});
    }
    template <typename T>
    std::vector<T*> Live() {
        // Objects made during a manager update are still pending; without this call a new crash
        // model would not be in the live list yet.
        m_system->ActivatePending();
        std::vector<T*> out;
        for (xgs::game::SceneObject* object : m_system->LiveObjects())
            if (auto* typed = dynamic_cast<T*>(object)) out.push_back(typed);
        return out;
    }
    static DamageInfo Break() {
        DamageInfo damage;
        // The flag asks for the break outright. The damage sits two units to the left of the mill
        // and points towards it.
        damage.flags = map::kDamageBreak;
        damage.amount = 1.0f;
        damage.radius = 1.0f;
        damage.position = {kMillX - 2.0f, 0.0f, 0.0f, 1.0f};
        damage.direction = {1.0f, 0.0f, 0.0f, 0.0f};
        return damage;
    }

    SceneHandle m_mill;
};

TEST_F(AnimationModelTest, AClipPlayedOnceHoldsItsEndAndALoopTakesOneLengthOff) {
    struct Case {
        // The step adds its frame first, then handles the end. 249 + 1 = 250 loses one length and
        // stays at 150, still past the end; sampling brings that to frame 50, which is key 1 at
        // 0.5 radian. Frame 25 lies halfway between keys 0 and 1, so 0.25 radian.
        const char* name;
        bool loops;
        float clockBefore;  // one step adds one frame
        float angle;        // of the sampled pose
        float clockAfter;
    } const kCases[] = {
        {"once, length 100, clock 150: samples 100", false, 149.0f, 1.0f, 150.0f},
        {"looping, length 100, clock 250: samples 150 (key 1 again)", true, 249.0f, 0.5f, 150.0f},
        {"looping, inside the clip", true, 24.0f, 0.25f, 25.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MillFiles files;
        files.clip = SailsClip(c.loops);
        MapObject_AnimationModel* mill = Load(files);
        ASSERT_NE(mill, nullptr);
        map::Preload_AnimationModel* preload = PreloadOf(*mill);
        ASSERT_TRUE(preload && preload->NodeAnimation());
        tpm::InstanceNode* sails = Sails(*preload);
        ASSERT_NE(sails, nullptr);
        // The clock is set one frame short of the value under test, because the step itself adds
        // that frame.
        mill->clock = c.clockBefore;
        Step(*mill, true);
        EXPECT_FLOAT_EQ(mill->clock, c.clockAfter);
        EXPECT_NEAR(sails->local.m[0][0], std::cos(c.angle), 2e-3f);
        // The absolute value keeps the check independent of the sign convention for turning about
        // z.
        EXPECT_NEAR(std::fabs(sails->local.m[0][1]), std::sin(c.angle), 2e-3f);
        EXPECT_NEAR(sails->local.m[3][1], 2.0f, 1e-4f);
        EXPECT_NEAR(sails->world.m[3][0], kMillX, 1e-3f) << "the root follows the object";
        // Each case loads a mill of its own, so the previous map must be gone before the next one
        // is written and loaded.
        Unload();
    }
}

TEST_F(AnimationModelTest, PoseAndMaterialsMoveOnlyOnStepsAfterADrawnFrame) {
    MapObject_AnimationModel* mill = Load(MillFiles{});
    ASSERT_NE(mill, nullptr);
    map::Preload_AnimationModel* preload = PreloadOf(*mill);
    ASSERT_NE(preload, nullptr);
    ASSERT_EQ(preload->AnimatedMaterials().Count(), 1u);
    const map::MaterialAnimBinding& light = *preload->AnimatedMaterials()[0];
    ASSERT_TRUE(light.bound);
    // A reference to the live state: the cases further down write their start values straight into
    // it.
    tpm::MaterialAnimationState& state = *light.state;
    EXPECT_TRUE(state.loop);
    EXPECT_FLOAT_EQ(state.length, 60.0f);
    tpm::InstanceNode* sails = Sails(*preload);
    ASSERT_NE(sails, nullptr);

    // A copy, since the node's own matrix is going to change.
    const tpk::mt::Matrix before = sails->local;
    for (int i = 0; i < 10; ++i) Step(*mill, false);
    EXPECT_FLOAT_EQ(mill->clock, 10.0f) << "the clock runs every step";
    EXPECT_EQ(state.time, 0.0f);
    EXPECT_EQ(sails->local.m[0][0], before.m[0][0]);
    // This is the eleventh step. The clock reaches 11, so the pose jumps to about 0.11 radian,
    // while the material's time moves by one step only and does not catch up on the ten undrawn
    // ones.
    Step(*mill, true);
    EXPECT_EQ(preload->drawn.load(), 0) << "the step took the flag";
    EXPECT_FLOAT_EQ(state.time, 1.0f) << "the material moves by the step alone";
    EXPECT_NE(sails->local.m[0][0], before.m[0][0]) << "the pose is the clock's";
    // Update is called directly because Step would write the drawn flag. Here the flag must stay
    // as the previous step left it.
    mill->Update(xgs::game::UpdateContext{});
    EXPECT_FLOAT_EQ(state.time, 1.0f) << "no new frame was drawn";

    // Time grows by the speed, and only a value above the length of 60 counts as the end. 59.5 + 1
    // = 60.5 wraps to 0.5 or is held at 60, and both count a loop; 59 + 1 = 60 does neither. The
    // 16-bit count goes from 0xFFFF to 0.
    struct Case {
        const char* name;
        bool loop;
        float speed, time;
        uint16_t loops;
        float timeAfter;
        uint16_t loopsAfter;
    } const kCases[] = {
        {"twice as fast", true, 2.0f, 10.0f, 0, 12.0f, 0},
        {"looping past the end", true, 1.0f, 59.5f, 0, 0.5f, 1},
        {"the loop count is 16 bits", true, 1.0f, 59.5f, 0xFFFF, 0.5f, 0},
        {"once, past the end", false, 1.0f, 59.5f, 0, 60.0f, 1},
        {"exactly at the end", true, 1.0f, 59.0f, 0, 60.0f, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        state.loop = c.loop;
        state.speed = c.speed;
        state.time = c.time;
        state.loopCount = c.loops;
        Step(*mill, true);
        EXPECT_FLOAT_EQ(state.time, c.timeAfter);
        EXPECT_EQ(state.loopCount, c.loopsAfter);
    }
}

TEST_F(AnimationModelTest, DamagedClipOrMaterialDataIsTracedAndAnimatesNothing) {
    const std::vector<uint8_t> clip = SailsClip(true);
    const std::vector<uint8_t> light = MillLight();
    // Takes the bytes by value, so the intact originals can be reused for each case. It shortens
    // the data without adjusting anything inside it.
    auto cut = [](std::vector<uint8_t> bytes, size_t size) {
        bytes.resize(size);
        return bytes;
    };
    // Overwrites four bytes at the given offset and leaves the size alone, so only the changed
    // field can be the reason for a rejection.
    auto poke = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    // Each case damages one of the two files and expects the other to work as usual. The trace
    // text tells at which stage the data was turned down: at the header or when its tables are
    // checked.
    struct Case {
        const char* name;
        std::vector<uint8_t> clip, light;
        bool clipPlays, lightBinds;
        const char* trace;
    } const kCases[] = {
        {"clip cut inside its header", cut(clip, 20), light, false, true, "not a clip image"},
        {"clip cut inside its tables", cut(clip, clip.size() - 8), light, false, true, "CASClip::Prepare( rejected"},
        {"clip of another version", poke(clip, 4, 0x100), light, false, true, "not a clip image"},
        {"clip whose clip table lies past its end", poke(clip, 12, 0x7FFFFF00u), light, false, true,
         "CASClip::Prepare( rejected"},
        {"material block cut inside its header", clip, cut(light, 20), true, false, "MTAB: block shorter"},
        {"material track table past its end", clip, poke(light, 24, 0x7FFFFF00u), true, false,
         "MTAB: track table outside the block"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Must exist before Load, because the messages are written while the map is loading.
        testsupport::TraceCapture trace;
        MillFiles files;
        files.clip = c.clip;
        files.light = c.light;
        MapObject_AnimationModel* mill = Load(files);
        ASSERT_NE(mill, nullptr);
        map::Preload_AnimationModel* preload = PreloadOf(*mill);
        ASSERT_TRUE(preload && preload->Model()) << "the model still stands";
        EXPECT_EQ(static_cast<bool>(preload->NodeAnimation()), c.clipPlays);
        ASSERT_EQ(preload->AnimatedMaterials().Count(), 1u);
        // A material block that was turned down still has its entry in the list; only its bound
        // flag says that it does nothing.
        EXPECT_EQ(preload->AnimatedMaterials()[0]->bound, c.lightBinds);
        EXPECT_TRUE(trace.Contains(c.trace));
        if (!c.lightBinds) {
            EXPECT_TRUE(trace.Contains("material animation not bound"));
        }
        tpm::InstanceNode* sails = Sails(*preload);
        ASSERT_NE(sails, nullptr);
        const tpk::mt::Matrix rest = sails->local;
        // At frame 40 an intact clip would have turned the sails by 0.4 radian, so a pose that did
        // not move cannot be mistaken for a clip that happens to start at rest.
        mill->clock = 40.0f;
        Step(*mill, true);
        if (!c.clipPlays) {
            EXPECT_EQ(std::memcmp(&rest, &sails->local, sizeof(rest)), 0) << "the rest pose stays";
        }
        Unload();
    }
}

TEST_F(AnimationModelTest, ABreakAsksForTheCollapseOfItsOnePartInWavesForKindsOneAndEleven) {
    struct Case {
        const char* name;
        int32_t kind;
        int32_t fallMode;
    } const kCases[] = {{"kind 11", 11, 0}, {"kind 1", 1, 0}, {"kind 5", 5, -1}, {"kind 2", 2, -1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MillFiles files;
        files.kind = c.kind;
        MapObject_AnimationModel* mill = Load(files);
        ASSERT_NE(mill, nullptr);
        // Takes the place of the map's factory and copies what it needs out of the request, so the
        // checks can run after the call has returned. Nothing is built, so no crash model appears
        // in these cases.
        struct Capture : map::CollapseFactory {
            int calls = 0;
            bool removes = false;
            tpk::mt::Matrix world{};
            std::vector<map::CrashPieceEntry> pieces;
            bool fixedRemainder = false;
            void CreateFixedRemainder(const map::CollapseRequest&) override {}
            void CreateCollapse(const map::CollapseRequest& request) override {
                ++calls;
                removes = request.removeRequester;
                world = request.world;
                // A parameter of another type leaves the piece list empty, and the size check
                // below then fails.
                if (auto* param = dynamic_cast<map::MapObject_CrashModel::InitParam*>(request.param.Get())) {
                    pieces = param->pieces;
                    fixedRemainder = param->fixedRemainder;
                }
            }
        } capture;
        map::MapMgr::SetCollapseFactory(&capture);
        DamageInfo damage = Break();
        mill->DeliverMessage(map::MapObject_Base::kDamageMessage, &damage);
        // The message only queues the request. The factory is called from the manager's update, so
        // the counts are checked after it.
        map::MapMgr::GetInstance()->Update();
        EXPECT_EQ(capture.calls, 1);
        EXPECT_TRUE(capture.removes);
        EXPECT_TRUE(capture.fixedRemainder);
        EXPECT_FLOAT_EQ(capture.world.m[3][0], kMillX);
        // One entry for the object's one crash part, not one for each half: the two halves only
        // appear once the real factory builds the crash model.
        ASSERT_EQ(capture.pieces.size(), 1u);
        EXPECT_EQ(capture.pieces[0].fallMode, c.fallMode);
        EXPECT_EQ(capture.pieces[0].variationKey, 0.0f);
        EXPECT_EQ(capture.pieces[0].enabled, 1);
        EXPECT_EQ(capture.pieces[0].tintIndex, 0xFFFF);
        // The capture lives in the loop body, so the map's own factory has to be back before it
        // goes out of scope.
        map::InstallCollapseFactory();
        Unload();
    }

    // With the map's own factory the mill goes and its halves fall.
    MapObject_AnimationModel* mill = Load(MillFiles{});
    ASSERT_NE(mill, nullptr);
    DamageInfo damage = Break();
    mill->DeliverMessage(map::MapObject_Base::kDamageMessage, &damage);
    EXPECT_EQ(map::MapMgr::GetInstance()->PendingCollapseCount(), 1u);
    EXPECT_FALSE(m_mill->IsRemoving()) << "it stands and turns until the manager's update";
    map::MapMgr::GetInstance()->Update();
    EXPECT_TRUE(m_mill->IsRemoving());
    const auto crashes = Live<map::MapObject_CrashModel>();
    ASSERT_EQ(crashes.size(), 1u);
    EXPECT_EQ(crashes[0]->Pieces().size(), MillPieces().size());
    // The request asked for a fixed remainder, so the factory creates that object beside the
    // falling one.
    EXPECT_EQ(Live<map::MapObject_FixedCrashModel>().size(), 1u);
}

TEST_F(AnimationModelTest, WithoutACrashPartNothingIsRequestedButTheBodiesAroundWake) {
    MillFiles files;
    files.crashPart = false;
    MapObject_AnimationModel* mill = Load(files);
    ASSERT_NE(mill, nullptr);
    map::MapMgr* manager = map::MapMgr::GetInstance();
    // Runs the work queued for the start of a world step, so that the mill's body can be checked
    // right after it.
    manager->OnWorldStepBegin();
    ASSERT_NE(mill->GetRigidBody()->Main(), nullptr);
    // A floating ball half a unit beside the mill's box, asleep.
    ph::Ref<ph::Shape> ball = ph::CreateSphereShape(0.05f);
    ph::RigidBodyInfo info;
    info.m_shape = ball.Get();
    info.m_motionType = ph::MotionType::Dynamic;
    // Without gravity the ball stays where it is put and can come to rest in mid-air, with nothing
    // touching it that might wake it.
    info.m_gravityFactor = 0.0f;
    info.m_position[0] = kMillX + 1.5f;
    ph::Ref<ph::RigidBody> sleeper = ph::RigidBody::Create(info);
    World()->AddEntity(sleeper.Get());
    // At most 600 steps, ten seconds at 60 steps a second. If the ball were still awake after
    // that, the check for waking would prove nothing, hence the ASSERT that follows.
    for (int step = 0; step < 600 && sleeper->IsActive(); ++step) World()->Step(1.0f / 60.0f);
    ASSERT_FALSE(sleeper->IsActive());

    DamageInfo damage = Break();
    mill->DeliverMessage(map::MapObject_Base::kDamageMessage, &damage);
    // The ball is 3.5 units from the damage position while the damage radius is 1, so it wakes
    // because it is near the mill. This happens during the message, before the manager's update.
    EXPECT_TRUE(sleeper->IsActive());
    EXPECT_EQ(manager->PendingCollapseCount(), 0u);
    manager->Update();
    EXPECT_FALSE(m_mill->IsRemoving()) << "it stays standing";
    EXPECT_TRUE(Live<map::MapObject_CrashModel>().empty());
    // Taken out of the world by hand, since the test added it by hand and the map does not know
    // about it.
    World()->RemoveEntity(sleeper.Get());
}

TEST_F(AnimationModelTest, ThePiecesBoxesMoveAtOnceSoADroppedPieceLeavesNoQueuedMoveBehind) {
    MapObject_AnimationModel* mill = Load(MillFiles{});
    ASSERT_NE(mill, nullptr);
    map::MapMgr* manager = map::MapMgr::GetInstance();
    DamageInfo damage = Break();
    mill->DeliverMessage(map::MapObject_Base::kDamageMessage, &damage);
    manager->Update();
    const auto crashes = Live<map::MapObject_CrashModel>();
    ASSERT_EQ(crashes.size(), 1u);
    map::MapObject_CrashModel& crash = *crashes[0];
    ASSERT_EQ(crash.Pieces().size(), 2u);
    // Clears what the collapse itself queued, so that the moves checked below come from the
    // updates of this test.
    manager->OnWorldStepBegin();
    // Refers to the piece itself, not a copy. Once the piece is dropped further down, this
    // reference must no longer be used.
    const map::MapObject_CrashModel::CrashPiece& first = *crash.Pieces()[0];
    ASSERT_TRUE(first.render && first.render->Library()) << "in the occlusion system";
    // Moved by the step, the box follows before the next world-step begin.
    first.body.Main()->SetPosition({kMillX, 30.0f, 0.0f, 1.0f});
    crash.SafeUpdate();
    // Checked without a world-step begin in between: a move that was only queued would leave the
    // box at its old height here.
    EXPECT_NEAR(first.render->Position().y, 30.0f, 1e-3f);
    // Fallen out of the world in the same frame: dropped, and the next
    // world-step begin runs no record that names its gone box.
    first.body.Main()->SetPosition({kMillX, first.removeHeight - 11.0f, 0.0f, 1.0f});
    // The body was put 11 units below the height at which the piece is removed, so this update
    // drops it, together with its box.
    crash.SafeUpdate();
    EXPECT_EQ(crash.Pieces().size(), 1u);
    manager->OnWorldStepBegin();
    // One more update after the queue has run shows that the remaining half goes on as before and
    // is not dropped along with the other.
    crash.SafeUpdate();
    EXPECT_EQ(crash.Pieces().size(), 1u);
}

}  // namespace animation_model_test
