// Ragdoll contacts: the bodies' one-sided triangle filter, the collector that
// keeps contacts with the outside during the step, and the impact handler
// with its threshold, cooldown and camera shake, up to a kit-made ragdoll
// falling on a kit-made map.
#include <gtest/gtest.h>

#include <cmath>

#include "animation_physics/ragdoll/RagdollContactSound.h"
#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "tests/animation_physics/ragdoll/RagdollFixture.h"

namespace ragdoll_contact_test {

using namespace ragdolltest;
using namespace pal::physics;
using Ragdoll = RagdollController;

// Makes an immovable body at the origin. It is not put in a world here: the filter test calls the
// callback by hand, so the shape and the rotation are what count.
Ref<RigidBody> FixedBody(const Shape* shape, const Quat& rotation = {}) {
    RigidBodyInfo info;
    info.m_shape = shape;
    info.m_motionType = MotionType::Fixed;
    info.SetPlacement({0, 0, 0, 1}, rotation);
    return RigidBody::Create(info);
}

// Nothing is simulated. Each row builds the event a contact would raise and reads back its reject
// flag, so the verdict depends on the bodies, the shape keys and the normal given.
TEST(RagdollBodyFilterTest, PointsOnTheBackOfATriangleAreRejected) {
    // Wound to face +y.
    Ref<Shape> triangle = CreateTriangleShape({0, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0});
    Ref<Shape> sphere = CreateSphereShape(0.5f);
    Ref<Shape> mesh;
    {
        const datakit::MapMeshSpec grid = datakit::FlatGridMesh(1, 2.0f, 0.0f, 1);
        MeshSubPartDesc part;
        part.vertices = grid.vertices.data();
        // Vertices and indices are flat arrays, three floats to a vertex and three indices to a
        // triangle, hence both divisions by 3.
        part.vertexCount = static_cast<uint32_t>(grid.vertices.size() / 3);
        part.indices = grid.indices.data();
        part.triangleCount = static_cast<uint32_t>(grid.indices.size() / 3);
        mesh = CreateTriangleMeshShape(&part, 1);
    }
    Ref<RigidBody> face = FixedBody(triangle.Get());
    Ref<RigidBody> flipped = FixedBody(triangle.Get(), {1, 0, 0, 0});  // half a turn about x: faces -y
    Ref<RigidBody> floor = FixedBody(mesh.Get());
    Ref<RigidBody> ball = FixedBody(sphere.Get());
    // One listener on the ball serves all rows; the ball is a side of each pair, as A in some rows
    // and B in others, so both orders are covered.
    Ragdoll::Body listener(nullptr, ball.Get(), 1);
    struct Case {
        const char* name;
        RigidBody* a;
        RigidBody* b;
        // The sign tells which side of the triangle the other body is on. With the +y face as A
        // and +1, the normal runs from the ball up to the face, so the ball is behind it:
        // rejected. With the face as B, the same +1 puts the ball on top: kept.
        float normalY;  // from B towards A
        bool rejected;
    };
    const Case kCases[] = {
        {"A's face along the normal", face.Get(), ball.Get(), 1.0f, true},
        {"A's face against the normal", face.Get(), ball.Get(), -1.0f, false},
        {"B's face against the normal", ball.Get(), face.Get(), -1.0f, true},
        {"B's face along the normal (ball on top)", ball.Get(), face.Get(), 1.0f, false},
        {"A turned over", flipped.Get(), ball.Get(), 1.0f, false},
        {"mesh floor as B, ball below", ball.Get(), floor.Get(), -1.0f, true},
        {"mesh floor as B, ball above", ball.Get(), floor.Get(), 1.0f, false},
        {"two spheres", ball.Get(), ball.Get(), 1.0f, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new event for each row, so that a reject flag set by one row cannot carry over into
        // the next.
        ContactPointAddedEvent event;
        event.bodies[0] = c.a;
        event.bodies[1] = c.b;
        event.normal = {0.0f, c.normalY, 0.0f, 0.0f};
        // A mesh needs the key of the triangle that was touched to know which way it faces. The
        // single triangle and the sphere have no parts and get the invalid key.
        for (int side = 0; side < 2; ++side)
            event.shapeKeys[side] = event.bodies[side] == floor.Get() ? mesh->GetChildKey(0) : kInvalidShapeKey;
        listener.ContactPointAddedCallback(event);
        EXPECT_EQ(event.reject, c.rejected);
    }
}

// A camera that keeps the shakes sent to it.
class ShakeCamera : public xgs::game::SceneCamera {
public:
    explicit ShakeCamera(InitParamBase& param) : SceneCamera(param) {}
    // The code is checked before the cast, because data is a CameraShakeMessage only for that
    // message. The shake is copied, and the other messages are swallowed without reaching
    // SceneCamera.
    bool OnMessage(uint32_t code, void* data) override {
        if (code == kCameraShakeMessage) shakes.push_back(*static_cast<CameraShakeMessage*>(data));
        return true;
    }
    std::vector<CameraShakeMessage> shakes;
};

class RagdollContactTest : public RagdollFixture {
protected:
    // The scene and its camera are made before the ragdoll, so a shake already has a view to reach
    // when the first contact is reported.
    void SetUp() override {
        RagdollFixture::SetUp();
        m_scene = xgs::game::System::CreateInstance();
        ASSERT_NE(m_scene, nullptr);
        m_scene->BeginScene();
        ShakeCamera::InitParamBase param;
        param.cell = m_scene->GetCell();
        // Built before it is registered: the constructor takes param by non-const reference, and
        // the same param then gives the handle for RegisterView.
        m_camera = new ShakeCamera(param);
        m_scene->RegisterView(param.self);
        m_scene->Step(0);
        // The model stands 1 above the origin. Its lowest capsule ends at 0.9 in the model, which
        // makes the drop of 1.9 in the falling test.
        ASSERT_TRUE(CreateModel(m_model, 0.0f, 1.0f, 0.0f));
        ASSERT_TRUE(Init(m_ragdoll, m_model, Ragdoll::kModeKeyframed));
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the ragdoll goes while the scene and the base fixture it was
        // built on still exist.
        m_ragdoll.Release();
        m_scene->EndScene();
        xgs::game::System::DestroyInstance();
        RagdollFixture::TearDown();
    }
    // A contact point event between two bodies, the normal from b to a.
    static ContactPointEvent Event(RigidBody* a, RigidBody* b, float separatingVelocity) {
        ContactPointEvent event;
        event.bodies[0] = a;
        event.bodies[1] = b;
        // Three different coordinates, so that a swapped or lost component shows up in the checks.
        event.position = {1, 2, 3, 1};
        event.normal = {0, 1, 0, 0};
        // Negative means the bodies approach: -3 is an approach at 3 per second.
        event.separatingVelocity = separatingVelocity;
        return event;
    }

    xgs::game::System* m_scene = nullptr;
    ShakeCamera* m_camera = nullptr;
    AnimationModel m_model;
    Ragdoll m_ragdoll;
};

// Keeps a copy of each batch, so the number of batches is the number of calls, and the contacts
// can still be read after the collector has emptied its own list.
struct Recorder {
    void OnContacts(const std::vector<Ragdoll::Contact>& contacts) { batches.push_back(contacts); }
    std::vector<std::vector<Ragdoll::Contact>> batches;
};

TEST_F(RagdollContactTest, TheCollectorKeepsApproachingContactsWithTheOutsideOnly) {
    AddMap();
    Recorder recorder;
    // This collector is not added to the ragdoll, so only the direct calls below feed and empty
    // it.
    auto collector =
        tpk::ut::MakeShared<Ragdoll::ContactCollector<Recorder>>(&m_ragdoll, &recorder, &Recorder::OnContacts);
    RigidBody* hand = m_ragdoll.GetBody(kHand).rigidBody.Get();
    RigidBody* chest = m_ragdoll.GetBody(kChest).rigidBody.Get();
    struct Case {
        const char* name;
        RigidBody* a;
        RigidBody* b;
        float separating;
        bool kept;
    };
    const Case kCases[] = {
        {"inside the ragdoll", hand, chest, -5.0f, false},
        {"not approaching", hand, m_map.Get(), 0.0f, false},
        {"moving apart", hand, m_map.Get(), 2.0f, false},
        {"ragdoll as A", hand, m_map.Get(), -3.0f, true},
        {"ragdoll as B", m_map.Get(), chest, -4.0f, true},
    };
    for (const Case& c : kCases) {
        ContactPointEvent event = Event(c.a, c.b, c.separating);
        collector->ContactPointCallback(event);
    }
    // Two of the five rows pass, in the order they were reported: hand on map, then map on chest.
    // A separating velocity of exactly 0 does not count as approaching.
    ASSERT_EQ(collector->Contacts().size(), 2u);
    const Ragdoll::Contact& first = collector->Contacts()[0];
    EXPECT_EQ(first.body, hand);
    // The stored velocity is the approach speed, with the sign turned round: -3 becomes 3.
    EXPECT_FLOAT_EQ(first.velocity, 3.0f);
    EXPECT_FLOAT_EQ(first.normal.y, 1.0f);
    const Ragdoll::Contact& second = collector->Contacts()[1];
    EXPECT_EQ(second.body, chest);
    EXPECT_FLOAT_EQ(second.velocity, 4.0f);
    EXPECT_FLOAT_EQ(second.normal.y, -1.0f);  // seen from the ragdoll's side
    EXPECT_FLOAT_EQ(second.position.z, 3.0f);
    collector->Dispatch();
    ASSERT_EQ(recorder.batches.size(), 1u);
    EXPECT_EQ(recorder.batches[0].size(), 2u);
    EXPECT_TRUE(collector->Contacts().empty());
    collector->Dispatch();  // nothing gathered: no call
    EXPECT_EQ(recorder.batches.size(), 1u);
}

TEST_F(RagdollContactTest, UpdateHandsOverTheContactsGatheredSinceTheLastUpdateOnly) {
    AddMap();
    Recorder recorder;
    auto collector =
        tpk::ut::MakeShared<Ragdoll::ContactCollector<Recorder>>(&m_ragdoll, &recorder, &Recorder::OnContacts);
    m_ragdoll.AddCollector(collector);
    ContactPointEvent event = Event(m_ragdoll.GetBody(kHand).rigidBody.Get(), m_map.Get(), -3.0f);
    // With nothing gathered, Update must not call the recorder with an empty batch.
    m_ragdoll.Update();
    EXPECT_TRUE(recorder.batches.empty());
    collector->ContactPointCallback(event);
    m_ragdoll.Update();
    ASSERT_EQ(recorder.batches.size(), 1u);
    // The contact went out with the previous Update, so this one has nothing left to hand over.
    m_ragdoll.Update();
    EXPECT_EQ(recorder.batches.size(), 1u);
    // The next step's contact is handed over again.
    collector->ContactPointCallback(event);
    // The same event twice gives two entries: contacts are not merged.
    collector->ContactPointCallback(event);
    m_ragdoll.Update();
    ASSERT_EQ(recorder.batches.size(), 2u);
    EXPECT_EQ(recorder.batches[1].size(), 2u);
}

TEST_F(RagdollContactTest, AnImpactMustReachTheThresholdAndThenWaitsForTheCooldown) {
    RagdollDefaultContactCallback impact;
    impact.threshold = 50.0f;
    impact.power = 2.5f;
    impact.distanceAdjust = 0.5f;
    impact.interval = 30;
    RigidBody* body = m_ragdoll.GetBody(kChest).rigidBody.Get();  // mass 10
    // An impact is measured as mass times speed, so with mass 10 the threshold of 50 is reached at
    // speed 5. All contacts share one position.
    auto contact = [&](float speed) { return Ragdoll::Contact{{4, 5, 6, 1}, {0, 1, 0, 0}, speed, body}; };

    // 10 * 4 = 40 is below 50: no shake, and the cooldown is not started either.
    impact.OnContacts({contact(4.0f)});
    EXPECT_TRUE(m_camera->shakes.empty());
    EXPECT_EQ(impact.cooldown, 0);
    // The first contact (40) is too weak and must not end the search; the next (60) plays. The
    // last (50) would reach the threshold too, but one batch gives one shake.
    impact.OnContacts({contact(4.0f), contact(6.0f), contact(5.0f)});
    ASSERT_EQ(m_camera->shakes.size(), 1u);
    EXPECT_EQ(impact.cooldown, 30);
    // This 6 is the z of the contact's position, not the speed of the contact that played.
    EXPECT_FLOAT_EQ(m_camera->shakes[0].position.z, 6.0f);
    EXPECT_FLOAT_EQ(m_camera->shakes[0].strength, 2.5f);
    EXPECT_FLOAT_EQ(m_camera->shakes[0].scale, 0.5f);
    EXPECT_EQ(m_camera->shakes[0].mode, 0u);
    // Within the interval nothing plays; once the owner has counted it down
    // (to 0 or below) the next hard contact plays again.
    impact.OnContacts({contact(9.0f)});
    EXPECT_EQ(m_camera->shakes.size(), 1u);
    // One count left still blocks: the cooldown has to be at 0 or below.
    impact.cooldown = 1;
    impact.OnContacts({contact(9.0f)});
    EXPECT_EQ(m_camera->shakes.size(), 1u);
    impact.cooldown = 0;
    impact.OnContacts({contact(5.0f)});  // exactly the threshold
    EXPECT_EQ(m_camera->shakes.size(), 2u);
}

TEST_F(RagdollContactTest, AFallingRagdollShakesTheCameraOnceWhenItHitsTheMap) {
    AddMap();
    std::vector<uint8_t> bytes = [] {
        datakit::TpoWriter writer;
        // The values are read by position: the sound's name, threshold, power, distance adjustment
        // and interval. A change of order here must match what SetupContactSound reads.
        writer.Add(u"ragdoll_contact", TpoNode::Array({TpoNode::String(u"thud"), TpoNode::Float(40.0f),
                                                       TpoNode::Float(3.0f), TpoNode::Float(0.25f),
                                                       TpoNode::Int(600)}));
        return writer.Write(datakit::Endian::Big);
    }();
    tpk::TpoDocument parameters;
    ASSERT_TRUE(parameters.Attach(bytes.data(), bytes.size()));
    RagdollDefaultContactCallback impact;
    // The only link between the handler and the ragdoll in this test: contacts from the steps
    // below reach impact through what is set up here.
    Ragdoll::SetupContactSound(&impact, &m_ragdoll, parameters.FindValue(u"ragdoll_contact"));
    EXPECT_FLOAT_EQ(impact.threshold, 40.0f);
    EXPECT_FLOAT_EQ(impact.power, 3.0f);
    EXPECT_FLOAT_EQ(impact.distanceAdjust, 0.25f);
    EXPECT_EQ(impact.interval, 600);
    EXPECT_EQ(impact.preset.cueId, audio::kNoCue);  // no sound controller here

    // The pelvis is the root of the body hierarchy, so with flags 0 every body goes limp and stays
    // jointed.
    ASSERT_TRUE(m_ragdoll.ActivateNode(u"Pelvis", 0));
    for (int i = 0; i < 120; ++i) {
        Step(m_model, m_ragdoll);
        // The test acts as the owner that counts the cooldown down, once a step. It runs below 0
        // before the landing, which still means ready. After the hit, 600 cannot run out within
        // the 120 steps.
        --impact.cooldown;
    }
    // Dropped from 1.9 above the floor, it lands at about 7.5 per second
    // (mass 10: 75 >= 40); the long cooldown keeps the bounces silent.
    ASSERT_EQ(m_camera->shakes.size(), 1u);
    EXPECT_NEAR(m_camera->shakes[0].position.y, 0.0f, 0.1f);
    EXPECT_FLOAT_EQ(m_camera->shakes[0].strength, 3.0f);
}

}  // namespace ragdoll_contact_test
