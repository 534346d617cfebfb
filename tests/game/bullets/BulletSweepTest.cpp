// Sweeps through a kit-made map with hit-volume characters: what a bullet
// hits, where it stops, what it damages, bounces, blasts, sticking and
// ground-following; and the retirement of a removed bullet.
#include "tests/game/bullets/BulletRig.h"
#include "tests/support/TestSupport.h"

namespace bullet_sweep_test {

using namespace bullettest;

using BulletSweepTest = BulletScene;

// Shots along +z from (0, 1, 0), one step of `speed` per frame, by team 0
// at hostile characters of team 1 (spheres of radius 0.5 at z) with an
// optional map wall and an optional team-bound box whose front face is at
// barrier - 0.05.
TEST_F(BulletSweepTest, WhatAShotHitsAndWhereItStops) {
    // One row is one shot of a single 20-unit step, so the whole table lies within reach of the
    // first sweep; the farthest thing in it is the wall at 15. endZ is 0.1 short of a surface for
    // characters and boxes (front at 4.5, stop at 4.4) but the wall's own z for a wall.
    struct Case {
        const char* name;
        bool penetrating;
        std::vector<float> characters;
        float wall;          // 0: none
        float barrier;       // 0: none
        int32_t barrierTeam;
        std::vector<size_t> hits;  // damage messages per character
        float endZ;
        bool barrierMet;
    };
    const Case kCases[] = {
        {"non-penetrating through two: the nearer, stopped at its contact", false, {5, 8}, 0, 0, 1, {1, 0}, 4.4f,
         false},
        {"a character in front of a wall, not the wall", false, {5}, 6, 0, 1, {1}, 4.4f, false},
        {"penetrating through two: both, stopped at the wall", true, {5, 8}, 15, 0, 1, {1, 1}, 15.0f, false},
        {"nothing behind a wall is hit", true, {8}, 6, 0, 1, {0}, 6.0f, false},
        // The box's contact lies at fraction 9.85 / 20; everything up to 0.01
        // of the sweep (0.2) beyond it is met: the character whose front is
        // at 10, not those at 10.2 and 13.5. The bullet stays where it was.
        {"penetrating into a team-bound body", true, {5, 10.5f, 10.7f, 14}, 0, 10, 1, {1, 1, 0, 0}, 0.0f, true},
        {"non-penetrating into a team-bound body: moves to it", false, {14}, 0, 10, 1, {0}, 9.85f, true},
        {"a friendly team-bound body lets it pass", false, {14}, 0, 10, 0, {1}, 13.4f, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A row adds characters, a wall or a box and takes none of them away, so the scene is
        // restarted first; a wall left from the row before would stop the next shot early.
        Stop();
        Start(0);
        std::vector<Character*> characters;
        for (float z : c.characters) characters.push_back(MakeCharacter(P(0, 1, z), 1));
        if (c.wall != 0.0f) AddWallAtZ(c.wall);
        const int32_t barrierTeam = c.barrierTeam;
        // The team pointer is what binds the box to a team; boxes in the later tests pass null
        // there. The third extent is a half thickness, so a box at 10 has its front at 9.95 and is
        // met at 9.85. With the 0.01 allowance the limit is fraction 0.5025, or z = 10.05: the
        // character at 10.5 is met at 9.9, the one at 10.7 only at 10.1.
        if (c.barrier != 0.0f) AddBox(P(0, 1, c.barrier), {2.0f, 2.0f, 0.05f, 0.0f}, 12, nullptr, &barrierTeam);
        TestBullet::InitParam param;
        param.m_speed = 20.0f;
        param.m_team = 0;
        param.m_damage = 10.0f;
        param.m_is_penetration = c.penetrating;
        TestBullet* bullet = Fire(param, P(0, 1, 0), P(0, 0, 1));
        Frames(1);
        for (size_t i = 0; i < characters.size(); ++i) {
            SCOPED_TRACE(i);
            // The count is compared exactly, so a penetrating shot that reported the same
            // character twice in one sweep would fail here, as would one that missed it.
            EXPECT_EQ(characters[i]->hits.size(), c.hits[i]);
            // Characters start with 100 durability, so one message of 10 damage leaves 90. Rows
            // that expect no hit are covered by the count alone.
            if (c.hits[i] == 1) {
                EXPECT_EQ(characters[i]->durability, 90.0f);
            }
        }
        EXPECT_NEAR(bullet->control.m_position.z, c.endZ, 2e-3f);
        // A friendly box must leave the flag at 0 as well as let the shot through: a bullet that
        // noted the barrier and went on would still pass the position check.
        EXPECT_EQ(bullet->control.m_hit_barrier, c.barrierMet ? 1 : 0);
        // The shot is over in all rows, also in the penetrating one that met the barrier and was
        // left at its starting point.
        EXPECT_TRUE(bullet->control.m_finished);
    }
}

TEST_F(BulletSweepTest, TheShooterIsHitOnlyWithHitOwnerOrAfterABounce) {
    // The shooter stands at z = 3, the wall at z = 10; bullets start at 0.
    struct Case {
        const char* name;
        bool hitOwner;
        int32_t contactMode;
        size_t shooterHits;
        float speed;
    };
    const Case kCases[] = {
        {"passes through its shooter", false, BulletControl::kContactStop, 0, 20.0f},
        {"may hit its shooter", true, BulletControl::kContactStop, 1, 20.0f},
        // Out to the wall (its own contact is no character) and back.
        {"bounces off the wall, then hits its shooter", false, BulletControl::kContactBounce, 1, 4.0f},
    };
    // The wall stands outside the loop because this test does not restart the scene; the three
    // rows share it and clean up only their shooter.
    AddWallAtZ(10.0f);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Character* shooter = MakeCharacter(P(0, 1, 3), kNoTeam);
        TestBullet::InitParam param;
        param.m_speed = c.speed;
        param.m_owner = Handle(shooter);
        param.m_hit_owner = c.hitOwner;
        param.m_damage = 1.0f;
        param.contactMode = c.contactMode;
        TestBullet* bullet = Fire(param, P(0, 1, 0), P(0, 0, 1));
        // The rows end by asking whether the bullet still exists, and a raw pointer could not tell
        // once the scene has deleted it. The weak handle can.
        const tpk::ut::WeakPtr<SceneObject> handle = Handle(bullet);
        // Six frames are needed by the bouncing row. At 4 a frame it passes its shooter in frame
        // 1, meets the wall in frame 3, stops there for the rest of that step, flies back to about
        // 6 in frame 4 and meets the shooter's far side at 3.5 in frame 5. The sixth lets the
        // finished bullet be deleted.
        Frames(6);
        EXPECT_EQ(shooter->hits.size(), c.shooterHits);
        // Whatever it met, the shot is over: the wall stops mode 0, the
        // shooter stops mode 1.
        EXPECT_TRUE(handle.Expired());
        // This shooter must be gone before the next row, whose bullet has another owner and would
        // find the old one standing at the same place. The frame after it carries out the removal.
        shooter->Remove();
        Frames(1);
    }
}

TEST_F(BulletSweepTest, BounceModeOneTurnsAtAWallAndReportsTheTurn) {
    AddWallAtZ(3.0f);
    TestBullet::InitParam param;
    param.m_speed = 2.0f;
    param.contactMode = BulletControl::kContactBounce;
    TestBullet* bullet = Fire(param, P(0, 1, 0), P(0, 0, 1));
    std::vector<float> turns;
    // The callback takes a plain function and a user pointer, so the lambda captures nothing and
    // reaches the vector through the last argument. Other state codes are skipped, as only the
    // bounce code is known here to come with a float.
    bullet->control.SetStateCallback(
        [](BulletControl*, int32_t code, const void* data, void* user) {
            if (code == BulletControl::kStateBounce)
                static_cast<std::vector<float>*>(user)->push_back(*static_cast<const float*>(data));
        },
        &turns);
    // Frame 1 ends at z = 2, too far from the wall to meet it; frame 2 sweeps from 2 to 4 and
    // turns at 3.
    Frames(2);
    ASSERT_EQ(bullet->seen.size(), 1u);
    EXPECT_EQ(bullet->seen[0].m_material, 0x200);
    EXPECT_FALSE(bullet->control.m_finished);
    EXPECT_LT(bullet->control.m_velocity.z, 0.0f);
    // The bullet is put 0.01 in front of the wall and the unused part of the step is dropped. It
    // has to stay on the near side, or its next sweep would start from behind the surface.
    EXPECT_NEAR(bullet->control.m_position.z, 2.99f, 1e-4f);
    ASSERT_EQ(turns.size(), 1u);
    // A head-on turn reports -1: the bullet came in along +z and leaves along -z.
    EXPECT_NEAR(turns[0], -1.0f, 1e-6f);
    // The shot was fired without asking to hit its owner, so the flag comes from the bounce. It is
    // what lets the bouncing row of the previous test end at its shooter.
    EXPECT_EQ(bullet->control.m_can_hit_owner, 1);
}

TEST_F(BulletSweepTest, AWallHalfAUnitPastABouncingStepsEndIsNotMetButOneWithinATenthIs) {
    struct Case {
        const char* name;
        float wall;
        size_t contacts;
    };
    const Case kCases[] = {
        {"0.5 past the end", 1.5f, 0},
        {"0.05 past the end: met where the step ends", 1.05f, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Stop();
        Start(0);
        AddWallAtZ(c.wall);
        TestBullet::InitParam param;
        param.m_speed = 1.0f;
        param.contactMode = BulletControl::kContactBounce;
        TestBullet* bullet = Fire(param, P(0, 1, 0), P(0, 0, 1));
        Frames(1);
        // An assertion rather than an expectation, since the next lines index the first contact.
        ASSERT_EQ(bullet->seen.size(), c.contacts);
        if (c.contacts) {
            // The step runs from 0 to 1 and the wall stands at 1.05, yet the contact is reported
            // at 1.0: a surface found just past the end is pulled back to the end of the step.
            EXPECT_NEAR(bullet->seen[0].m_point.z, 1.0f, 1e-5f);
        } else {
            // Without a contact the full step is taken, so the wall at 1.5 neither shortens it nor
            // turns the bullet.
            EXPECT_NEAR(bullet->control.m_position.z, 1.0f, 1e-5f);
        }
    }
}

// A step that ends exactly on a surface meets it there; left to the next
// step, whose ray would start on the surface, the bullet would pass through.
TEST_F(BulletSweepTest, AStepEndingExactlyOnAWallMeetsItThere) {
    // In all rows speed times frames equals the wall's distance, for example 0.5 * 3 = 1.5, so the
    // last step ends on the surface with nothing to spare.
    struct Case {
        const char* name;
        float speed;
        float wall;
        int frames;
    };
    const Case kCases[] = {
        {"the first step's end", 1.0f, 1.0f, 1},
        {"the third step's end", 0.5f, 1.5f, 3},
        {"a long step's end", 20.0f, 20.0f, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Stop();
        Start(0);
        AddWallAtZ(c.wall);
        TestBullet::InitParam param;
        param.m_speed = c.speed;
        TestBullet* bullet = Fire(param, P(0, 1, 0), P(0, 0, 1));
        int frames = 0;
        // The loop allows two frames more than expected, so a contact that comes late, or not at
        // all, shows up as a wrong count instead of an endless loop. It leaves in the frame the
        // bullet finishes, while the object can still be read below.
        while (frames < c.frames + 2 && !bullet->control.m_finished) {
            Frames(1);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        ASSERT_EQ(bullet->seen.size(), 1u);
        EXPECT_NEAR(bullet->seen[0].m_point.z, c.wall, 1e-4f);
        EXPECT_LE(bullet->control.m_position.z, c.wall + 1e-4f) << "it did not pass the wall";
        EXPECT_TRUE(bullet->control.m_finished);
    }
}

TEST_F(BulletSweepTest, AMapObjectHitTwiceIsDamagedOnce) {
    // One map object owns two boxes on the path, met in frames 1 and 3; the
    // second contact is still reported, its damage is not sent again.
    MapThing* thing = MakeMapThing();
    AddBox(P(0, 1, 5), {1.0f, 1.0f, 0.1f, 0.0f}, 7, thing);
    AddBox(P(0, 1, 25), {1.0f, 1.0f, 0.1f, 0.0f}, 7, thing);
    // Three frames of 10 end at z = 30, so this wall is not reached and the two boxes remain the
    // only contacts.
    AddWallAtZ(40.0f);
    TestBullet::InitParam param;
    param.m_speed = 10.0f;
    param.m_damage = 3.0f;
    // Penetration is needed to get to the second box; a plain shot would end at the first, and the
    // damage count of 1 would then prove nothing.
    param.m_is_penetration = true;
    TestBullet* bullet = Fire(param, P(0, 1, 0), P(0, 0, 1));
    Frames(3);
    ASSERT_EQ(bullet->seen.size(), 2u);
    EXPECT_EQ(bullet->seen[0].m_object.UnsafeObject(), thing);
    EXPECT_EQ(bullet->seen[1].m_object.UnsafeObject(), thing);
    EXPECT_EQ(thing->damaged, 1);
}

// The character the human test names; the layer that has humans registers
// the real test.
const GameObjectBase* g_human = nullptr;
// Identity is compared by address, so exactly one object counts as human, and none while the
// pointer is null.
bool IsTheHuman(const GameObjectBase& object) { return &object == g_human; }

TEST_F(BulletSweepTest, IgnoredHumansAndFriendsAreSweptThroughToTheNextCharacter) {
    // The first character stands at z = 5 (team 0, the bullet's own, or 1,
    // hostile), another of team 1 at z = 8; a non-penetrating shot of team 0.
    struct Case {
        const char* name;
        bool ignoreHuman;
        bool ignoreFriend;
        bool humanTest;
        int32_t firstTeam;
        size_t firstHits;
        size_t secondHits;
    };
    // Both characters, with fronts at 4.5 and 7.5, lie within one step of 20. A first one that is
    // passed through must therefore hand the hit to the second in the same sweep, and a first one
    // that is hit must shield it. The unignored friend shows that sharing a team does not by
    // itself protect from a direct hit.
    const Case kCases[] = {
        {"a human passed through", true, false, true, 1, 0, 1},
        {"no human test: nothing is human", true, false, false, 1, 1, 0},
        {"humans not ignored", false, false, true, 1, 1, 0},
        {"a friend passed through", false, true, false, 0, 0, 1},
        {"friends not ignored", false, false, false, 0, 1, 0},
        {"a hostile one is no friend", false, true, false, 1, 1, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Stop();
        Start(0);
        Character* first = MakeCharacter(P(0, 1, 5), c.firstTeam);
        Character* second = MakeCharacter(P(0, 1, 8), 1);
        g_human = first;
        // The test function belongs to the class, not to a bullet or the scene, so restarting the
        // scene cannot be relied on to clear it. It is set back to null right after the frame,
        // before any check.
        BulletControl::SetHumanTest(c.humanTest ? &IsTheHuman : nullptr);
        TestBullet::InitParam param;
        param.m_speed = 20.0f;
        param.m_team = 0;
        param.m_damage = 10.0f;
        param.m_ignore_human = c.ignoreHuman;
        param.m_ignore_friend = c.ignoreFriend;
        Fire(param, P(0, 1, 0), P(0, 0, 1));
        Frames(1);
        BulletControl::SetHumanTest(nullptr);
        EXPECT_EQ(first->hits.size(), c.firstHits);
        EXPECT_EQ(second->hits.size(), c.secondHits);
    }
}

TEST_F(BulletSweepTest, AnExplosiveHitSendsNoDirectDamageAndItsBlastSparesFriends) {
    // The shot stops at z = 4.4 and blasts from there with radius 3. The two at x = 1.5 and -1.5
    // are equally far, about 1.55, so only their team can make the difference; the one at z = 9 is
    // 4.1 away even at its near side.
    Character* hostile = MakeCharacter(P(0, 1, 5), 1);
    Character* teamless = MakeCharacter(P(1.5f, 1, 4), kNoTeam);
    Character* team = MakeCharacter(P(-1.5f, 1, 4), 0);
    Character* far = MakeCharacter(P(0, 1, 9), 1);
    TestBullet::InitParam param;
    param.m_speed = 20.0f;
    param.m_team = 0;
    param.m_damage = 10.0f;
    param.m_explosion = 3.0f;
    TestBullet* bullet = Fire(param, P(0, 1, 0), P(0, 0, 1));
    Frames(1);
    EXPECT_TRUE(bullet->control.m_finished);
    // One message in all: a direct hit followed by the blast would make two, and the durability
    // below would be 80.
    ASSERT_EQ(hostile->hits.size(), 1u);
    EXPECT_EQ(hostile->hits[0].flags & 0x03, 0x03);
    EXPECT_EQ(hostile->durability, 90.0f);
    // Having no team does not count as being a friend. The full 10 arrives here too, so the damage
    // does not fall off over this distance.
    EXPECT_EQ(teamless->durability, 90.0f);
    EXPECT_EQ(team->durability, 100.0f);
    EXPECT_EQ(far->hits.size(), 0u);
}

TEST_F(BulletSweepTest, AFuseBulletIsSilentAtItsHitsAndBlastsWhenItsLifeEnds) {
    struct Case {
        const char* name;
        bool fuse;
        bool sound;
        size_t blasts;  // damage messages of the character near the wall
    };
    const Case kCases[] = {
        {"plain", false, true, 0},
        {"fuse", true, false, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Stop();
        Start(0);
        AddWallAtZ(3.0f);
        // The character stands 2 to the side of the path, so the bullet cannot touch it and a
        // message can only come from a blast. From the wall at z = 3 its centre is about 2.24
        // away, beyond the radius of 2, but its near side is at about 1.74.
        Character* near = MakeCharacter(P(2.0f, 1, 2), 1);
        audio::SoundBankData bank;
        TestBullet::InitParam param;
        param.m_speed = 2.0f;
        param.m_team = 0;
        param.m_damage = 10.0f;
        param.m_explosion = 2.0f;
        // A life of two frames ends in the same frame in which the wall is met, the second sweep
        // going from 2 to 4. Both rows finish there, and only the fuse turns that end into a
        // blast.
        param.m_alive_time = 2;
        param.m_hit_se.bank = &bank;
        param.m_hit_se.cueId = 7;
        // A marker no real playback can leave behind, because the bullet flies along x = 0. It is
        // looked up later in the bullet's own copy of the preset, not in this local one.
        param.m_hit_se.position.x = -999.0f;
        param.fuse = c.fuse;
        param.contactMode = BulletControl::kContactBounceAll;
        TestBullet* bullet = Fire(param, P(0, 1, 0), P(0, 0, 1));
        Frames(2);
        // The preset remembers where it was last played.
        EXPECT_EQ(bullet->control.m_param.m_hit_se.position.x != -999.0f, c.sound);
        EXPECT_TRUE(bullet->control.m_finished);
        EXPECT_EQ(near->hits.size(), c.blasts);
    }
}

TEST_F(BulletSweepTest, GroundFollowingEndsAtAnEdgeAndShowsNoGroundContacts) {
    AddFloor(4, 2.5f, 0.0f);  // x and z from -5 to 5
    TestBullet::InitParam param;
    param.m_speed = 0.5f;
    TestBullet* bullet = Fire(param, P(0, 0.5f, 0), P(1, 0, 0));
    ASSERT_TRUE(bullet->control.StartGroundFollow(0.5f));
    // Starting to follow the ground moves the bullet at once from height 0.5 down to just above
    // the floor, before any frame has run.
    EXPECT_NEAR(bullet->control.m_position.y, 0.0005f, 1e-5f);
    const tpk::ut::WeakPtr<SceneObject> handle = Handle(bullet);
    int frames = 0;
    // At 0.5 a frame the edge at x = 5 is about ten frames away. The cap of 40 keeps a bullet that
    // never ends from hanging the test.
    for (; frames < 40 && !bullet->control.m_finished; ++frames) Frames(1);
    EXPECT_TRUE(bullet->control.m_finished);
    EXPECT_EQ(bullet->control.m_hit_world, 1);
    EXPECT_GT(bullet->control.m_position.x, 4.9f);
    // The bullet may overrun the edge by one step of 0.5, with a little slack, but not go on
    // beyond it.
    EXPECT_LT(bullet->control.m_position.x, 5.6f);
    // It ends at floor height, so it did not start falling after it ran out of ground.
    EXPECT_NEAR(bullet->control.m_position.y, 0.0f, 1e-3f);
    EXPECT_TRUE(bullet->seen.empty());
    // Finishing and deletion are two things: the bullet can still be read in the frame it finishes
    // and is gone one frame later.
    Frames(1);
    EXPECT_TRUE(handle.Expired());
}

TEST_F(BulletSweepTest, AStuckBulletFollowsItsBodyAndEndsWhenTheBodyLeavesTheWorld) {
    // A keyframed body goes where the test puts it, so the poses checked below are exact and not
    // the result of a simulation.
    pal::physics::RigidBody* box =
        AddBox(P(0, 1, 5), {1.0f, 1.0f, 0.5f, 0.0f}, 7, nullptr, nullptr, pal::physics::MotionType::Keyframed);
    TestBullet::InitParam param;
    param.m_speed = 10.0f;
    param.contactMode = BulletControl::kContactStick;
    TestBullet* bullet = Fire(param, P(0, 1, 0), P(0, 0, 1));
    Frames(1);
    ASSERT_EQ(bullet->control.m_stuck, 1);
    // The box names no hit volume, so the bullet holds on to the body itself.
    EXPECT_EQ(bullet->control.m_stuck_volume, nullptr);
    EXPECT_NEAR(bullet->control.m_position.z, 4.4f, 1e-3f);
    const Vector normal = bullet->control.GetStickNormal();
    EXPECT_NEAR(normal.z, -1.0f, 1e-5f);

    // A quarter turn about y around the box's centre carries the bullet along.
    box->SetPositionAndRotation({2.0f, 1.0f, 5.0f, 0.0f}, {0.0f, 0.70710677f, 0.0f, 0.70710677f});
    Frames(1);
    // The bullet sat at z = 4.4, which is (0, 0, -0.6) from the box's centre. The quarter turn
    // makes that (-0.6, 0, 0), and the centre is now at x = 2, which gives 1.4. The normal turns
    // with it, from -z to -x.
    EXPECT_NEAR(bullet->control.m_position.x, 2.0f - 0.6f, 1e-3f);
    EXPECT_NEAR(bullet->control.m_position.z, 5.0f, 1e-3f);
    EXPECT_NEAR(bullet->control.GetStickNormal().x, -1.0f, 1e-4f);
    EXPECT_FALSE(bullet->control.m_finished);

    TheWorld().RemoveEntity(box);
    Frames(1);
    EXPECT_TRUE(bullet->control.m_finished);
    // With the body gone there is nothing left to turn the stored normal by, and straight up is
    // returned instead. Callers thus still get a usable direction.
    const Vector up = bullet->control.GetStickNormal();
    EXPECT_EQ(up.y, 1.0f);
}

TEST_F(BulletSweepTest, ABulletStuckToACharacterFollowsItsHitShapeUntilTheCharacterGoes) {
    Character* target = MakeCharacter(P(0, 1, 5), 1);
    TestBullet::InitParam param;
    param.m_speed = 10.0f;
    param.m_team = 0;
    param.m_damage = 10.0f;
    param.contactMode = BulletControl::kContactStick;
    TestBullet* bullet = Fire(param, P(0, 1, 0), P(0, 0, 1));
    Frames(1);
    ASSERT_EQ(bullet->control.m_stuck, 1);
    // Against a character it is the hit volume and one of its shapes that are remembered, not the
    // body as in the previous test.
    EXPECT_EQ(bullet->control.m_stuck_volume, &target->volume);
    EXPECT_EQ(bullet->control.m_stuck_shape_handle, 0);
    // Sticking hands out no direct damage.
    EXPECT_TRUE(target->hits.empty());
    // The offset of 0.6 in front of the sphere's centre is kept, so a move to x = 3 changes only x
    // and leaves z at 4.4.
    target->MoveTo(P(3, 1, 5));
    Frames(1);
    EXPECT_NEAR(bullet->control.m_position.x, 3.0f, 1e-4f);
    EXPECT_NEAR(bullet->control.m_position.z, 4.4f, 1e-3f);
    // The character is deleted at the start of the next frame; the bullet
    // ends in that frame's Update.
    target->Remove();
    Frames(1);
    EXPECT_TRUE(bullet->control.m_finished);
}

TEST_F(BulletSweepTest, ABodyThatNamesAVolumeWithoutBeingOneOfItsShapesIsFollowedItself) {
    HitVolume stranger;
    pal::physics::RigidBody* box =
        AddBox(P(0, 1, 5), {1.0f, 1.0f, 0.5f, 0.0f}, 7, nullptr, nullptr, pal::physics::MotionType::Keyframed);
    // The body points to a volume that has no such shape, so the lookup of a shape handle fails,
    // leaves its trace line and the bullet falls back to following the body. The capture must be
    // running before the shot for that line to be seen.
    box->SetProperty(xgs::havok::kPropertyHitVolume, xgs::havok::PointerProperty(&stranger));
    MapThing* owner = MakeMapThing();
    box->SetProperty(xgs::havok::kPropertyOwner, xgs::havok::PointerProperty(owner));
    TestBullet::InitParam param;
    param.m_speed = 10.0f;
    param.contactMode = BulletControl::kContactStick;
    testsupport::TraceCapture trace;
    TestBullet* bullet = Fire(param, P(0, 1, 0), P(0, 0, 1));
    Frames(1);
    ASSERT_EQ(bullet->control.m_stuck, 1);
    EXPECT_TRUE(trace.Contains("HitVolume::GetShapeHandle( not found."));
    EXPECT_EQ(bullet->control.m_stuck_volume, nullptr);
    // Lifting the box from 1 to 3 moves the bullet by the same 2, which shows that the fallback
    // really tracks the body.
    box->SetPositionAndRotation({0.0f, 3.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    Frames(1);
    EXPECT_NEAR(bullet->control.m_position.y, 3.0f, 1e-4f);
    EXPECT_FALSE(bullet->control.m_finished);
}

TEST_F(BulletSweepTest, ABulletRemovedMidFrameSweepsAndDamagesNoMore) {
    // Removed in its first Update of a three-step frame whose last step would
    // sweep into the character; a fuse does not go off either.
    struct Case {
        const char* name;
        bool fuse;
    };
    const Case kCases[] = {{"plain", false}, {"fuse", true}};
    class Removing : public TestBullet {
    public:
        using TestBullet::TestBullet;
        // The base class runs first, so the bullet takes one ordinary update and is removed from
        // inside the scene's own update pass, with two steps of the frame still to come.
        void Update(const UpdateContext& context) override {
            TestBullet::Update(context);
            Remove();
        }
    };
    // Registered once for both rows; the class is then made by name, which is why the cast of the
    // created object below is valid.
    m_scene->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<Removing>>(u"Removing"));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Character* target = MakeCharacter(P(0, 1, 5), 1);
        TestBullet::InitParam param;
        param.m_speed = 2.0f;
        param.m_team = 0;
        param.m_damage = 10.0f;
        // With the fuse the radius of 5 would reach the target from z = 2, where the first step
        // ends and the target's centre is 3 away. An empty hit list therefore shows that no blast
        // happened, not that it fell short.
        param.m_explosion = c.fuse ? 5.0f : 0.0f;
        param.fuse = c.fuse;
        tpk::mt::Matrix world = Launch(P(0, 1, 0), P(0, 0, 1));
        auto* bullet =
            static_cast<Removing*>(m_scene->CreateSceneObject(&world, m_scene->GetSceneObjectFactory(u"Removing"), param));
        // The steps would end at 2, 4 and 6, and the target's front is at 4.5, so only the third
        // could hit it.
        m_scene->Step(3);
        EXPECT_TRUE(target->hits.empty());
        EXPECT_EQ(bullet->control.m_finished, 1);
        // One update although three steps were run: a removed object is left out of the remaining
        // ones.
        EXPECT_EQ(bullet->updates, 1);
        Frames(1);
        target->Remove();
        Frames(1);
    }
}

}  // namespace bullet_sweep_test
