// The bullet worker system: how batches are cut, the world-ray limit, the
// list order, reused buffers, the same results for any worker count, the
// physics layer's casts run concurrently, and its place in the application.
#include <algorithm>
#include <cstring>

#include "animation_physics/animation/CASMtCalculate.h"
#include "base/math/Random.h"
#include "tests/framework/app/HeadlessAppFixture.h"
#include "tests/game/bullets/BulletRig.h"

namespace bullet_mt_system_test {

using namespace bullettest;

// SplitJobs divides the commands by the thread count, rounding down, and holds the result between
// 1 and 20. The job count is then the commands over that size, rounded up. For 100 commands on 7
// threads, 100 / 7 gives 14 per job; seven such jobs cover 98, so an eighth takes the last 2.
TEST(BulletMtSystemSplitTest, BatchesCarryOneToTwentyCommandsPerJob) {
    struct Case {
        int32_t commands;
        int32_t threads;
        int32_t perJob;
        int32_t jobs;
    };
    // 3 commands on 7 threads divide to 0, which is raised to 1. 1000 on 7 divide to 142, which is
    // cut to 20 and makes 50 jobs.
    const Case kCases[] = {
        {100, 7, 14, 8}, {3, 7, 1, 3}, {1000, 7, 20, 50},
        // No workers: the calling thread counts as one.
        {100, 0, 20, 5}, {7, 0, 7, 1}, {1, 7, 1, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.commands << " commands, " << c.threads << " threads");
        int32_t perJob = 0;
        int32_t jobs = 0;
        BulletMtSystem::SplitJobs(c.commands, c.threads, &perJob, &jobs);
        EXPECT_EQ(perJob, c.perJob);
        EXPECT_EQ(jobs, c.jobs);
    }
}

TEST(BulletMtSystemLimitTest, AWorldHitExactlyAtTheLimitIsAppliedTheNextFloatIsNot) {
    BulletControl owner;
    pal::physics::RayHit result;
    BulletRayCommand command;
    // The ray runs from z 0 to z 10, so a hit at fraction f lies at z = 10 * f.
    command.input = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 1.0f}, BulletControl::kWorldRayFilter};
    command.result = &result;
    command.hits = 1;
    // The limit is about 0.990099, which puts a hit at z 9.90099. That differs from the 9.9 stored
    // in m_cast_to, so an applied hit shows in the end point as well as in the flag.
    owner.m_cast_limit = 10.0f / 10.1f;
    owner.m_cast_to = P(0, 0, 9.9f);

    // nextafter gives the smallest float above the limit, so together with the equal case below
    // this pins the comparison as inclusive. The refused hit has to come first, because an applied
    // one overwrites both fields checked here.
    result.fraction = std::nextafter(owner.m_cast_limit, 1.0f);
    BulletMtSystem::ApplyWorldRay(command, owner);
    EXPECT_EQ(owner.m_hit_world, 0);
    EXPECT_EQ(owner.m_cast_to.z, 9.9f);

    result.fraction = owner.m_cast_limit;
    BulletMtSystem::ApplyWorldRay(command, owner);
    EXPECT_EQ(owner.m_hit_world, 1);
    // Compared exactly: the end point is worked out from the command's own ray and the hit
    // fraction, not from the earlier m_cast_to.
    EXPECT_EQ(owner.m_cast_to.z, 10.0f * owner.m_cast_limit);

    // A command that found nothing changes nothing.
    owner.m_hit_world = 0;
    command.hits = 0;
    // Fraction 0 is well inside the limit, so the hit count of 0 is all that can keep this result
    // from being applied.
    result.fraction = 0.0f;
    BulletMtSystem::ApplyWorldRay(command, owner);
    EXPECT_EQ(owner.m_hit_world, 0);
}

using BulletMtSystemTest = BulletScene;

