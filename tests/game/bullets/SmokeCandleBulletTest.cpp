// The smoke candle made by class name and thrown onto a floor by a
// soldier: its states from landing to removal, the weapon condition switch,
// the chat notice, the ship and bombers it calls (recording craft made from
// parameter files by class name), the vehicle it may pop, and online the
// support events: sent and resent only by the thrower's machine, with the
// back-off, and entered by a copy at the sent position and seed, once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/data/SerialStream.h"
#include "base/fs/FileBufferCache.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "game/bullets/SmokeCandleBullet01.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectMessage.h"
#include "game/soldiers/weapons/WeaponLinks.h"
#include "game/vehicles/SupportCraft.h"
#include "game/vehicles/VehicleBase.h"
#include "tests/game/bullets/BulletNetRig.h"
#include "tests/game/bullets/CarrierRig.h"
#include "tests/support/TestSupport.h"

namespace smoke_candle_test {

using bullettest::ChildNode;
using bullettest::ParamNode;
using datakit::TpoNode;
using Stage = SmokeCandleBullet01::Stage;
using bullettest::P;
using bullettest::Translation;
using tpk::mt::Vector;
using xgs::game::SceneObject;

struct Talked {
    std::u16string table;
};

// Runs the real carrier and keeps what it was started with. A missing container is kept as
// "(none)", so it can be told from an empty name; a missing vehicle becomes an empty string.
class RecordingShip : public TransporterBase {
public:
    explicit RecordingShip(InitParam& param) : TransporterBase(param) {}
    void StartCarrier(const tpk::ut::WeakPtr<SceneObject>& owner, const Vector& target, float heading,
                      const char16_t* container, const char16_t* vehicle, const tpk::TpoValue* setting, int32_t mode,
                      float scale) override {
        TransporterBase::StartCarrier(owner, target, heading, container, vehicle, setting, mode, scale);
        this->heading = heading;
        this->container = container ? container : u"(none)";
        this->vehicle = vehicle ? vehicle : u"";
    }
    // The lines are only kept, not passed on to the base class, and the speaker is a bare pointer
    // meant for comparing.
    void SetTalk(GameObjectBase* speaker, const char16_t* a, const char16_t* b) override {
        talker = speaker;
        talks = {a ? a : u"", b ? b : u""};
    }
    float heading = 0.0f;
    std::u16string container, vehicle;
    GameObjectBase* talker = nullptr;
    std::vector<std::u16string> talks;
};

class RecordingPlane : public BombingPlane {
public:
    explicit RecordingPlane(InitParam& param) : BombingPlane(param) {}
    void StartBombingRun(const Vector& target, const tpk::ut::WeakPtr<SceneObject>& owner, float damage, float blast,
                         float speed, float line, float lead, const tpk::TpoValue* node, uint64_t seed) override {
        // The real run starts first, so the plane also has the place and heading that the tests
        // read from its world matrix.
        BombingPlane::StartBombingRun(target, owner, damage, blast, speed, line, lead, node, seed);
        this->target = target;
        this->speed = speed;
    }
    void SetTalk(GameObjectBase*, const char16_t* a, const char16_t* b) override {
        first = a ? a : u"";
        last = b ? b : u"";
    }
    // Row 2 of the world matrix is the forward axis. The angle is 0 along +z and grows towards +x:
    // a forward of (sin 0.2, 0, cos 0.2) gives 0.2.
    float Heading() const { return std::atan2(GetWorld().GetRow(2).x, GetWorld().GetRow(2).z); }
    Vector target{0.0f, 0.0f, 0.0f, 1.0f};
    float speed = 0.0f;
    std::u16string first, last;
};

// Records nothing itself; as a type of its own it can be found among the live objects and told
// from the other craft.
class RecordingVehicle : public VehicleBase {
public:
    struct InitParam : VehicleBase::InitParam {};
    explicit RecordingVehicle(InitParam& param) : VehicleBase(param) {}
};

// A thrower that records the messages it is sent.
class Thrower : public bullettest::Character {
public:
    explicit Thrower(InitParam& param) : Character(param) {}
    bool OnMessage(uint32_t code, void* payload) override {
        // Noted before the base class sees it, so codes that Character does not handle are listed
        // too.
        codes.push_back(code);
        return Character::OnMessage(code, payload);
    }
    std::vector<uint32_t> codes;
};

// Reports talk as enabled and each line as spoken, so the candle goes through all its lines; they
// are kept in the order they came.
class TalkRecorder : public WeaponLink {
public:
    bool IsTalkEnabled() const override { return true; }
    bool RandomTalk(GameObjectBase*, const char16_t* name) override {
        talks.push_back(name);
        return true;
    }
    std::vector<std::u16string> talks;
};

class ChatRecorder : public GameNetworkLink {
public:
    void PostChatNoticeWithText(const char16_t* key, GameObjectBase*, const char16_t* text) override {
        // Key and text are joined with a bar, so one comparison checks both, as in
        // "OnlineSys_VehicleRequest|Signal".
        notices.push_back(std::u16string(key) + u"|" + text);
    }
    void RegisterObjectWithKey(GameObjectBase&, int32_t kind, int32_t, int32_t) override { registered.push_back(kind); }
    std::vector<std::u16string> notices;
    std::vector<int32_t> registered;
};

// The defaults describe a candle of type 0 that calls three shells with no wait between them; each
// test changes only what it is about.
struct CandleSpec {
    int32_t plume = 20;
    int32_t smokeSteps = 6;
    int32_t type = 0;
    TpoNode support = ChildNode(3, 0, u"SolidBullet01", 1.0f, 1.2f, 30.0f);
    bool pop = false;
};

// The candle reads these entries by position, so their order must not change. The last one holds
// the three lines: for the smoke, for the call and for the completion.
ParamNode Node(const CandleSpec& s) {
    std::vector<TpoNode> e = {TpoNode::Float(1.0f), TpoNode::Int(s.plume), TpoNode::Int(s.smokeSteps),
                              TpoNode::Int(s.type), s.support,
                              TpoNode::Array({TpoNode::String(u"talk_smoke"), TpoNode::String(u"talk_call"),
                                              TpoNode::String(u"talk_done")})};
    // The seventh entry is added only when asked for, so the other tests also cover a node that
    // ends before it.
    if (s.pop) e.push_back(TpoNode::Int(1));
    return ParamNode(TpoNode::Array(e));
}

// The bomber node: `count` planes `wait` steps apart, formation `kind`
// with `spread`, heading offset `offset`.
TpoNode Bombers(int32_t count, int32_t wait, int32_t kind, float spread, float offset = 0.0f) {
    // The test of the formations relies on two of these numbers: 80 is the height of the planes
    // above the spot and 3 their speed.
    return TpoNode::Array({TpoNode::String(u"app:/Plane.tpo"), TpoNode::Int(count), TpoNode::Int(wait),
                           TpoNode::Float(80.0f), TpoNode::Float(3.0f), TpoNode::Float(1.0f), TpoNode::Float(10.0f),
                           TpoNode::Float(offset), TpoNode::Int(kind), TpoNode::Array({TpoNode::Float(spread)}),
                           ChildNode(4, 5)});
}

TpoNode Carrier(const char16_t* vehicleFile = u"app:/Vehicle.tpo") {
    // The integer 0 stands where a container name could be, and the ship is then started without
    // one. The 100 and 3 at the end become a durability of 100 x 3 = 300 on a popped vehicle.
    return TpoNode::Array({TpoNode::String(u"app:/Ship.tpo"), TpoNode::Int(0), TpoNode::String(vehicleFile),
                           TpoNode::Array({TpoNode::Float(100.0f), TpoNode::Float(3.0f)})});
}

class SmokeCandleTest : public bullettest::CarrierScene {
protected:
    void SetUp() override {
        SolidScene::SetUp();
        auto* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        // The nodes ask for app:/Ship.tpo, while the mount and the files written below are spelled
        // in capitals; keep new ones that way.
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        // The scene holds only the address of the cache, a fixture member, so the scene has to
        // stop before the fixture dies; TearDown sees to that.
        m_scene->SetFileCache(&m_cache);
        Register<RecordingShip>(u"RecordingShip");
        Register<RecordingPlane>(u"RecordingPlane");
        Register<RecordingVehicle>(u"RecordingVehicle");
        Register<Thrower>(u"Thrower");
        WriteClass("SHIP.TPO", u"RecordingShip");
        WriteClass("PLANE.TPO", u"RecordingPlane");
        WriteClass("VEHICLE.TPO", u"RecordingVehicle");
        // Names a class that exists but is no vehicle, so the object is created and only then
        // found to be of the wrong kind.
        WriteClass("NOVEHICLE.TPO", u"RecordingPlane");
        AddFloor(10, 20.0f, 0.0f);
        // The links and the weapon condition are global and point into this fixture, so TearDown
        // has to reset them.
        SetWeaponLink(&m_talk);
        SetGameNetworkLink(&m_chat);
        SetWeaponCondition(0);
        tpk::mt::Matrix world = Translation(P(0.0f, 0.0f, -3.0f));
        Thrower::InitParam param;
        m_thrower = static_cast<Thrower*>(m_scene->CreateSceneObject(&world, m_scene->GetSceneObjectFactory(u"Thrower"), param));
        m_thrower->SetTeam(0, true);
    }
    void TearDown() override {
        // The scene stops first, while the recorders are still linked, so whatever its objects
        // report on their way out finds them. Only then are the links cleared and the converter
        // destroyed.
        Stop();
        SetWeaponLink(nullptr);
        SetGameNetworkLink(nullptr);
        SetWeaponCondition(0);
        tpk::fs::IoPathConverter::DestroyInstance();
    }
    // As the game's table binds its classes: any creation record will do.
    template <typename T>
    void Register(const char16_t* name) {
        m_scene->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<T>>(name));
    }
    void WriteClass(const std::string& file, const char16_t* cls) {
        datakit::TpoWriter writer;
        // The file holds nothing but the class name, which is all that is needed to pick the
        // factory.
        writer.Add(u"xgs_scene_object_class", TpoNode::String(cls));
        // A failed assertion in a helper ends only the helper; the test itself goes on and fails
        // later for lack of the craft.
        ASSERT_TRUE(m_dir.Write(file, writer.Write(datakit::Endian::Little)));
    }
    // Thrown from half a unit up, down and forward onto the floor.
    SmokeCandleBullet01* Throw(const ParamNode& node, SceneObject* owner = nullptr) {
        BulletBase::InitParam param = Record(owner ? owner : m_thrower, 0.2f);
        param.m_custom_parameter = node.Get();
        // 6000 steps are 100 seconds, longer than the longest wait here, the carrier's thirty
        // seconds, so the lifetime does not end a candle early.
        param.m_alive_time = 6000;
        param.m_explosion = 8.0f;
        param.m_weapon_name = u"Signal";
        return Shoot<SmokeCandleBullet01>(u"SmokeCandleBullet01", param, P(0.0f, 0.5f, 0.0f), {0.0f, -1.0f, 1.0f, 0.0f});
    }
    // Steps until the candle reaches `stage` (at most `limit` steps);
    // the steps taken.
    int32_t StepUntil(SmokeCandleBullet01* candle, Stage stage, int32_t limit = 200) {
        // Returns 0 if the stage is already reached and `limit` if it never comes, so callers
        // check the stage themselves afterwards. The candle is read after every step and must
        // still exist then.
        int32_t steps = 0;
        while (candle->CurrentStage() != stage && steps < limit) {
            m_scene->Step(1);
            ++steps;
        }
        return steps;
    }
    static bool Gone(const tpk::ut::WeakPtr<SceneObject>& handle) {
        // A removed object can stay lockable for a while, so one marked for removal counts as gone
        // too.
        const auto locked = handle.Lock();
        return !locked || locked->IsRemoving();
    }

