// The sample data's transport ships and delivery container (the files the
// sample-data builder makes) in the nests' headless scene with a physics
// world: the flight plan's speeds, turns, states and radio lines; the
// container carried on the ship's node, let go in the first release step,
// falling, passing through soft map objects, knocking, and opening into
// its cargo; the three-ship formation's wires, messages and release.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animation_physics/physics/GameObjectLink.h"
#include "base/data/Tpo.h"
#include "base/math/Rotation.h"
#include "game/airsupport/Transporter.h"
#include "game/airsupport/Transporter_Container.h"
#include "game/airsupport/Transporter_Formation.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/soldiers/weapons/WeaponLinks.h"
#include "game/vehicles/VehicleBase.h"
#include "tests/game/enemies/nests/NestFixture.h"
#include "tests/game/enemies/walkers/WalkerFloors.h"
#include "tests/game/objects/MapBlock.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/AirSupportData.h"

namespace transporter_test {

using datakit::TpoNode;
using tpk::mt::Matrix;
using tpk::mt::Vector;
using WeakObject = tpk::ut::WeakPtr<xgs::game::SceneObject>;

constexpr const char16_t* kShip = u"app:/object/Transporter.tpo";
constexpr const char16_t* kContainer = u"app:/object/TransporterContainer.tpo";
constexpr const char16_t* kFormation = u"app:/object/TransporterFormation.tpo";
// SetUp writes both cargo files. The first has no parameters, the second has a mission_setup of
// its own, which is what the setup-node test tells apart.
constexpr const char16_t* kCargo = u"app:/cargo.tpo";
constexpr const char16_t* kCargoOwnSetup = u"app:/cargoown.tpo";
constexpr float kPi = tpk::mt::kPi;

// The cargo: a vehicle that keeps the codes it is sent and answers the
// attachment-point question with (10 x index, 1, 2).
class CargoVehicle : public VehicleBase {
public:
    struct InitParam : VehicleBase::InitParam {};
    explicit CargoVehicle(InitParam& param) : VehicleBase(param) {}
    // The code is recorded before it is handled, so Count also covers the messages that are
    // answered here or passed on to the base class.
    bool OnMessage(uint32_t code, void* payload) override {
        codes.push_back(code);
        if (code == Transporter_Formation::kMsgAnchor) {
            auto* query = static_cast<Transporter_Formation::AnchorQuery*>(payload);
            // Spacing by index makes the wires distinguishable: index 2 answers (20, 1, 2), and
            // the formation test expects the third wire to end at x = 20.
            query->position = {10.0f * static_cast<float>(query->index), 1.0f, 2.0f, 1.0f};
            return true;
        }
        // The matrix is copied out of the payload, and the message still goes on to the base
        // class.
        if (code == Transporter_Formation::kMsgPlace) places.push_back(*static_cast<const Matrix*>(payload));
        return VehicleBase::OnMessage(code, payload);
    }
    int32_t Count(uint32_t code) const { return static_cast<int32_t>(std::count(codes.begin(), codes.end(), code)); }
    std::vector<uint32_t> codes;
    std::vector<Matrix> places;
};

// Who calls the support: keeps the vehicles handed to it.
class Recipient : public GameObjectBase {
public:
    using InitParam = GameObjectBase::InitParam;
    explicit Recipient(InitParam& param) : GameObjectBase(param) {}
    // Keeps weak references, so a handed-over vehicle can still be removed; a test has to lock an
    // entry before comparing it.
    bool OnMessage(uint32_t code, void* payload) override {
        if (code == GameObjectMessage::VehicleNotice) handed.push_back(*static_cast<WeakObject*>(payload));
        return GameObjectBase::OnMessage(code, payload);
    }
    std::vector<WeakObject> handed;
};

class PingCamera : public xgs::game::SceneCamera {
public:
    explicit PingCamera(InitParamBase& param) : SceneCamera(param) {}
    // Answers the ping code alone. Other codes are refused here without reaching the base camera.
    bool OnMessage(uint32_t code, void* data) override {
        if (code != GameObjectMessage::HudPing) return false;
        pings.push_back(*static_cast<HudPingInfo*>(data));
        return true;
    }
    std::vector<HudPingInfo> pings;
};

class TalkRecorder : public WeaponLink {
public:
    bool IsTalkEnabled() const override { return enabled; }
    // Records a line whether or not `enabled` is set. An empty list with the radio off therefore
    // shows that the caller asked IsTalkEnabled first.
    bool RandomTalk(GameObjectBase*, const char16_t* name) override {
        talks.push_back(name);
        return true;
    }
    bool enabled = true;
    std::vector<std::u16string> talks;
};

// Adds to the nest scene the ships' archive, factories for the test classes, and two global hooks:
// a map link wrapped round the current one and a talk recorder. TearDown takes both hooks out
// again.
class TransporterTest : public nesttest::NestTest {
protected:
    void SetUp() override {
        NestTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so the failure has
        // to be checked here before its scene is used.
        if (HasFatalFailure()) return;
        WriteFiles(testsupport::EntriesOnce<sampledata::AirSupportEntries>());
        m_manager->RequestLoad(u"app:/object/Transporter.rab", 4, 0);
        m_manager->Flush();
        m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<CargoVehicle>>(u"CargoVehicle"));
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<Recipient>>(u"Recipient"));
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<mapblock::MapBlock>>(u"MapBlock"));
        // The link in force is remembered before it is replaced: MapLink is built on it, and
        // TearDown puts it back.
        m_gameLink = &xgs::havok::GetGameObjectLink();
        m_link = std::make_unique<mapblock::MapLink>(*m_gameLink);
        xgs::havok::SetGameObjectLink(m_link.get());
        SetWeaponLink(&m_talk);
        WriteParams("CARGO.TPO", u"CargoVehicle", {});
        // One pair whose first number scales the durability: a cargo set up from this file ends
        // with 3 times its base value.
        WriteParams("CARGOOWN.TPO", u"CargoVehicle",
                    {{u"mission_setup", TpoNode::Array({TpoNode::Array({TpoNode::Float(3.0f), TpoNode::Float(1.0f)})})}});
        WriteParams("RECIPIENT.TPO", u"Recipient", {});
        // The node a caller can hand over with the delivery. Its factor is 2, unlike the 3 of the
        // cargo's own file, so the durability shows which of the two was applied.
        datakit::TpoWriter setup;
        setup.Add(u"setup", TpoNode::Array({TpoNode::Array({TpoNode::Float(2.0f), TpoNode::Float(1.0f)})}));
        m_setupBytes = setup.Write(datakit::Endian::Little);
        // Bytes and document are both fixture members, so the node that SetupNode returns can be
        // used throughout a test.
        ASSERT_TRUE(m_setup.Attach(m_setupBytes.data(), m_setupBytes.size()));
    }
    // The global hooks point at members of this fixture, so they must be reset before it is
    // destroyed. m_gameLink is still null if SetUp stopped early, and then there is no link to
    // restore.
    void TearDown() override {
        SetWeaponLink(nullptr);
        m_floors.Clear();
        if (m_gameLink) xgs::havok::SetGameObjectLink(m_gameLink);
        NestTest::TearDown();
    }
    void AddFloor(float y) {
        m_floors.Add([this](const std::string& name, const std::vector<uint8_t>& bytes) { Write(name, bytes); }, World(), y);
    }
    // Sets up view 0 with a camera that collects pings. The view is registered through param.self,
    // which is read after the camera has been constructed from param; Step(0) then runs the system
    // once with no fixed steps.
    PingCamera* AddPingCamera() {
        m_system->GetView(0).requested = {0, 0, 64, 64};
        xgs::game::SceneCamera::InitParamBase param;
        param.viewIndex = 0;
        param.world = tpk::mt::kIdentityMatrix;
        param.cell = m_system->GetCell();
        auto* camera = new PingCamera(param);
        m_system->RegisterView(param.self);
        m_system->Step(0);
        return camera;
    }
    Recipient* MakeRecipient() { return Make<Recipient>(u"app:/recipient.tpo", 0.0f, 0.0f, -30.0f); }
    // Null gives an empty reference, which lets DropContainer pass on its default recipient.
    static WeakObject Weak(xgs::game::SceneObject* object) { return object ? WeakObject(object->LockSelf()) : WeakObject(); }
    const tpk::TpoValue* SetupNode() const { return m_setup.FindValue(u"setup"); }
    // A container made alone at (x, y, z) and dropped, delivering `cargo`.
    Transporter_Container* DropContainer(float x, float y, float z, const char16_t* cargo = kCargo,
                                         const tpk::TpoValue* setup = nullptr, Recipient* recipient = nullptr) {
        // The delivery is set before the drop, so the box already knows its cargo when it starts
        // to fall. Null comes back if the container could not be made.
        auto* box = Make<Transporter_Container>(kContainer, x, y, z);
        if (!box) return nullptr;
        box->SetDelivery(Weak(recipient), cargo, setup);
        box->Drop();
        return box;
    }
    // Frames until `done` holds, at most `limit`; the frames run.
    template <typename Done>
    int32_t FramesUntil(Done done, int32_t limit) {
        // The condition is tested before each frame, so the result is 0 if it holds already. A
        // result equal to `limit` does not tell whether it was met, so callers check the state
        // again afterwards.
        int32_t n = 0;
        while (n < limit && !done()) {
            Frames(1);
            ++n;
        }
        return n;
    }
    // Returns plain pointers found among the live objects; they hold only as long as the vehicles
    // do, so tests fetch them after the frames they wait for.
    std::vector<CargoVehicle*> Cargoes() {
        std::vector<CargoVehicle*> found;
        for (xgs::game::SceneObject* object : m_system->LiveObjects())
            if (auto* cargo = dynamic_cast<CargoVehicle*>(object)) found.push_back(cargo);
        return found;
    }
    static bool Alive(const WeakObject& weak) { return static_cast<bool>(weak.Lock()); }

    xgs::havok::GameObjectLink* m_gameLink = nullptr;
    std::unique_ptr<mapblock::MapLink> m_link;
    walkertest::Floors m_floors;
    TalkRecorder m_talk;
    std::vector<uint8_t> m_setupBytes;
    tpk::TpoDocument m_setup;
};