// A relaunch of the same size keeps the controller's sphere; another size,
// set up or changed by hand, brings a sphere of that size.
TEST_F(BulletMtSystemTest, ARelaunchKeepsTheSphereOfItsSizeAndAnotherSizeMakesANewOne) {
    BulletControl::InitParam param;
    param.m_speed = 1.0f;
    param.m_size = 0.2f;
    const tpk::mt::Matrix launch = Launch(P(0, 1, 0), P(0, 0, 1));
    BulletControl control;
    // The sphere's radius is the bullet size times m_hit_size_adjust, not the size alone.
    control.SetUp(launch, param);
    const pal::physics::Shape* first = control.m_shape.Get();
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->GetRadius(), 0.2f * param.m_hit_size_adjust);
    control.SetUp(launch, param);
    // An equal address shows that the second SetUp made no new sphere. The collidable must name
    // the same shape as m_shape, since it is what a cast is given.
    EXPECT_EQ(control.m_shape.Get(), first);
    EXPECT_EQ(control.m_collidable.shape, first);
    param.m_size = 0.5f;
    control.SetUp(launch, param);
    ASSERT_NE(control.m_shape.Get(), nullptr);
    // The radius is compared and not the address, because a new sphere may be placed where a freed
    // one was.
    EXPECT_FLOAT_EQ(control.m_shape->GetRadius(), 0.5f * param.m_hit_size_adjust);
    EXPECT_EQ(control.m_collidable.shape, control.m_shape.Get());
    // A radius set directly is used as it is; m_hit_size_adjust enters only when SetUp works the
    // radius out from the size.
    control.m_hit_radius = 1.5f;
    control.CreateCollisionShape();
    EXPECT_FLOAT_EQ(control.m_shape->GetRadius(), 1.5f);
}

TEST_F(BulletMtSystemTest, ANewControllerGoesFirstFromTheNextStep) {
    AddWallAtZ(1.0f);
    BulletControl::InitParam param;
    // At speed 2 a single step would carry a bullet from z 0 to z 2, through the wall at z 1, so a
    // is sure to report a contact in the first step.
    param.m_speed = 2.0f;
    const tpk::mt::Matrix launch = Launch(P(0, 1, 0), P(0, 0, 1));
    BulletControl a;
    BulletControl b;
    BulletControl c;
    a.SetUp(launch, param);
    b.SetUp(launch, param);
    // c is made during the step, when a's contact is reported.
    struct Spawn {
        BulletControl* made;
        const tpk::mt::Matrix* launch;
        const BulletControl::InitParam* param;
    } spawn{&c, &launch, &param};
    a.SetStateCallback(
        [](BulletControl*, int32_t code, const void*, void* user) {
            auto* s = static_cast<Spawn*>(user);
            // The IsRegistered test lets c be set up once only, even if a reports contact again in
            // the second step.
            if (code == BulletControl::kStateContact && !s->made->IsRegistered()) s->made->SetUp(*s->launch, *s->param);
        },
        &spawn);
    UpdateContext context;
    context.steps = 1;
    Bullets().Step(context);
    // SetUp puts a controller at the head of the list, so b, set up last, comes before a. The ray
    // owners were gathered before c existed and still number two, although c already heads the
    // list.
    ASSERT_EQ(Bullets().GetRayOwners().Count(), 2u);
    EXPECT_EQ(Bullets().GetRayOwners()[0], &b);
    EXPECT_EQ(Bullets().GetRayOwners()[1], &a);
    ASSERT_TRUE(c.IsRegistered());
    EXPECT_EQ(Bullets().GetFirst(), &c);
    EXPECT_EQ(c.m_position.z, 0.0f);  // not stepped in the step that made it

    Bullets().Step(context);
    ASSERT_EQ(Bullets().GetRayOwners().Count(), 3u);
    EXPECT_EQ(Bullets().GetRayOwners()[0], &c);
    EXPECT_EQ(Bullets().GetRayOwners()[1], &b);
    // c starts at z 0 and would reach 2, but the wall stops it at 1. This shows that it took part
    // in the whole second step, casts included.
    EXPECT_NEAR(c.m_position.z, 1.0f, 1e-5f);
}