    testsupport::TempDir m_dir;
    tpk::fs::FileBufferCacheBase m_cache;
    TalkRecorder m_talk;
    ChatRecorder m_chat;
    Thrower* m_thrower = nullptr;
};

TEST_F(SmokeCandleTest, WithoutAPlumeTheCandleGoesOnTheFirstUpdateOfItsEnd) {
    CandleSpec spec;
    spec.plume = 0;
    // No children at all, so the support is done as soon as it begins and the candle runs straight
    // on to its end.
    spec.support = ChildNode(0, 0);
    const ParamNode node = Node(spec);
    SmokeCandleBullet01* candle = Throw(node);
    ASSERT_NE(candle, nullptr);
    EXPECT_FALSE(candle->HasPlume());
    const tpk::ut::WeakPtr<SceneObject> handle(candle->LockSelf());
    StepUntil(candle, Stage::End, 200);
    ASSERT_EQ(candle->CurrentStage(), Stage::End);
    // Reaching the end does not remove the candle in the same step; without a plume to wait for,
    // the next update does.
    EXPECT_FALSE(Gone(handle));
    m_scene->Step(1);
    EXPECT_TRUE(Gone(handle));
    // The smoke, the announcement and the completion.
    EXPECT_EQ(m_talk.talks, (std::vector<std::u16string>{u"talk_smoke", u"talk_call", u"talk_done"}));
}