// Length over x, y and z; w is left out.
float Speed(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TEST_F(TransporterTest, TheSampleShipIsBuiltFromItsFiles) {
    Transporter* ship = Make<Transporter>(kShip, 0.0f, 100.0f, 0.0f);
    ASSERT_NE(ship, nullptr);
    EXPECT_TRUE(ship->Model().IsCreated());
    EXPECT_EQ(ship->GetTeam(), TransporterBase::kTeam);
    EXPECT_TRUE(ship->HasFlag(GameObjectFlags::Invulnerable));
    EXPECT_EQ(ship->FlightState(), TransporterBase::kApproach);
    xgl::anm::CASController& controller = ship->Model().Controller();
    ASSERT_TRUE(controller.IsInitialized());
    const int32_t rotor = controller.FindLayer(Transporter::kRotorLayer);
    // A missing layer gives a negative index, which must not reach GetLayer below.
    ASSERT_GE(rotor, 0);
    EXPECT_FLOAT_EQ(controller.GetLayer(rotor)->speed, Transporter::kRotorSpeed);
    // The hook hangs under the belly.
    EXPECT_NEAR(ship->ContainerMatrix().GetRow(3).y, 100.0f + sampledata::kContainerHookY, 1e-3f);
}

// The whole plan of a ship called 500 away: the target speed of each state,
// the 1 % easing of the velocity and of the drawn heading, the turn limit,
// the hover height and hold, the states' lengths, the radio lines and the
// removal near the exit point.
TEST_F(TransporterTest, TheFlightPlanFliesItsStatesAtTheirSpeeds) {
    Recipient* listener = MakeRecipient();
    Transporter* ship = Make<Transporter>(kShip, 0.0f, 125.0f, -500.0f);
    ASSERT_NE(ship, nullptr);
    ship->SetTalk(listener, u"talk_call", u"talk_done");
    // The point's height of 300 must have no effect: the ship flies at 125, so the drop point ends
    // up at 125 - 50 = 75.
    ship->StartCarrier(WeakObject(), {0.0f, 300.0f, 0.0f, 1.0f}, 0.5f, nullptr, nullptr, nullptr, 0, 1.0f);
    // 50 under the ship's height, whatever height the point had.
    EXPECT_FLOAT_EQ(ship->DropPoint().y, 75.0f);
    EXPECT_FLOAT_EQ(ship->hoverHeading, 0.5f + kPi);
    EXPECT_FLOAT_EQ(ship->ExitPoint().y, 125.0f);
    // The drop point is at x = z = 0, so this length is the level distance from it to the exit:
    // 1000.
    EXPECT_NEAR(std::hypot(ship->ExitPoint().x, ship->ExitPoint().z), 1000.0f, 1e-2f);
    // The ship starts at z = -500 and the point is at z = 0, so it heads along +z with yaw 0. It
    // has its full approach speed of 1 from the start instead of easing up to it.
    EXPECT_NEAR(ship->velocity.z, 1.0f, 1e-6f);
    EXPECT_NEAR(ship->yaw, 0.0f, 1e-6f);

    const WeakObject weak = Weak(ship);
    // Copied because the ship is gone by the time the exit distance is checked.
    const Vector exitPoint = ship->ExitPoint();
    struct Seen {
        int32_t steps = 0;
        float maxSpeed = 0.0f;
    };
    std::map<int32_t, Seen> seen;
    std::vector<int32_t> order;
    float lowest = 1.0e9f;
    bool descendedEarly = false;
    int32_t firstTalkSteps = -1, secondTalkSteps = -1;
    Vector last = ship->GetPosition();
    // The ship is expected to remove itself; the frame limit keeps the loop finite if it does not.
    for (int32_t frame = 0; frame < 4000 && Alive(weak); ++frame) {
        // The state before the frame is saved here because the easing checks below compare the new
        // values with what the old ones predict.
        const int32_t state = ship->FlightState();
        const float yaw = ship->yaw, shown = ship->shownYaw;
        const Vector velocity = ship->velocity, target = ship->targetVelocity;
        const float hoverTime = ship->StateRecord().time;
        const size_t talks = m_talk.talks.size();
        last = ship->GetPosition();
        Frames(1);
        // The ship may have been removed during the frame, after which the plain pointer must not
        // be touched.
        if (!Alive(weak)) break;
        const int32_t now = ship->FlightState();
        // A state is noted only when it changes, so `order` shows the sequence and would also
        // reveal a return to an earlier state.
        if (order.empty() || order.back() != now) order.push_back(now);
        seen[now].steps++;
        seen[now].maxSpeed = std::max(seen[now].maxSpeed, Speed(ship->targetVelocity));
        EXPECT_LE(std::fabs(ship->yaw - yaw), TransporterBase::kMaxTurn + 1e-5f) << "frame " << frame;
        // The drawn heading closes 1 % of the gap to the yaw from before the step: from 0 with yaw
        // 1 it moves to 0.01. The velocity below follows its old target in the same way.
        EXPECT_NEAR(ship->shownYaw, shown + (yaw - shown) * 0.01f, 1e-5f) << "frame " << frame;
        EXPECT_NEAR(ship->velocity.x, velocity.x + (target.x - velocity.x) * 0.01f, 1e-5f) << "frame " << frame;
        const Vector at = ship->GetPosition();
        // Judged by the state and hover time from before the frame. The small margins keep
        // rounding at the 3 s mark or in the height from counting as an early descent.
        if (state == TransporterBase::kHover && hoverTime < 3.0f - 1e-3f && at.y < last.y - 1e-4f) descendedEarly = true;
        if (now == TransporterBase::kHover) lowest = std::min(lowest, at.y);
        // Notes the step within the state at which each line is heard. A line heard in the wrong
        // state is stored as -100, which the step checks below cannot accept.
        if (m_talk.talks.size() > talks && firstTalkSteps < 0) firstTalkSteps = now == TransporterBase::kHover ? ship->StateRecord().steps : -100;
        else if (m_talk.talks.size() > talks) secondTalkSteps = now == TransporterBase::kDepart ? ship->StateRecord().steps : -100;
    }
    EXPECT_FALSE(Alive(weak)) << "the ship left";
    // Approach, hover, release, climb, depart, each once. The numbers are written out, so
    // renumbering the states breaks this check too.
    EXPECT_EQ(order, (std::vector<int32_t>{28, 29, 30, 31, 32}));
    EXPECT_NEAR(seen[TransporterBase::kApproach].maxSpeed, 1.0f, 1e-5f);
    EXPECT_LE(seen[TransporterBase::kHover].maxSpeed, 1.0f + 1e-5f);
    EXPECT_LE(seen[TransporterBase::kClimb].maxSpeed, 2.0f + 1e-5f);
    EXPECT_LE(seen[TransporterBase::kDepart].maxSpeed, 2.0f + 1e-5f);
    // The upper bounds alone would pass for a ship that stays slow, so this asks that it really
    // speeds up on leaving.
    EXPECT_GT(seen[TransporterBase::kDepart].maxSpeed, 1.5f);
    // At 60 steps a second the hover lasts 11 s, the release 1 s and the climb 3 s; the tolerance
    // of 2 allows for the steps at the state changes.
    EXPECT_NEAR(seen[TransporterBase::kHover].steps, 660, 2);
    EXPECT_NEAR(seen[TransporterBase::kRelease].steps, 60, 2);
    EXPECT_NEAR(seen[TransporterBase::kClimb].steps, 180, 2);
    EXPECT_FALSE(descendedEarly) << "no descent in the first 3 s of hovering";
    // The hover height is 75 and the ship comes from 125. Easing may carry it past the height, so
    // the lowest point is accepted anywhere between 60 and 85.
    EXPECT_LT(lowest, 85.0f) << "it came down towards the drop point";
    EXPECT_GT(lowest, 60.0f) << "easing about the hover height, not falling";
    EXPECT_EQ(m_talk.talks, (std::vector<std::u16string>{u"talk_call", u"talk_done"}));
    // 421 is the first step after 7 s of hovering (420 steps), and 31 the first after half a
    // second of departing (30 steps).
    EXPECT_NEAR(firstTalkSteps, 421, 1);
    EXPECT_NEAR(secondTalkSteps, 31, 1);
    const Vector exit = exitPoint;
    // `last` was taken before the frame that removed the ship, so it may lie one step further out:
    // 2 units at the top speed of 2.
    EXPECT_LT(std::hypot(last.x - exit.x, last.z - exit.z), 100.0f + 2.0f) << "removed near the exit";
}

TEST_F(TransporterTest, AShipCalledWithin150HoversAtOnce) {
    struct Case {
        const char* name;
        float x;
        int32_t state;
    };
    // With the 50 of height, x = 100 gives a distance of about 111.8 and x = 150 about 158.1. The
    // second ship is beyond the limit only because height counts; its level distance is exactly
    // 150.
    const Case kCases[] = {{"within 150", 100.0f, TransporterBase::kHover},
                           {"beyond 150", 150.0f, TransporterBase::kApproach}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Transporter* ship = Make<Transporter>(kShip, c.x, 100.0f, 0.0f);
        ASSERT_NE(ship, nullptr);
        // The drop point lies 50 lower: sqrt(x^2 + 50^2) from the ship.
        ship->StartCarrier(WeakObject(), {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, nullptr, nullptr, nullptr, 0, 1.0f);
        Frames(1);
        EXPECT_EQ(ship->FlightState(), c.state);
        // The removal gets a frame to take effect, so the next case starts without this ship.
        ship->Remove();
        Frames(1);
    }
}

TEST_F(TransporterTest, ASilencedRadioChangesNothingElse) {
    Recipient* listener = MakeRecipient();
    Transporter* ship = Make<Transporter>(kShip, 0.0f, 100.0f, 0.0f);
    ship->SetTalk(listener, u"talk_call", nullptr);
    m_talk.enabled = false;
    ship->StartCarrier(WeakObject(), {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, nullptr, nullptr, nullptr, 0, 1.0f);
    // The first line is due during the hover, so a ship that has reached the release has already
    // passed the moment to speak. The flight itself must go on as usual.
    FramesUntil([&] { return ship->FlightState() == TransporterBase::kRelease; }, 800);
    EXPECT_EQ(ship->FlightState(), TransporterBase::kRelease);
    EXPECT_TRUE(m_talk.talks.empty());
    EXPECT_EQ(ship->TalksPlayed(), 0);
}

// Carried exactly on the hook every step while the ship turns to its hover
// heading; let go in the release state's first step, wherever the ship is;
// landing, it opens 5 s after the drop into the cargo, which the caller
// receives.
TEST_F(TransporterTest, TheContainerRidesTheHookAndIsLetGoInTheFirstReleaseStep) {
    AddFloor(0.0f);
    PingCamera* camera = AddPingCamera();
    Recipient* caller = MakeRecipient();
    // About 54 from the drop point (20 along z, 50 in height), which is within 150, so the ship
    // hovers at once and turns towards its heading with the box on the hook.
    Transporter* ship = Make<Transporter>(kShip, 0.0f, 100.0f, -20.0f);
    ASSERT_NE(ship, nullptr);
    ship->StartCarrier(Weak(caller), {0.0f, 0.0f, 0.0f, 1.0f}, 1.2f, kContainer, kCargo, SetupNode(), 0, 1.0f);
    Transporter_Container* box = ship->Container();
    ASSERT_NE(box, nullptr);
    // While carried, the box is placed by the ship and not moved by the physics; after the release
    // the opposite is checked.
    EXPECT_FALSE(box->IsPhysical());
    const WeakObject weakBox = Weak(box);
    int32_t carriedSteps = 0;
    bool turned = false;
    while (ship->FlightState() != TransporterBase::kRelease && carriedSteps < 1000) {
        Frames(1);
        ++carriedSteps;
        // In this state the ship no longer has a container, so the comparison below would fail on
        // a null pointer.
        if (ship->FlightState() == TransporterBase::kRelease) break;
        ASSERT_EQ(ship->Container(), box);
        const Matrix node = ship->ContainerMatrix(), held = box->GetWorld();
        for (int r = 0; r < 4; ++r) {
            const Vector a = node.GetRow(r), b = held.GetRow(r);
            // Compared without tolerance: the box must take the node's matrix of the same step. A
            // box placed a step late would differ as soon as the ship moves or turns.
            ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w) << "row " << r << " step " << carriedSteps;
        }
        turned = turned || std::fabs(ship->shownYaw) > 0.1f;
    }
    EXPECT_TRUE(turned) << "the ship eased round while carrying";
    ASSERT_EQ(ship->FlightState(), TransporterBase::kRelease);
    // Together with the null container below, this shows that the box goes in the state's first
    // step and not at its end, 60 steps later.
    EXPECT_EQ(ship->StateRecord().steps, 1) << "the first step of the release";
    EXPECT_EQ(ship->Container(), nullptr);
    ASSERT_TRUE(Alive(weakBox));
    EXPECT_TRUE(box->IsFalling());
    EXPECT_TRUE(box->IsPhysical());
    // 5 s at 60 steps a second are 300 frames, counted from the release. From here the weak
    // reference tells whether the box exists, since opening removes it.
    const int32_t opened = FramesUntil([&] { return !Alive(weakBox); }, 2000);
    EXPECT_NEAR(opened, 300, 2) << "resting well before 5 s, it opens at 5 s";
    const auto cargoes = Cargoes();
    ASSERT_EQ(cargoes.size(), 1u);
    CargoVehicle* cargo = cargoes[0];
    EXPECT_EQ(cargo->GetTeam(), Transporter_Container::kTeam);
    // The factor 2 comes from the setup node passed to StartCarrier.
    EXPECT_FLOAT_EQ(cargo->maxDurability, 2.0f * cargo->baseDurability);
    // The caller receives the vehicle itself, once, when the box opens.
    ASSERT_EQ(caller->handed.size(), 1u);
    EXPECT_EQ(caller->handed[0].Lock().Get(), cargo);
    ASSERT_EQ(camera->pings.size(), 1u);
    const HudPingInfo& ring = camera->pings[0];
    EXPECT_EQ(ring.active, 1);
    EXPECT_FLOAT_EQ(ring.size, 50.0f);
    EXPECT_EQ(ring.duration, 300);
    EXPECT_EQ(ring.colour.x, 1.0f);
    EXPECT_EQ(ring.colour.y, 1.0f);
    EXPECT_EQ(ring.colour.z, 0.0f);
    EXPECT_NEAR(ring.position.y, 0.0f, 0.2f) << "on the ground";
}

TEST_F(TransporterTest, TheCargoStandsAtTheBottomFacingBack) {
    AddFloor(0.0f);
    // Half a unit above the floor, so the box settles long before 5 s and its last pose is a
    // resting one.
    Transporter_Container* box = DropContainer(3.0f, 0.5f, 4.0f);
    ASSERT_NE(box, nullptr);
    const WeakObject weak = Weak(box);
    Matrix last = box->GetWorld();
    FramesUntil([&] {
        // The box is gone once the cargo stands there, so its pose is saved before each frame; the
        // last one saved is from just before it opened.
        if (Alive(weak)) last = box->GetWorld();
        return !Alive(weak);
    }, 400);
    const auto cargoes = Cargoes();
    ASSERT_EQ(cargoes.size(), 1u);
    const Matrix at = cargoes[0]->GetWorld();
    EXPECT_NEAR(at.GetRow(3).x, last.GetRow(3).x, 1e-3f);
    EXPECT_NEAR(at.GetRow(3).y, last.GetRow(3).y, 1e-3f) << "the bottom face's middle";
    EXPECT_NEAR(at.GetRow(3).z, last.GetRow(3).z, 1e-3f);
    // The forward and side axes are both reversed, which is a half turn about the vertical. The
    // position stays the container's own origin.
    EXPECT_NEAR(at.GetRow(2).z, -last.GetRow(2).z, 1e-3f) << "facing back";
    EXPECT_NEAR(at.GetRow(0).x, -last.GetRow(0).x, 1e-3f);
}

// Without a setup node the vehicle's own "mission_setup" sets it up; with
// neither it keeps what it was built with (traced) and is still delivered.
TEST_F(TransporterTest, ACargoWithoutSetupNodeUsesItsOwnOrStaysAsBuilt) {
    AddFloor(0.0f);
    struct Case {
        const char* name;
        const char16_t* cargo;
        float factor;
        bool traced;
    };
    const Case kCases[] = {{"own mission_setup", kCargoOwnSetup, 3.0f, false}, {"none", kCargo, 1.0f, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so a message from one round cannot satisfy the check of the
        // next.
        testsupport::TraceCapture trace;
        // No setup node is passed, so the default null leaves the vehicle to its own file: factor
        // 3 from mission_setup, or 1 where there is none.
        Transporter_Container* box = DropContainer(0.0f, 0.5f, 0.0f, c.cargo);
        const WeakObject weak = Weak(box);
        FramesUntil([&] { return !Alive(weak); }, 400);
        const auto cargoes = Cargoes();
        ASSERT_EQ(cargoes.size(), 1u);
        EXPECT_FLOAT_EQ(cargoes[0]->maxDurability, c.factor * cargoes[0]->baseDurability);
        EXPECT_EQ(trace.Contains("no setup node and no mission_setup"), c.traced);
        // Removed before the next case, which expects to find exactly one cargo.
        cargoes[0]->Remove();
        Frames(1);
    }
}

TEST_F(TransporterTest, AContainerThatKeepsMovingOpensAfter30Seconds) {
    // No floor: it never rests.
    Transporter_Container* box = DropContainer(0.0f, 0.0f, 0.0f);
    const WeakObject weak = Weak(box);
    const int32_t opened = FramesUntil([&] { return !Alive(weak); }, 2000);
    // 30 s at 60 steps a second make 1800 frames; the limit of 2000 above leaves room for a late
    // opening to show as a wrong number.
    EXPECT_NEAR(opened, 1800, 4);
    EXPECT_EQ(Cargoes().size(), 1u);
}

TEST_F(TransporterTest, TheContainerNeverRisesFasterThan10) {
    Transporter_Container* box = DropContainer(0.0f, 0.0f, 0.0f);
    // One frame passes after the drop before the body is asked for.
    Frames(1);
    ASSERT_NE(box->Body(), nullptr);
    box->Body()->SetLinearVelocity({0.0f, 40.0f, 0.0f, 0.0f});
    Frames(1);
    const Vector v = xgs::havok::FromPhysics(box->Body()->GetLinearVelocity());
    EXPECT_LE(v.y, 10.0f);
    // The lower bound shows that the rise is cut to the limit and not stopped; the little below 10
    // leaves room for gravity within the step.
    EXPECT_GT(v.y, 9.0f);
}

// A knock needs a velocity change above 0.5: the landing knocks, resting
// on the floor does not.
TEST_F(TransporterTest, LandingKnocksAndRestingIsQuiet) {
    AddFloor(0.0f);
    Transporter_Container* box = DropContainer(0.0f, 3.0f, 0.0f);
    // 150 frames are 2.5 s, and the 100 further down bring it to 250, still short of the 300 at
    // which a resting box opens. The pointer therefore stays usable throughout.
    Frames(150);
    EXPECT_NEAR(box->GetPosition().y, 0.0f, 0.05f) << "resting on the floor";
    EXPECT_GE(box->Knocks(), 1);
    // The landing may knock more than once, so the count is taken after the box has settled and
    // must then stay the same.
    const int32_t knocks = box->Knocks();
    Frames(100);
    EXPECT_EQ(box->Knocks(), knocks);
}

// Breakable map objects of crash-holder kinds 2, 4, 5 and 6 let the box
// through without a sound; others stop it.
TEST_F(TransporterTest, SoftMapObjectsLetTheContainerThroughSilently) {
    struct Case {
        int32_t kind;
        bool through;
    };
    // Kinds 1 and 3 are the counter-check: with the same block and the same fall the box has to
    // stop and knock.
    const Case kCases[] = {{2, true}, {4, true}, {5, true}, {6, true}, {1, false}, {3, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kind);
        mapblock::MapBlock* block =
            mapblock::MakeMapBlock(*m_system, World(), *m_link, {0.0f, -10.0f, 0.0f, 1.0f}, {8.0f, 1.0f, 8.0f, 0.0f}, c.kind);
        // The box starts 4 above the block's centre. After 120 frames, or 2 s, it is either far
        // below or lying on top, and it has not had the time to open.
        Transporter_Container* box = DropContainer(0.0f, -6.0f, 0.0f);
        Frames(120);
        if (c.through) {
            EXPECT_LT(box->GetPosition().y, -15.0f);
            EXPECT_EQ(box->Knocks(), 0);
        } else {
            EXPECT_GT(box->GetPosition().y, -9.5f);
            EXPECT_GE(box->Knocks(), 1);
        }
        box->Remove();
        // The body leaves the physics world before its reference is released and the block is
        // removed. The link's pointer is cleared last, so it does not keep naming a block that is
        // gone when the next case starts.
        World().RemoveEntity(block->body.Get());
        block->body.Release();
        block->Remove();
        m_link->block = nullptr;
        Frames(1);
    }
}

TEST_F(TransporterTest, AShipWhoseContainerClassIsNoContainerFliesEmpty) {
    Transporter* ship = Make<Transporter>(kShip, 0.0f, 60.0f, 0.0f);
    // The cargo's file is given as the container's too. It makes a CargoVehicle, which is no
    // Transporter_Container, so the ship has nothing on its hook.
    ship->StartCarrier(WeakObject(), {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, kCargo, kCargo, nullptr, 0, 1.0f);
    EXPECT_EQ(ship->Container(), nullptr);
    // Reaching the climb means the release passed without a box. Hovering at once, that takes
    // about 660 + 60 = 720 frames, within the 800 allowed.
    FramesUntil([&] { return ship->FlightState() == TransporterBase::kClimb; }, 800);
    EXPECT_EQ(ship->FlightState(), TransporterBase::kClimb);
}

// Three entries: three ships, three wires from the hooks to the points the
// cargo gives; the cargo hears it is carried, follows the formation every
// step and is let go, wires gone, in the first release step.
TEST_F(TransporterTest, AFormationOfThreeCarriesItsCargoOnThreeWires) {
    Recipient* caller = MakeRecipient();
    auto* formation = Make<Transporter_Formation>(kFormation, 0.0f, 60.0f, 0.0f);
    ASSERT_NE(formation, nullptr);
    ASSERT_EQ(formation->Members().size(), 3u);
    // No container file is given: the formation hangs the cargo directly on its wires, and the
    // setup node goes to the vehicle.
    formation->StartCarrier(Weak(caller), {0.0f, 0.0f, 0.0f, 1.0f}, 0.7f, nullptr, kCargo, SetupNode(), 0, 1.0f);
    // The base's half turn and the formation's own: it faces the heading given.
    EXPECT_FLOAT_EQ(formation->hoverHeading, 0.7f + kPi + kPi);
    auto* cargo = dynamic_cast<CargoVehicle*>(formation->Cargo());
    ASSERT_NE(cargo, nullptr);
    EXPECT_EQ(cargo->Count(Transporter_Formation::kMsgCarried), 1);
    // Unlike a boxed cargo, which is handed over when its container opens, this one reaches the
    // caller at the start, while it is still carried.
    ASSERT_EQ(caller->handed.size(), 1u);
    WeakObject asked;
    // The answer is written as a weak reference into the payload; the return value tells whether
    // there is a cargo to name.
    EXPECT_TRUE(formation->DeliverMessage(Transporter_Formation::kMsgCargoQuery, &asked));
    EXPECT_EQ(asked.Lock().Get(), cargo);

    Frames(1);
    ASSERT_EQ(formation->WireCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Each wire takes two neighbouring points, the cargo's end first: wire 2 has its bottom at
        // index 4 and its top at index 5.
        const xgl::ren::LinePoint& bottom = formation->WirePoints()[i * 2];
        const xgl::ren::LinePoint& top = formation->WirePoints()[i * 2 + 1];
        EXPECT_FLOAT_EQ(bottom.position[0], 10.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(bottom.v, 0.0f);
        EXPECT_FLOAT_EQ(top.v, 30.0f);
        EXPECT_FLOAT_EQ(top.halfWidth, 0.3f);
        // The top must match the hook of the member with the same index, so mixed-up ships and
        // anchors would show here.
        const Vector hook = formation->Members()[i]->containerNode->world.GetRow(3);
        EXPECT_FLOAT_EQ(top.position[0], hook.x);
        EXPECT_FLOAT_EQ(top.position[1], hook.y);
    }
    FramesUntil([&] { return formation->FlightState() == TransporterBase::kRelease; }, 800);
    ASSERT_EQ(formation->FlightState(), TransporterBase::kRelease);
    EXPECT_EQ(formation->WireCount(), 0u) << "no wires from the release step on";
    EXPECT_EQ(formation->Cargo(), nullptr);
    EXPECT_EQ(cargo->Count(Transporter_Formation::kMsgReleased), 1);
    const int32_t places = cargo->Count(Transporter_Formation::kMsgPlace);
    // The formation starts 50 above its drop point and hovers at once. One placing a step over a
    // hover of about 660 steps gives more than 600; placing the cargo only now and then would fall
    // short.
    EXPECT_GT(places, 600);
    ASSERT_FALSE(cargo->places.empty());
    // The count was saved at the release, so further frames must leave it unchanged.
    Frames(2);
    EXPECT_EQ(cargo->Count(Transporter_Formation::kMsgPlace), places) << "not placed once let go";
    EXPECT_FALSE(formation->DeliverMessage(Transporter_Formation::kMsgCargoQuery, &asked));
}

TEST_F(TransporterTest, AFormationWithoutEntriesFliesAlone) {
    Write("NOSHIPS.TPO", sampledata::TransporterFormationParameters({}));
    // About 304 from the drop point, beyond 150, so the formation approaches and its movement can
    // be measured below.
    auto* formation = Make<Transporter_Formation>(u"app:/noships.tpo", 0.0f, 60.0f, -300.0f);
    ASSERT_NE(formation, nullptr);
    EXPECT_TRUE(formation->Members().empty());
    formation->StartCarrier(WeakObject(), {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, nullptr, kCargo, nullptr, 1, 3.0f);
    auto* cargo = dynamic_cast<CargoVehicle*>(formation->Cargo());
    ASSERT_NE(cargo, nullptr);
    // Rider flag 1: an AI crew of team 2 at the level.
    EXPECT_EQ(cargo->GetTeam(), Transporter_Formation::kTeamCrew);
    const float z = formation->GetPosition().z;
    Frames(30);
    // At the approach speed of 1 a step, 30 frames cover about 30 units. Asking for more than 20
    // shows that it flies without any member ships.
    EXPECT_GT(formation->GetPosition().z, z + 20.0f);
    EXPECT_EQ(formation->WireCount(), 0u);
    // With no ships there are no wires to attach, so the cargo is not asked for attachment points
    // at all.
    EXPECT_EQ(cargo->Count(Transporter_Formation::kMsgAnchor), 0);
}

}  // namespace transporter_test