TEST_F(BulletMtSystemTest, CommandBuffersAreReusedFromStepToStepGrowWithRoomToSpareAndAreFreedOnRequest) {
    // Sixteen bullets fly along a wall (a world candidate every step that
    // their rays never meet) and the edge of a long box (an object candidate
    // whose corner stays 0.013 beyond their spheres).
    datakit::MapMeshSpec wall;
    // The wall is the plane x = 0.05, parallel to the flight lines at x 0, so it comes near each
    // bullet without crossing a ray.
    wall.vertices = {0.05f, 0.0f, -5.0f, 0.05f, 2.0f, -5.0f, 0.05f, 0.0f, 200.0f, 0.05f, 2.0f, 200.0f};
    wall.indices = {0, 1, 2, 2, 1, 3};
    AddMap(wall);
    // The box's nearest edge lies at x -0.08, y 0.92, and the bullets fly at x 0, y 1. The gap is
    // 0.08 times the root of 2, about 0.113: the bounding boxes overlap, but a sphere of radius
    // 0.1 does not touch.
    AddBox(P(-0.18f, 0.82f, 100.0f), {0.1f, 0.1f, 100.0f, 0.0f}, 7);
    // The system's list refers to controllers by address. Holding each one through a pointer keeps
    // that address fixed when the vector grows, as it does when four more are added below.
    std::vector<std::unique_ptr<BulletControl>> controls;
    BulletControl::InitParam param;
    param.m_speed = 0.5f;
    // Long enough for no bullet to run out of time in the 23 steps of this test, which would
    // change the command counts.
    param.m_alive_time = 1000;
    for (int i = 0; i < 16; ++i) {
        controls.push_back(std::make_unique<BulletControl>());
        controls.back()->SetUp(Launch(P(0, 1, 2.0f * static_cast<float>(i)), P(0, 0, 1)), param);
        controls.back()->m_batched = 0;
    }
    UpdateContext context;
    context.steps = 1;
    // No scene object drives these controllers, so the test calls Update itself after each step.
    auto step = [&] {
        Bullets().Step(context);
        for (auto& control : controls) control->Update();
    };
    step();
    ASSERT_EQ(Bullets().GetRayCommands().Count(), 16u);
    ASSERT_EQ(Bullets().GetCastCommands().Count(), 16u);
    // The first step has sized the buffers for 16 commands. An unchanged address after later steps
    // means that nothing was allocated again.
    const void* rays = Bullets().GetRayCommands().Data();
    const void* casts = Bullets().GetCastCommands().Data();
    const void* owners = Bullets().GetRayOwners().Data();
    for (int i = 0; i < 20; ++i) {
        step();
        ASSERT_EQ(Bullets().GetCastCommands().Count(), 16u);
    }
    EXPECT_EQ(Bullets().GetRayCommands().Data(), rays);
    EXPECT_EQ(Bullets().GetCastCommands().Data(), casts);
    EXPECT_EQ(Bullets().GetRayOwners().Data(), owners);
    // Without contacts, the cast commands counted above come from near misses alone, and no bullet
    // is stopped on its way.
    for (auto& control : controls) EXPECT_TRUE(control->m_contacts.Empty());
    // One step and then twenty more at 0.5 each: 21 * 0.5 = 10.5.
    EXPECT_NEAR(controls[0]->m_position.z, 10.5f, 1e-3f);

    // Releasing drops the memory and not the bullets: all 16 stay registered, and the next step
    // builds its buffers anew.
    Bullets().ReleaseBuffers();
    EXPECT_EQ(Bullets().GetRayCommands().Capacity(), 0u);
    EXPECT_EQ(Bullets().GetRayOwners().Capacity(), 0u);
    EXPECT_EQ(Bullets().GetCastCommands().Capacity(), 0u);
    EXPECT_EQ(Bullets().GetControllerCount(), 16u);
    step();
    EXPECT_EQ(Bullets().GetCastCommands().Count(), 16u);

    // A step larger than any before takes half as much room again, so that
    // the next few larger steps of a growing crowd find theirs.
    EXPECT_EQ(Bullets().GetCastCommands().Capacity(), 24u);
    // The earlier addresses went with the released buffers, so they are taken afresh. The 20
    // commands to come fit in the capacity of 24, so these must hold.
    rays = Bullets().GetRayCommands().Data();
    casts = Bullets().GetCastCommands().Data();
    owners = Bullets().GetRayOwners().Data();
    for (int i = 16; i < 20; ++i) {
        controls.push_back(std::make_unique<BulletControl>());
        controls.back()->SetUp(Launch(P(0, 1, 2.0f * static_cast<float>(i)), P(0, 0, 1)), param);
        controls.back()->m_batched = 0;
    }
    step();
    ASSERT_EQ(Bullets().GetRayCommands().Count(), 20u);
    ASSERT_EQ(Bullets().GetCastCommands().Count(), 20u);
    EXPECT_EQ(Bullets().GetRayCommands().Data(), rays);
    EXPECT_EQ(Bullets().GetCastCommands().Data(), casts);
    EXPECT_EQ(Bullets().GetRayOwners().Data(), owners);
}