TEST_F(SmokeCandleTest, ItLandsWaitsHalfASecondAndThenSmokesOrWithTheWeaponConditionVanishes) {
    struct Case {
        const char* name;
        int32_t condition;
    };
    const Case kCases[] = {{"support", 0}, {"weapon_condition 1", 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SetWeaponCondition(c.condition);
        const ParamNode node = Node({});
        SmokeCandleBullet01* candle = Throw(node);
        ASSERT_NE(candle, nullptr);
        const tpk::ut::WeakPtr<SceneObject> handle(candle->LockSelf());
        StepUntil(candle, Stage::Landed, 60);
        ASSERT_EQ(candle->CurrentStage(), Stage::Landed);
        // Landed during that step; 29 more updates are under half a second.
        m_scene->Step(29);
        ASSERT_FALSE(Gone(handle));
        EXPECT_EQ(candle->CurrentStage(), Stage::Landed);
        // The thirtieth update completes the half second. With condition 0 the candle begins to
        // smoke, with condition 1 it is removed instead.
        m_scene->Step(1);
        ASSERT_EQ(Gone(handle), c.condition == 1);
        if (c.condition == 0) {
            EXPECT_EQ(candle->CurrentStage(), Stage::BeginSmoke);
            m_scene->Step(1);
            EXPECT_GT(candle->Plume().RingCount(), 0u);
            // Taken away one step into its smoke, before the 6 smoke steps are over, so no support
            // is due in this case either.
            candle->Remove();
        } else {
            EXPECT_EQ(candle->Plume().RingCount(), 0u) << "no smoke";
        }
        m_scene->Step(1);
        EXPECT_TRUE(Settled<SolidBullet01>().empty()) << "no support";
    }
}

TEST_F(SmokeCandleTest, TheChatNoticeNamesTheSupportAndTheWeapon) {
    struct Case {
        const char* name;
        int32_t type;
        const char16_t* notice;  // null: none
    };
    // Indirect fire and bombers share one notice, vehicles have their own, and an unknown type
    // posts nothing.
    const Case kCases[] = {{"indirect fire", 0, u"OnlineSys_IndirectRequest|Signal"},
                           {"vehicle", 1, u"OnlineSys_VehicleRequest|Signal"},
                           {"bombers", 2, u"OnlineSys_IndirectRequest|Signal"},
                           {"unknown type", 3, nullptr}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The recorder belongs to the fixture and would still hold the notice of the case before.
        m_chat.notices.clear();
        CandleSpec spec;
        spec.type = c.type;
        const ParamNode node = Node(spec);
        SmokeCandleBullet01* candle = Throw(node);
        ASSERT_NE(candle, nullptr);
        // No step has run yet: the notice is posted as the candle is created, not when it lands.
        if (c.notice)
            EXPECT_EQ(m_chat.notices, std::vector<std::u16string>{c.notice});
        else
            EXPECT_TRUE(m_chat.notices.empty());
        candle->Remove();
        m_scene->Step(1);
    }
}

TEST_F(SmokeCandleTest, TheIndirectFireRainsItsChildrenFromTheSkyAroundTheSpot) {
    const ParamNode node = Node({});
    SmokeCandleBullet01* candle = Throw(node);
    ASSERT_NE(candle, nullptr);
    StepUntil(candle, Stage::IndirectFire);
    ASSERT_EQ(candle->CurrentStage(), Stage::IndirectFire);
    // Three steps for three shells without a wait between them.
    m_scene->Step(3);
    const auto children = Settled<SolidBullet01>();
    ASSERT_EQ(children.size(), 3u);
    // Read after the steps, because the candle may still slide a little while the shells appear.
    const Vector spot = candle->Control().m_position;
    for (SolidBullet01* child : children) {
        EXPECT_GT(child->Control().m_position.y, spot.y + 10.0f) << "from above";
        EXPECT_LT(child->Control().m_velocity.y, 0.0f);
        EXPECT_FLOAT_EQ(child->Control().m_param.m_damage, 10.0f);
        // Removed before they can fall and burst, which has no part in this test.
        child->Remove();
    }
    m_scene->Step(2);
    EXPECT_EQ(candle->CurrentStage(), Stage::End);
}

TEST_F(SmokeCandleTest, BombersLaunchInTheirFormationWithTheTalksOnTheFirstAndLastPlane) {
    struct Case {
        const char* name;
        int32_t count, wait, kind;
        float spread;
        std::vector<float> headings;  // minus the base heading
        std::vector<float> across;     // target offsets along (cos h, 0, -sin h)
    };
    // The spread is the whole width, shared out evenly around the middle. For three planes a fan
    // of 0.6 has gaps of 0.6 / 2 = 0.3 and headings from -0.3 to 0.3; a line of 10 has gaps of 5
    // and offsets from -5 to 5. A single plane has no gap to work out and flies down the middle.
    const Case kCases[] = {
        {"one plane", 1, 5, 1, 0.6f, {0.0f}, {0.0f}},
        {"fan of 3, one a step", 3, 0, 1, 0.6f, {-0.3f, 0.0f, 0.3f}, {0.0f, 0.0f, 0.0f}},
        {"line abreast of 3", 3, 0, 0, 10.0f, {0.0f, 0.0f, 0.0f}, {-5.0f, 0.0f, 5.0f}},
    };
    // The throw goes along +z, heading 0, so the node's heading offset alone is the base of every
    // plane's heading.
    const float base = 0.2f;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CandleSpec spec;
        spec.type = 2;
        spec.support = Bombers(c.count, c.wait, c.kind, c.spread, base);
        const ParamNode node = Node(spec);
        SmokeCandleBullet01* candle = Throw(node);
        ASSERT_NE(candle, nullptr);
        StepUntil(candle, Stage::CallBomber);
        ASSERT_EQ(candle->CurrentStage(), Stage::CallBomber);
        const Vector spot = candle->Control().m_position;
        std::vector<RecordingPlane*> planes;
        // Stops as soon as all planes are there; the limit is one step more than they need.
        for (int32_t step = 0; step < c.count * (c.wait + 1) + 1 && planes.size() < static_cast<size_t>(c.count);
             ++step) {
            m_scene->Step(1);
            planes = Settled<RecordingPlane>();
            // One plane every wait + 1 steps.
            EXPECT_EQ(planes.size(), static_cast<size_t>(step / (c.wait + 1) + 1)) << "step " << step;
        }
        ASSERT_EQ(planes.size(), static_cast<size_t>(c.count));
        EXPECT_EQ(candle->CurrentStage(), Stage::BomberAway);
        for (size_t i = 0; i < planes.size(); ++i) {
            SCOPED_TRACE(i);
            // Live objects are in creation order.
            const RecordingPlane* plane = planes[i];
            const float h = base + c.headings[i];
            EXPECT_NEAR(plane->Heading(), h, 1e-4f);
            // The candle still slides a little (0.01 a step) after landing.
            EXPECT_NEAR(plane->target.x, spot.x + std::cos(h) * c.across[i], 0.05f);
            EXPECT_NEAR(plane->target.z, spot.z - std::sin(h) * c.across[i], 0.05f);
            EXPECT_FLOAT_EQ(plane->speed, 3.0f);
            EXPECT_EQ(plane->GetTeam(), 0);
            // The first plane carries the call and the last one the completion; a lone plane is
            // both and carries both lines.
            EXPECT_EQ(plane->first, i == 0 ? u"talk_call" : u"");
            EXPECT_EQ(plane->last, i + 1 == planes.size() ? u"talk_done" : u"");
            const Vector at = plane->GetWorld().GetRow(3);
            EXPECT_NEAR(at.y, spot.y + 80.0f, 0.05f);
        }
        for (RecordingPlane* plane : planes) plane->Remove();
        candle->Remove();
        m_scene->Step(1);
    }
}

TEST_F(SmokeCandleTest, TheCarrierCallsAShipOnTheSpotAlongTheThrowingHeading) {
    CandleSpec spec;
    spec.type = 1;
    spec.support = Carrier();
    const ParamNode node = Node(spec);
    SmokeCandleBullet01* candle = Throw(node);
    ASSERT_NE(candle, nullptr);
    StepUntil(candle, Stage::VehicleCarrier);
    ASSERT_EQ(candle->CurrentStage(), Stage::VehicleCarrier);
    // The ship must be there in the very step in which the candle enters the stage.
    const auto ships = Settled<RecordingShip>();
    ASSERT_EQ(ships.size(), 1u);
    const RecordingShip* ship = ships[0];
    EXPECT_TRUE(ship->Started());
    EXPECT_NEAR(ship->Target().x, candle->Control().m_position.x, 1e-4f);
    // The candle was thrown along +z, which is heading 0.
    EXPECT_NEAR(ship->heading, 0.0f, 1e-4f);
    EXPECT_EQ(ship->container, u"(none)");
    EXPECT_EQ(ship->vehicle, u"app:/Vehicle.tpo");
    EXPECT_EQ(ship->talker, m_thrower);
    EXPECT_EQ(ship->talks, (std::vector<std::u16string>{u"talk_call", u"talk_done"}));
    const Vector at = ship->GetWorld().GetRow(3);
    EXPECT_NEAR(at.y - candle->Control().m_position.y, 125.0f, 1e-3f);
    // The ship starts 500 away from the spot measured on the ground, and 125 above it.
    EXPECT_NEAR(std::hypot(at.x - candle->Control().m_position.x, at.z - candle->Control().m_position.z), 500.0f, 1e-2f);
    // Thirty seconds of 1/60 s steps, summed in float.
    m_scene->Step(30 * 60 - 5);
    EXPECT_EQ(candle->CurrentStage(), Stage::VehicleCarrier);
    m_scene->Step(10);
    EXPECT_EQ(candle->CurrentStage(), Stage::End);
}