TEST_F(BulletMtSystemTest, HostileBulletsAreThoseOfNoTeamOrOfAHostileOneAndUnfinished) {
    // Bullets of teams -1, 0, 1, 2 and a finished one of team 1; seen from
    // team 0 (hostile to 1, friendly to 2) and from no team.
    const int32_t teams[] = {kNoTeam, 0, 1, 2, 1};
    BulletControl controls[5];
    BulletControl::InitParam param;
    for (int i = 0; i < 5; ++i) {
        param.m_team = teams[i];
        controls[i].SetUp(Launch(P(0, 1, 0), P(0, 0, 1)), param);
    }
    // The retired bullet has team 1, like controls[2], so only its being finished can keep it out
    // of team 0's list.
    controls[4].Retire();
    struct Case {
        const char* name;
        int32_t team;
        std::vector<BulletControl*> seen;  // newest first
    };
    // Team 1 sees the bullets of teams 2 and 0 and the one without a team, but not its own. A
    // viewer without a team sees none, not even the bullet that has no team either.
    const Case kCases[] = {
        {"team 0", 0, {&controls[2], &controls[0]}},
        {"team 1", 1, {&controls[3], &controls[1], &controls[0]}},
        {"no team", kNoTeam, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<BulletControl*> seen;
        Bullets().ForEachHostileBullet(
            c.team,
            [](BulletControl& controller, void* user) {
                static_cast<std::vector<BulletControl*>*>(user)->push_back(&controller);
            },
            &seen);
        EXPECT_EQ(seen, c.seen);
    }
}

TEST_F(BulletMtSystemTest, ALockedOnBulletRaisesItsTargetsIncomingCounterEachStep) {
    Character* target = MakeCharacter(P(0, 1, 50), 1);
    TestBullet::InitParam param;
    // Six steps at 0.1 move the bullet 0.6 towards a target 50 away, so it stays in flight and
    // locked on throughout.
    param.m_speed = 0.1f;
    param.m_target = Handle(target);
    Fire(param, P(0, 1, 0), P(0, 0, 1));
    Frames(2, 3);
    // Two frames of three steps make 6: the counter rises with each step, not with each frame.
    EXPECT_EQ(target->GetIncomingBullets(), 6u);
}

// A battle: characters in a ring around a walled floor, bullets of every
// contact mode fired outwards in a spread, some following the ground and
// some locked on a character (whose pre-steps stay on the stepping thread,
// between the workers' runs of the others), frames of one to three steps.
class BulletWorkersTest : public BulletScene {
protected:
    // Battle starts and stops a world of its own for each worker count, so none is started here.
    void SetUp() override {}

    // Plays one fixed battle with the given number of workers and returns a hash of what happened
    // in it. Everything but the worker count must be the same in each call, or the hashes could
    // not be compared.
    uint64_t Battle(int32_t workers) {
        Start(workers);
        AddFloor(8, 10.0f, 0.0f);
        AddWallAtZ(30.0f, 40.0f);
        AddWallAtZ(-30.0f, 40.0f);
        std::vector<Character*> characters;
        for (int i = 0; i < 40; ++i) {
            const float angle = 6.2831853f * static_cast<float>(i) / 40.0f;
            // The radii repeat as 8, 11, 14, 17 and 20, all inside the walls at z 30 and -30.
            const float radius = 8.0f + static_cast<float>(i % 5) * 3.0f;
            characters.push_back(MakeCharacter(P(radius * std::sin(angle), 1.0f, radius * std::cos(angle)), i % 3 == 0 ? 0 : 1,
                                               0.6f));
        }
        // Weak handles, because bullets may be gone before the battle ends and the loop below must
        // be able to tell.
        std::vector<tpk::ut::WeakPtr<SceneObject>> bullets;
        // The seed is local and fixed, so each battle draws the same numbers in the same order.
        uint64_t seed = 1977;
        auto random = [&seed] { return tpk::mt::RandomFloat(seed); };
        for (int i = 0; i < 300; ++i) {
            // The different divisors mix the traits: a bullet can, for instance, penetrate and
            // explode at once, as number 0 does. Touch damage falls on every second bullet of
            // contact mode 2, since i % 8 == 2 implies i % 4 == 2.
            TestBullet::InitParam param;
            param.m_speed = 0.5f + 2.0f * random();
            param.m_team = i % 2;
            param.m_damage = 1.0f;
            param.m_gravity_factor = random() * 0.5f;
            param.m_is_penetration = i % 7 == 0;
            param.m_explosion = i % 11 == 0 ? 2.0f : 0.0f;
            param.m_alive_time = 60 + i % 40;
            param.contactMode = i % 4;
            param.touchDamage = i % 8 == 2;
            // One target for all: its counter is raised by one thread at a time.
            if (i % 13 == 6) param.m_target = Handle(characters[0]);
            const float angle = 6.2831853f * random();
            TestBullet* bullet = Fire(param, P(0, 1.0f + random(), 0), P(std::sin(angle), 0.1f * (random() - 0.5f), std::cos(angle)));
            if (i % 9 == 4) EXPECT_TRUE(bullet->control.StartGroundFollow(1.5f));
            bullets.push_back(Handle(bullet));
        }
        uint64_t hash = 1469598103934665603ull;
        // Each byte is mixed in by xor and multiplication, so the result depends on order: the
        // same values met in another sequence give another hash.
        auto mix = [&hash](const void* data, size_t size) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
        };
        // Cleared here because one test calls Battle several times on the same fixture.
        m_hits = 0;
        m_pre_step_jobs = 0;
        for (int frame = 0; frame < 80; ++frame) {
            // The frames have 1, 2, 3, 1, ... steps; eighty of them make 159 steps.
            Frames(1, 1 + frame % 3);
            // The largest count is kept, since fewer bullets are left to share out as the battle
            // goes on.
            m_pre_step_jobs = std::max(m_pre_step_jobs, Bullets().GetPreStepJobCount());
            for (const auto& handle : bullets) {
                const xgs::game::SceneObjectHandle locked = handle.Lock();
                // A bullet that is gone adds nothing, so one that vanishes a frame earlier or
                // later also changes the hash.
                if (!locked) continue;
                const auto* bullet = static_cast<const TestBullet*>(locked.Get());
                // Twelve bytes are the floats x, y and z; the fourth component stays out of the
                // hash.
                mix(&bullet->control.m_position, 12);
                const uint64_t seen = bullet->seen.size();
                mix(&seen, sizeof(seen));
            }
        }
        for (Character* c : characters) {
            // The float's bytes are hashed, so even a difference in the last bit, such as damage
            // summed in another order, would show.
            mix(&c->durability, sizeof(float));
            const uint32_t incoming = c->GetIncomingBullets();
            mix(&incoming, sizeof(incoming));
            m_hits += c->hits.size();
        }
        // The characters are read before this, while the world they were made in is still up.
        Stop();
        return hash;
    }
    size_t m_hits = 0;
    int32_t m_pre_step_jobs = 0;
};