TEST_F(SmokeCandleTest, InAnotherSceneTypeTheCandlePopsItsVehicleOrRemovesAnythingElse) {
    struct Case {
        const char* name;
        const char16_t* file;
        bool vehicle;
    };
    const Case kCases[] = {{"a vehicle", u"app:/Vehicle.tpo", true}, {"no vehicle", u"app:/NoVehicle.tpo", false}};
    // Set before the throws, since the pop happens only in such a scene; it is put back after the
    // loop.
    m_scene->frameLightSceneType = 1;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The thrower is shared by both cases, so the notice is counted from an empty list.
        m_thrower->codes.clear();
        CandleSpec spec;
        spec.type = 1;
        spec.pop = true;
        spec.support = Carrier(c.file);
        const ParamNode node = Node(spec);
        SmokeCandleBullet01* candle = Throw(node);
        ASSERT_NE(candle, nullptr);
        const tpk::ut::WeakPtr<SceneObject> handle(candle->LockSelf());
        StepUntil(candle, Stage::Landed, 60);
        // The pop comes at the end of the half second after landing, in place of the smoke, and
        // the candle goes with it.
        m_scene->Step(30);
        EXPECT_TRUE(Gone(handle));
        const auto vehicles = Settled<RecordingVehicle>();
        EXPECT_TRUE(Settled<RecordingPlane>().empty()) << "what is no vehicle goes again";
        ASSERT_EQ(vehicles.size(), c.vehicle ? 1u : 0u);
        if (c.vehicle) {
            EXPECT_EQ(vehicles[0]->GetTeam(), SmokeCandleBullet01::kVehicleTeam);
            // The node's 100 x 3.
            EXPECT_FLOAT_EQ(vehicles[0]->durability, 300.0f);
            // Exactly one notice is expected; other messages the thrower receives are not looked
            // at.
            EXPECT_EQ(std::count(m_thrower->codes.begin(), m_thrower->codes.end(), GameObjectMessage::VehicleNotice), 1);
            vehicles[0]->Remove();
        }
        m_scene->Step(1);
    }
    m_scene->frameLightSceneType = 0;
}

class SmokeCandleNetTest : public SmokeCandleTest {
protected:
    // The support event a peer sends: id, position block, seed.
    static std::vector<uint8_t> Event(int32_t id, const Vector& at, uint64_t seed) {
        // The order and sizes must match what the candle reads: the id, three raw floats without
        // w, then the seed in 64 bits. The seed is written as a signed number, and its bits stay
        // the same.
        tpk::SerialStream s;
        const float block[3] = {at.x, at.y, at.z};
        s.WriteInt(id);
        s.WriteBytes(block, sizeof(block));
        s.WriteInt64(static_cast<int64_t>(seed));
        return std::vector<uint8_t>(s.Data(), s.Data() + s.Size());
    }
    static void Deliver(SmokeCandleBullet01& candle, const std::vector<uint8_t>& bytes) {
        tpk::SerialStream s(bytes.data(), bytes.size());
        candle.Network_OnReceive(s);
    }
    Thrower* RemoteThrower() {
        tpk::mt::Matrix world = Translation(P(5.0f, 0.0f, -3.0f));
        Thrower::InitParam param;
        auto* remote = static_cast<Thrower*>(
            m_scene->CreateSceneObject(&world, m_scene->GetSceneObjectFactory(u"Thrower"), param));
        // This flag makes the thrower a copy of one on another machine, and a candle thrown by it
        // then waits for an event instead of calling support itself.
        remote->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
        return remote;
    }