TEST_F(BulletWorkersTest, OneResultForZeroOneAndThreeWorkers) {
    const uint64_t serial = Battle(0);
    // Saved because the next Battle overwrites m_hits. The lower bound on it keeps the test from
    // passing on battles in which hardly anything is hit.
    const size_t hits = m_hits;
    EXPECT_GT(hits, 20u);
    EXPECT_EQ(Battle(1), serial);
    EXPECT_EQ(m_hits, hits);
    // The plain bullets' pre-steps ran as jobs.
    EXPECT_GT(m_pre_step_jobs, 1);
    EXPECT_EQ(Battle(3), serial);
    EXPECT_EQ(m_hits, hits);
}

// The physics layer's ray and sphere casts against single bodies of a world
// that has been stepped, and its swept-box casts through the broad phase,
// give the same answers whether one thread asks them in turn or seven
// workers (a scratch each) ask them at once: the ground for running the
// bullets' batches on workers.
TEST_F(BulletMtSystemTest, ConcurrentCastsOnASteppedWorldAgreeWithSerialAnswers) {
    AddFloor(8, 5.0f, 0.0f);
    std::vector<pal::physics::WorldObject*> bodies;
    bodies.push_back(m_maps.back()->GetFirstSystem()->bodies[0].Get());
    // Six columns by five rows, 3 apart, with half sizes of at most 0.6, so no two boxes overlap
    // at the start.
    for (int i = 0; i < 30; ++i) {
        const float x = static_cast<float>(i % 6) * 3.0f - 7.5f;
        const float z = static_cast<float>(i / 6) * 3.0f - 6.0f;
        bodies.push_back(AddBox(P(x, 2.0f + static_cast<float>(i % 4), z), {0.5f, 0.4f, 0.6f, 0.0f}, 7, nullptr,
                                nullptr, pal::physics::MotionType::BoxInertia));
    }
    // One second of stepping, so that the queries meet bodies and a broad phase as real steps
    // leave them, not as they were first placed.
    for (int i = 0; i < 60; ++i) m_holder.StepWorld(1.0f / 60.0f);

    struct Query {
        pal::physics::RayInput ray;
        pal::physics::Collidable sphere;
        pal::physics::Vector4 to;
        pal::physics::WorldObject* body;
        // -1 stands for no hit, as a real fraction is never below 0.
        float rayFraction = -1.0f;
        pal::physics::Vector4 rayNormal;
        float castFraction = -1.0f;
        pal::physics::Vector4 castPoint;
        std::vector<pal::physics::WorldObject*> swept;  // in the order the broad phase gave them
    };
    struct Gather : pal::physics::BroadPhaseCollector {
        float AddBroadPhaseHit(pal::physics::WorldObject* o) override {
            hits->push_back(o);
            return 1.0f;
        }
        std::vector<pal::physics::WorldObject*>* hits = nullptr;
    };
    pal::physics::Ref<pal::physics::Shape> sphere = pal::physics::CreateSphereShape(0.2f);
    std::vector<Query> queries;
    uint64_t seed = 7;
    auto random = [&seed] { return tpk::mt::RandomFloat(seed); };
    for (int i = 0; i < 2000; ++i) {
        Query q;
        // Aimed at a body where the steps left it, from a little aside.
        q.body = bodies[static_cast<size_t>(i) % bodies.size()];
        pal::physics::Aabb box;
        q.body->GetAabb(box);
        // The clamp keeps the aim within 15 of the origin on both axes, even for a body whose box
        // is centred farther out.
        const float cx = std::clamp((box.min.x + box.max.x) * 0.5f, -15.0f, 15.0f);
        const float cz = std::clamp((box.min.z + box.max.z) * 0.5f, -15.0f, 15.0f);
        const pal::physics::Vector4 from{cx + random() * 2.0f - 1.0f, 4.0f + random() * 2.0f, cz + random() * 2.0f - 1.0f,
                                         1.0f};
        // Each query starts between y 4 and 6 and ends at -1. The sideways spread makes some of
        // them miss, so both outcomes are compared.
        q.to = {cx + random() * 1.6f - 0.8f, -1.0f, cz + random() * 1.6f - 0.8f, 1.0f};
        q.ray = {from, q.to, BulletControl::kWorldRayFilter};
        q.sphere.shape = sphere.Get();
        q.sphere.transform.translation = from;
        q.sphere.filterInfo = BulletControl::kBulletFilter;
        queries.push_back(q);
    }
    pal::physics::World* world = m_holder.GetWorld();
    // It captures nothing and takes the world as a parameter, so that it converts to the plain
    // function pointer that Work carries.
    auto answer = [](Query& q, pal::physics::World* world, pal::physics::QueryScratch* scratch) {
        Gather swept;
        swept.hits = &q.swept;
        world->CastAabb(q.ray.from, q.to, {0.3f, 0.3f, 0.3f, 0.0f}, swept, scratch);
        pal::physics::ClosestRayHitCollector ray;
        pal::physics::World::CastRayAgainst(q.ray, *q.body, ray);
        if (ray.HasHit()) {
            q.rayFraction = ray.GetHit().fraction;
            q.rayNormal = ray.GetHit().normal;
        }
        pal::physics::ClosestCdPointCollector cast;
        pal::physics::World::LinearCastAgainst(q.sphere, q.to, *q.body, cast);
        if (cast.HasHit()) {
            q.castFraction = cast.GetHit().distance;
            q.castPoint = cast.GetHit().position;
        }
    };
    std::vector<Query> serial = queries;
    for (Query& q : serial) answer(q, world, nullptr);
    size_t found = 0, swept = 0;
    for (const Query& q : serial) {
        found += (q.rayFraction >= 0.0f ? 1 : 0) + (q.castFraction >= 0.0f ? 1 : 0);
        swept += q.swept.size();
    }
    // Each of the 2000 queries can add two hits, one by ray and one by sphere, so more than half
    // of the possible 4000 must be met. Agreement on misses alone would prove little.
    EXPECT_GT(found, 2000u);
    EXPECT_GT(swept, 2000u);

    struct Work {
        std::vector<Query>* queries;
        void (*answer)(Query&, pal::physics::World*, pal::physics::QueryScratch*);
        pal::physics::World* world;
    };
    tpk::th::SimpleJobQueue workers(7, "CastAgreementTest");
    // Threads interleave differently from run to run, so several rounds give a clash more chances
    // to show. Each round starts from unanswered queries, because swept is only ever added to.
    for (int round = 0; round < 3; ++round) {
        std::vector<Query> parallel = queries;
        Work work{&parallel, +answer, world};
        workers.Run(&work, static_cast<int32_t>(parallel.size()), [](void* w, int32_t first, int32_t count) {
            auto* work = static_cast<Work*>(w);
            // A scratch local to the job is shared by no other thread, and the queries of one
            // range use it in turn.
            pal::physics::QueryScratch scratch;
            for (int32_t i = first; i < first + count; ++i)
                work->answer((*work->queries)[static_cast<size_t>(i)], work->world, &scratch);
        });
        for (size_t i = 0; i < serial.size(); ++i) {
            // Exact equality without a tolerance: the same arithmetic on the same data must give
            // the same bits on whatever thread it runs.
            ASSERT_EQ(parallel[i].rayFraction, serial[i].rayFraction) << i;
            // Compared even without a hit: both lists are copies of the same queries, so a normal
            // that was never written has the same bytes in each.
            ASSERT_EQ(std::memcmp(&parallel[i].rayNormal, &serial[i].rayNormal, sizeof(pal::physics::Vector4)), 0) << i;
            ASSERT_EQ(parallel[i].castFraction, serial[i].castFraction) << i;
            ASSERT_EQ(std::memcmp(&parallel[i].castPoint, &serial[i].castPoint, sizeof(pal::physics::Vector4)), 0) << i;
            ASSERT_EQ(parallel[i].swept, serial[i].swept) << i;
        }
    }
}