    bullettest::LoopbackNet m_net;
};

TEST_F(SmokeCandleNetTest, TheThrowersMachineSendsOnceAndResendsAfter4_16_64_256_256) {
    // Shells far apart, so that the candle outlives the resends.
    CandleSpec spec;
    // With 400 steps between shells the last comes some 800 steps after the first, while the five
    // resends take 4 + 17 + 65 + 257 + 257 = 600.
    spec.support = ChildNode(3, 400, u"SolidBullet01", 1.0f, 1.2f, 30.0f);
    const ParamNode node = Node(spec);
    SmokeCandleBullet01* candle = Throw(node);
    ASSERT_NE(candle, nullptr);
    // Registered right after the throw, so the candle is already known to the network when it
    // calls its support.
    m_net.RegisterBullet(*candle, 0, 7);
    StepUntil(candle, Stage::IndirectFire);
    // The event goes out in the same step in which the stage is entered.
    ASSERT_EQ(m_net.posts.size(), 1u);
    tpk::SerialStream first(m_net.posts[0].data(), m_net.posts[0].size());
    EXPECT_EQ(first.ReadInt(), SmokeCandleBullet01::kIndirectFire);
    // The resend waits, then the step of the send itself.
    const int32_t kWaits[] = {4, 16, 64, 256, 256};
    int32_t sent = 1;
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The first send's own step counts against its wait.
        const int32_t gap = i == 0 ? kWaits[i] : kWaits[i] + 1;
        // Stops one step short of the due one, where nothing may have been sent; the single step
        // after it must bring exactly one event. The first resend thus comes after 4 steps, the
        // second 17 after that.
        m_scene->Step(gap - 1);
        EXPECT_EQ(static_cast<int32_t>(m_net.posts.size()), sent);
        m_scene->Step(1);
        ASSERT_EQ(static_cast<int32_t>(m_net.posts.size()), ++sent);
        // The resent bytes match the first ones, although the candle may have slid on since:
        // position and seed stay those of the first send.
        EXPECT_EQ(m_net.posts.back(), m_net.posts[0]) << "the same event";
    }
    // The thrower gone: no more resends.
    m_thrower->Remove();
    // 300 steps are more than the longest gap of 257, so another resend would have fallen due in
    // this time.
    m_scene->Step(300);
    EXPECT_EQ(static_cast<int32_t>(m_net.posts.size()), sent);
}

TEST_F(SmokeCandleNetTest, ACopyWaitsForTheCallEntersItAtTheSentSpotAndSeedOnceAndNeverSends) {
    Thrower* remote = RemoteThrower();
    const ParamNode node = Node({});
    SmokeCandleBullet01* copy = Throw(node, remote);
    ASSERT_NE(copy, nullptr);
    m_net.RegisterBullet(*copy, 1, 7);
    StepUntil(copy, Stage::BeginSmoke);
    ASSERT_EQ(copy->CurrentStage(), Stage::BeginSmoke);
    // Ten times the 6 smoke steps: on the thrower's machine the support would have begun long
    // before.
    m_scene->Step(60);
    EXPECT_EQ(copy->CurrentStage(), Stage::BeginSmoke) << "the copy does not call support itself";
    // Well away from where this copy landed, so it can only get there by taking over the sent
    // position.
    const Vector spot{3.0f, 4.0f, 5.0f, 1.0f};
    Deliver(*copy, Event(SmokeCandleBullet01::kIndirectFire, spot, 1234));
    EXPECT_EQ(copy->CurrentStage(), Stage::IndirectFire);
    EXPECT_EQ(copy->m_random, 1234u);
    EXPECT_FLOAT_EQ(copy->Control().m_position.x, 3.0f);
    EXPECT_FLOAT_EQ(copy->Control().m_position.z, 5.0f);
    EXPECT_FLOAT_EQ(copy->GetWorld().GetRow(3).y, 4.0f);
    // A second event is ignored.
    Deliver(*copy, Event(SmokeCandleBullet01::kCallBomber, {0.0f, 0.0f, 0.0f, 1.0f}, 99));
    // The second event was complete and named another stage, position and seed, yet none of these
    // is taken over once the copy has entered its support.
    EXPECT_EQ(copy->CurrentStage(), Stage::IndirectFire);
    EXPECT_EQ(copy->m_random, 1234u);
    // Long enough for several resends, since the first three would fall due within 86 steps.
    m_scene->Step(300);
    EXPECT_TRUE(m_net.posts.empty()) << "a copy neither sends nor resends";
}

TEST_F(SmokeCandleNetTest, ADamagedEventChangesNothing) {
    const ParamNode node = Node({});
    SmokeCandleBullet01* candle = Throw(node);
    ASSERT_NE(candle, nullptr);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut = Event(SmokeCandleBullet01::kVehicleCarrier, {1.0f, 2.0f, 3.0f, 1.0f}, 5);
    // The seed is written last, so the cut falls inside it and leaves id and position whole. A
    // candle that acted on each value as it was read would already have moved or changed its
    // stage.
    cut.resize(cut.size() - 3);
    const float nan = std::nanf("");
    // The second event has the right length and a known id; only its x is not a number.
    const Case kCases[] = {{"cut short", cut},
                           {"not a number", Event(SmokeCandleBullet01::kCallBomber, {nan, 0.0f, 0.0f, 1.0f}, 5)}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Deliver(*candle, c.bytes);
        // No step has run since the throw, so the candle must still be flying. Both cases use the
        // same candle, and the second starts from the untouched state checked here.
        EXPECT_EQ(candle->CurrentStage(), Stage::Flying);
        EXPECT_EQ(candle->EventSent(), 0);
    }
}

}  // namespace smoke_candle_test