// The program makes the system at its start-up row (after the animation
// pool), runs it first in the parallel phase, timed under its label, frees
// its buffers when a scene ends and deletes it at shutdown.
class BulletStartupTest : public testsupport::HeadlessAppFixture {
protected:
    void SetUp() override {
        HeadlessAppFixture::SetUp();
        // Both installs must precede the Application, which makes its managers from what is
        // registered when it starts.
        xgl::anm::InstallAnimationWorkers();
        InstallBulletSystem();
    }
    void TearDown() override {
        // The hooks belong to the Application class and not to one object, so they would carry
        // over into later tests if left in place.
        UninstallBulletSystem();
        xgs::Application::SetManagerHooks("animation worker pool", {});
        xgs::Application::SetAnimationStep(nullptr);
        HeadlessAppFixture::TearDown();
    }
};

class Samples : public xgs::game::ProfileSink {
public:
    void AddSample(const xgs::game::ProfileSample& sample) override { labels.push_back(sample.label); }
    std::vector<std::string> labels;
};

TEST_F(BulletStartupTest, TheProgramMakesStepsAndDeletesTheSystem) {
    // Declared outside the block so that it is still alive when the application, and the system
    // with it, is gone.
    BulletControl control;
    {
        xgs::Application app(Headless());
        ASSERT_TRUE(app.IsStarted());
        BulletMtSystem* system = BulletMtSystem::GetInstance();
        ASSERT_NE(system, nullptr);
        // A name that is not in the journal gives the journal's size as its place.
        auto at = [&](const char* name) {
            return std::find(journal.created.begin(), journal.created.end(), name) - journal.created.begin();
        };
        EXPECT_LT(at("CASMtCalculate"), at("BulletMtSystem"));
        // Needed beside the order check: a BulletMtSystem that was never created would get the
        // highest place and still come after CASMtCalculate.
        EXPECT_LT(at("BulletMtSystem"), static_cast<ptrdiff_t>(journal.created.size()));
        // One processor is left for the stepping thread, which works on the batches too; with a
        // single processor there are no workers.
        EXPECT_EQ(system->GetWorkerCount(), tpk::th::SimpleJobQueue::GetProcessorCount() - 1);

        BulletControl::InitParam param;
        control.SetUp(Launch(P(0, 0, 0), P(0, 0, 1)), param);
        ASSERT_TRUE(control.IsRegistered());
        Samples samples;
        xgs::game::System::GetInstance()->SetProfileSink(&samples);
        UpdateContext context;
        context.steps = 1;
        app.OnPhysicsStepBegin(context);
        // The sink is a local object, so it is taken out before it goes out of scope; this also
        // limits the samples to the one step.
        xgs::game::System::GetInstance()->SetProfileSink(nullptr);
        EXPECT_NEAR(control.m_position.z, 2.0f, 1e-5f);
        // The whole list is compared, so a second sample in this phase would fail the test as
        // well.
        EXPECT_EQ(samples.labels, (std::vector<std::string>{"Application::BulletMTSystem"}));
        // Shows that the step did allocate, without which the zero capacity after the scene's end
        // would mean nothing.
        EXPECT_GT(system->GetRayOwners().Capacity(), 0u);
        app.OnSceneEnd();
        EXPECT_EQ(system->GetRayOwners().Capacity(), 0u);
        EXPECT_EQ(system->GetRayCommands().Capacity(), 0u);
    }
    EXPECT_EQ(BulletMtSystem::GetInstance(), nullptr);
    EXPECT_NE(std::find(journal.deleted.begin(), journal.deleted.end(), "BulletMtSystem"), journal.deleted.end());
    // The controller outlived the system and was let go by it.
    EXPECT_FALSE(control.IsRegistered());
}

}  // namespace bullet_mt_system_test
