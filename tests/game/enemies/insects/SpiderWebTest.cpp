// The spider web and the large spider in the insects' headless scene with
// the game's factory table and the sample data's large spider (read as the
// program reads it): kit webs spun over the floor and between posts (their
// spokes, anchors, inner points and texture angles, the rules that remove
// them, captures, tearing and removal), the spider on its web and off it,
// its actions, damage, strength, volleys of capturing strings and its
// behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/game/enemies/insects/WebFixture.h"

namespace spider_web_test {

using datakit::TpoNode;
using tpk::mt::Vector;

// Adds nothing to the fixture; it gives the tests of the web and the spider one suite name, with a
// newly set up scene for each test.
class SpiderWebTest : public webtest::WebTest {};

// ---- The web ----

TEST_F(SpiderWebTest, WebsAtPlacesOfTheSameCoordinateSumAreSpunAlikeAndOthersNot) {
    // (5 + 1) + 2 and (5 + 2) + 1: the same bits, the same web over the
    // same floor; (5 + 3) + 2 another.
    SpiderNet* a = MakeWeb(1.0f, 5.0f, 2.0f);
    SpiderNet* b = MakeWeb(2.0f, 5.0f, 1.0f);
    SpiderNet* c = MakeWeb(3.0f, 5.0f, 2.0f);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    // This has to stop the test on failure, since the loop below reads both webs with the same
    // index.
    ASSERT_EQ(a->Spokes().size(), b->Spokes().size());
    EXPECT_GE(a->AnchoredCount(), SpiderNet::kLeastAnchored);
    // A different spoke count already makes web c another web. With equal counts the loop looks
    // for an anchor that lies elsewhere, and it checks the index against c first, as c may have
    // fewer spokes than a.
    bool differs = a->Spokes().size() != c->Spokes().size();
    for (size_t i = 0; i < a->Spokes().size(); ++i) {
        SCOPED_TRACE(i);
        const SpiderNet::Spoke& s = a->Spokes()[i];
        const SpiderNet::Spoke& t = b->Spokes()[i];
        EXPECT_EQ(s.anchored, t.anchored);
        // Anchors are compared as offsets from their own web's centre, because a and b stand at
        // different places on the floor and their world positions differ even when the webs are
        // alike.
        const Vector ds = tpk::mt::Vec3Sub(s.anchor, a->Centre()), dt = tpk::mt::Vec3Sub(t.anchor, b->Centre());
        EXPECT_NEAR(ds.x, dt.x, 1e-3f);
        EXPECT_NEAR(ds.y, dt.y, 1e-3f);
        EXPECT_NEAR(ds.z, dt.z, 1e-3f);
        for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(s.uv[k], t.uv[k]);
        if (i < c->Spokes().size()) {
            const Vector dc = tpk::mt::Vec3Sub(c->Spokes()[i].anchor, c->Centre());
            differs = differs || std::fabs(dc.x - ds.x) > 1e-3f || std::fabs(dc.y - ds.y) > 1e-3f;
        }
    }
    EXPECT_TRUE(differs);
    // Texture angles are eighths of a turn about the sector's centre corner.
    for (const SpiderNet::Spoke& s : a->Spokes()) {
        // The entries at 2 and 3 are a texture corner, measured here from the middle (0.5, 0.5). A
        // corner straight up from the middle has the angle pi/2, which is 2 eighths; one between
        // two eighths, say 2.5, would miss its rounded value by 0.5 and fail.
        const float angle = std::atan2(s.uv[3] - 0.5f, s.uv[2] - 0.5f);
        const float eighths = angle / (3.14159265f / 4.0f);
        EXPECT_NEAR(eighths, std::round(eighths), 1e-3f);
        EXPECT_FLOAT_EQ(s.uv[0], 0.5f);
    }
}

TEST_F(SpiderWebTest, EqualLeastAndMostSpokesGiveExactlyThatCount) {
    for (int32_t n : {3, 8, 12}) {
        SCOPED_TRACE(n);
        // Parameter files are cached by name: one file per count.
        const std::string file = "EXACT" + std::to_string(n) + ".TPO";
        WriteWeb(file, n, n, 24.0f, 5.0f);
        // Each count gets its own gate and web at z 30, 80 and 120, so that the webs of earlier
        // passes, which stay in the scene, are well out of the way.
        Gate(static_cast<float>(n) * 10.0f);
        SpiderNet* web = MakeWeb(0.0f, 6.0f, static_cast<float>(n) * 10.0f, file);
        ASSERT_NE(web, nullptr);
        EXPECT_EQ(web->Spokes().size(), static_cast<size_t>(n));
        // One link centre to inner, one inner to the next, one per anchor.
        EXPECT_EQ(web->Nodes().links.size(), static_cast<size_t>(2 * n + web->AnchoredCount()));
        // The points are the centre, one inner point per spoke and one point per anchored spoke.
        // With 8 spokes of which 6 are anchored that is 1 + 8 + 6 = 15 points, and 2 x 8 + 6 = 22
        // links.
        EXPECT_EQ(web->Nodes().points.size(), static_cast<size_t>(1 + n + web->AnchoredCount()));
    }
}

TEST_F(SpiderWebTest, ASpokeStruckNearTheCentreTakesItsInnerPointFromTheDistance) {
    // In a gate every spoke strikes within 5 to 7.9 of the centre: within
    // 1.3 R for R 7, beyond it for R 1.
    struct Case {
        const char* name;
        float radius;
        bool near;
    };
    // The limit is 1.3 times the radius: 9.1 for radius 7, which takes in every strike up to 7.9,
    // and 1.3 for radius 1, which even the shortest strike of 5 exceeds. So each web has spokes of
    // one kind.
    const Case kCases[] = {{"near: 0.56 D to 0.84 D", 7.0f, true}, {"far: 0.8 R to 1.2 R", 1.0f, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.near ? "NEAR.TPO" : "FAR.TPO";
        WriteWeb(file, 12, 12, 24.0f, c.radius);
        const float z = c.near ? 30.0f : 60.0f;
        Gate(z);
        SpiderNet* web = MakeWeb(0.0f, 6.0f, z, file);
        ASSERT_NE(web, nullptr);
        int checked = 0;
        for (const SpiderNet::Spoke& s : web->Spokes()) {
            if (!s.anchored) continue;
            const float d = Distance(s.anchor, web->Centre());
            const float inner = Distance(s.inner, web->Centre());
            // Checks that the spoke really is of the kind its case is meant for before the
            // matching bounds are applied; otherwise a changed gate would test the wrong rule.
            ASSERT_EQ(d <= 1.3f * c.radius, c.near);
            if (c.near) {
                // The bounds grow with the distance of the strike: an anchor 6 away allows an
                // inner point from 3.36 to 5.04 from the centre.
                EXPECT_GE(inner, 0.56f * d - 1e-4f);
                EXPECT_LE(inner, 0.84f * d + 1e-4f);
            } else {
                // Here the radius alone sets the bounds. With radius 1 the inner point lies 0.8 to
                // 1.2 from the centre, however far away the anchor is.
                EXPECT_GE(inner, 0.8f * c.radius - 1e-4f);
                EXPECT_LE(inner, 1.2f * c.radius + 1e-4f);
            }
            // The inner point lies on the way to the anchor.
            const Vector u = tpk::mt::Vec3Sub(s.anchor, web->Centre()), v = tpk::mt::Vec3Sub(s.inner, web->Centre());
            // The dot product equals the product of the two lengths only if both vectors point the
            // same way, so this also rules out an inner point on the opposite side of the centre.
            EXPECT_NEAR(tpk::mt::Vec3Dot(u, v), d * inner, 1e-3f * d * inner + 1e-4f);
            ++checked;
        }
        // Free spokes are skipped above, so without this count a web with no anchored spoke would
        // pass with nothing checked.
        EXPECT_GE(checked, 3);
    }
}

TEST_F(SpiderWebTest, FreeSpokesHangOnTheChordBetweenTheirAnchoredNeighbours) {
    SpiderNet* web = MakeWeb(0.0f, 4.0f, 0.0f);
    ASSERT_NE(web, nullptr);
    const auto& spokes = web->Spokes();
    const int n = static_cast<int>(spokes.size());
    int checked = 0;
    for (int i = 0; i < n; ++i) {
        if (spokes[static_cast<size_t>(i)].anchored) continue;
        // The spokes form a ring, so both searches wrap around: from spoke 0 the backward one goes
        // on to n - 1, where adding n first keeps the index from going negative. They end because
        // a web that stands has anchored spokes.
        int a = i, b = i;
        while (!spokes[static_cast<size_t>(a)].anchored) a = (a + n - 1) % n;
        while (!spokes[static_cast<size_t>(b)].anchored) b = (b + 1) % n;
        // Collinear with the two anchored neighbours' inner points.
        const Vector ab = tpk::mt::Vec3Sub(spokes[static_cast<size_t>(b)].inner, spokes[static_cast<size_t>(a)].inner);
        const Vector ai = tpk::mt::Vec3Sub(spokes[static_cast<size_t>(i)].inner, spokes[static_cast<size_t>(a)].inner);
        // The length of the cross product is the length of ab times the distance of the inner
        // point from the line through a and b. Scaling the tolerance by that length therefore
        // allows about 0.001 of distance whatever the chord's size; the added constant covers very
        // short chords.
        EXPECT_LT(tpk::mt::Vec3Length(tpk::mt::Vec3Cross(ab, ai)), 1e-3f * tpk::mt::Vec3Length(ab) + 1e-3f) << i;
        ++checked;
    }
    EXPECT_GT(checked, 0) << "the spokes up into the air strike nothing";
}

TEST_F(SpiderWebTest, AWebThatCannotStandRemovesItselfWithATrace) {
    struct Case {
        const char* name;
        int32_t least, limit;
        float height;
        const char* trace;
    };
    // The four least counts differ, which also gives four different file names below. With a
    // shared name a later case would get the cached parameters of an earlier one.
    const Case kCases[] = {{"nothing to anchor on", 9, 13, 100.0f, "anchored : removed"},
                           {"two spokes", 2, 2, 3.0f, "spoke count 2"},
                           {"no spoke", 0, 0, 3.0f, "spoke count 0"},
                           {"a count past the limit", 5000, 5000, 3.0f, "spoke count 5000"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = "BAD" + std::to_string(c.least) + ".TPO";
        WriteWeb(file, c.least, c.limit);
        // The capture has to exist before the web is made, because the expected trace is written
        // while the web is being made and removes itself.
        testsupport::TraceCapture trace;
        EXPECT_EQ(MakeWeb(0.0f, c.height, 0.0f, file), nullptr);
        EXPECT_TRUE(trace.Contains(c.trace));
    }
    // The counts of 9 to 13 spokes and the height of 3 are good, so the last argument is what
    // makes this web fail, and the trace has to name the missing entry.
    WriteWeb("MUTE.TPO", 9, 13, 24.0f, 5.0f, false);
    testsupport::TraceCapture trace;
    EXPECT_EQ(MakeWeb(0.0f, 3.0f, 0.0f, "MUTE.TPO"), nullptr);
    EXPECT_TRUE(trace.Contains("spider_net_se_preset"));
}

TEST_F(SpiderWebTest, TheWebAnchorsOnPostsAndItsLinksHoldItWhileItWobbles) {
    // Two posts owned by dummies 6 units to each side; the floor below.
    anttest::AntDummy* left = MakeDummy(-6.0f, 4.0f, 0.0f);
    anttest::AntDummy* right = MakeDummy(6.0f, 4.0f, 0.0f);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    AddBox(10.0f, 0.5f, 5.0f, 0.5f, static_cast<xgs::game::SceneObject*>(left), -6.0f, 0.0f);
    AddBox(10.0f, 0.5f, 5.0f, 0.5f, static_cast<xgs::game::SceneObject*>(right), 6.0f, 0.0f);
    SpiderNet* web = MakeWeb(0.0f, 5.0f, 0.0f);
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->GetTeam(), SpiderNet::kTeam);
    EXPECT_TRUE(web->HasFlag(GameObjectFlags::Registered));
    // The posts stand at x -6 and 6 and reach 0.5 to each side, so their inner faces are at x -5.5
    // and 5.5. An anchor with that distance from the middle plane was struck on a post and not on
    // the floor.
    int onPosts = 0;
    for (const SpiderNet::Spoke& s : web->Spokes())
        if (s.anchored && std::fabs(std::fabs(s.anchor.x) - 5.5f) < 1e-3f) ++onPosts;
    EXPECT_GT(onPosts, 0);
    ASSERT_NE(web->Phantom(), nullptr);
    EXPECT_NE(web->Phantom()->GetWorld(), nullptr);
    // The pinned anchors hold while the web wobbles and settles.
    const Vector anchor = web->Spokes()[0].anchor;
    Frames(240);
    // Spoke 0 may be a free one, and a free spoke has no pinned anchor to hold its height.
    if (web->Spokes()[0].anchored) {
        EXPECT_FLOAT_EQ(web->Spokes()[0].anchor.y, anchor.y);
    }
    // The web has swung for 240 frames by now, so the centre is allowed to hang or sway up to 2
    // units from where it was spun, but not to drop to the floor 5 below.
    EXPECT_LT(Distance(web->Centre(), {0.0f, 5.0f, 0.0f, 1.0f}), 2.0f) << "the links hold the centre";
}

TEST_F(SpiderWebTest, TheScanCapturesWhatMayBeCapturedAndNothingHeldOrRemote) {
    struct Case {
        const char* name;
        bool capturable, held, remote;
        int32_t dummyTeam;
        bool teamlessWeb;
        bool captured;
    };
    const Case kCases[] = {{"a teamless capturable object", true, false, false, kNoTeam, false, true},
                           {"one held already", true, true, false, kNoTeam, false, false},
                           {"a remote copy", true, false, true, kNoTeam, false, false},
                           {"not capturable", false, false, false, kNoTeam, false, false},
                           {"a team not hostile to the web's", true, false, false, 1, false, false},
                           {"the soldiers' team, hostile to the web's", true, false, false, 0, false, true},
                           {"any team by a teamless web", true, false, false, 1, true, true}};
    // Each pass moves 30 units on, from -70 to 110, so that a web left over from an earlier case
    // does not reach the dummy of the next one.
    float z = -100.0f;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        z += 30.0f;
        SpiderNet* web = MakeWeb(0.0f, 4.0f, z);
        ASSERT_NE(web, nullptr);
        // The team is dropped before any frame runs, so the first scan of this web already treats
        // it as teamless.
        if (c.teamlessWeb) web->LeaveTeam();
        anttest::AntDummy* dummy = MakeDummy(0.0f, 4.0f, z, 1.5f);
        ASSERT_NE(dummy, nullptr);
        // The dummy is capturable as made, so only the case that must not be captured takes the
        // flag away. This and the other states have to be set before the frames below, in which
        // the scan runs.
        if (!c.capturable) dummy->flags &= ~GameObjectFlags::Capturable;
        if (c.held) dummy->captureState = 2;
        if (c.remote) dummy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
        if (c.dummyTeam != kNoTeam) dummy->SetTeam(c.dummyTeam, true);
        Frames(3);
        EXPECT_EQ(web->Captures().size(), c.captured ? 1u : 0u);
        // What follows is about a held object, and a dummy that was not captured has no pulls or
        // capture damage to look at.
        if (!c.captured) continue;
        EXPECT_EQ(dummy->captureState, SpiderNet::kCaptureProbeKind);
        // The count is remembered here because the frames before this may have pulled the dummy
        // already; what matters is that the pulling goes on.
        const int pulls = dummy->pulls;
        Frames(40);
        EXPECT_GT(dummy->pulls, pulls) << "held at its point on the web";
        EXPECT_GT(dummy->damageKinds[2], 0) << "damaged every half second";
    }
}

TEST_F(SpiderWebTest, AScriptCaptureHoldsTheObjectAndATornWebLetsGoAndDisappears) {
    SpiderNet* web = MakeWeb(0.0f, 4.0f, 0.0f);
    ASSERT_NE(web, nullptr);
    // A weak handle lets the test see when the web is gone without keeping it alive. A strong one
    // would hold the web past its removal.
    const tpk::ut::WeakPtr<xgs::game::SceneObject> handle(web->LockSelf());
    anttest::AntDummy* dummy = MakeDummy(0.0f, 0.5f, 8.0f);
    ASSERT_NE(dummy, nullptr);
    // The message takes the address of a pointer to the base class, so a variable of exactly that
    // type is needed; the address of the dummy's own pointer would have another type.
    GameObjectBase* object = dummy;
    web->DeliverMessage(SpiderNet::kMessageScriptCapture, &object);
    // No frame has been run since the dummy was made, so the capture comes from the message itself
    // and not from the scan.
    ASSERT_EQ(web->Captures().size(), 1u);
    Frames(2);

    // Hits push the web and splash white.
    const int splashes = web->splashes;
    Damage(web, HitAt(20.0f, web->Centre(), {0.0f, 0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(web->splashes, splashes + 1);
    EXPECT_FALSE(web->IsDestroyed());

    // Far more than the web's durability, so this one hit tears it. The checks that follow run
    // without a frame between: letting go of the captures and leaving the physics world happen
    // within the hit.
    Damage(web, HitAt(1000.0f, web->Centre(), {0.0f, 0.0f, 1.0f, 0.0f}));
    ASSERT_TRUE(web->IsDestroyed());
    EXPECT_TRUE(web->IsRunning(&SpiderNet::StateDestroyed));
    EXPECT_TRUE(web->Captures().empty());
    // Exactly one release: the captured object must be told once that it is free, not once by the
    // tearing and again by a later clean-up.
    EXPECT_EQ(dummy->releases, 1);
    EXPECT_EQ(web->Phantom()->GetWorld(), nullptr);
    // Torn, it takes no more hits: no splash, no second tearing.
    const int after = web->splashes;
    Damage(web, HitAt(20.0f, web->Centre(), {0.0f, 0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(web->splashes, after);
    EXPECT_FALSE(web->Capture(dummy, web->Centre(), web->Centre(), 0)) << "a torn web captures nothing";
    EXPECT_GE(web->Sounds().presets.size(), 2u) << "the hit and the tearing sound";

    // Taken after the tearing, so the comparison below shows that the strands thin while the torn
    // web fades, not that the tearing itself made them thinner.
    const float width = web->StrandWidth();
    Frames(299);
    // The raw pointer may be used again only while the web still exists, so this stops the test
    // before the strand width is read from a removed web.
    ASSERT_TRUE(handle.Lock());
    EXPECT_LT(web->StrandWidth(), width);
    // Together with the 299 frames before, this makes 304, a few past the 300 steps a torn web
    // lasts.
    Frames(5);
    EXPECT_FALSE(handle.Lock()) << "gone after 300 steps torn";
}

TEST_F(SpiderWebTest, TheLevelSetsDurabilityHitFactorAndCaptureDamage) {
    SpiderNet* web = MakeWeb(0.0f, 4.0f, 0.0f);
    ASSERT_NE(web, nullptr);
    struct Case {
        const char* name;
        float level, durability, hitFactor, capture;
    };
    // Durability is 10 times the level and capture damage a tenth of it. The hit factors fit (r -
    // 1) x 0.9 x 0.025 + 0.025 with r = 10 / level: level 20 has r 0.5 and gives 0.01375. For
    // level 0 and the negative level r is 100, which keeps the factor finite.
    const Case kCases[] = {{"level 10", 10.0f, 100.0f, 0.025f, 1.0f},
                           {"level 20", 20.0f, 200.0f, 0.01375f, 2.0f},
                           {"level 0 stays finite", 0.0f, 0.0f, (99.0f * 0.9f) * 0.025f + 0.025f, 0.0f},
                           {"level -0.53", -0.53f, -5.3f, (99.0f * 0.9f) * 0.025f + 0.025f, -0.053f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        web->ApplyLevel(c.level);
        EXPECT_NEAR(web->maxDurability, c.durability, 1e-3f);
        EXPECT_NEAR(web->HitFactor(), c.hitFactor, 1e-5f);
        EXPECT_NEAR(web->CaptureDamage(), c.capture, 1e-5f);
    }
}

// A player's round stops on the web and tears at it; an enemy's passes
// through (the web is hostile to the players' side only).
TEST_F(SpiderWebTest, APlayersRoundHitsTheWebAndAnEnemysPassesThrough) {
    Gate(0.0f);
    SpiderNet* web = MakeWeb(0.0f, 6.0f, 0.0f);
    ASSERT_NE(web, nullptr);
    ASSERT_GE(web->AnchoredCount(), SpiderNet::kLeastAnchored);
    Frames(2);
    struct Case {
        const char* name;
        int32_t team;
        float loss;
    };
    const Case kCases[] = {{"a soldier's round", 0, 25.0f}, {"a friendly unit's round", 2, 25.0f},
                           {"an enemy's round", 1, 0.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Read anew for each round, because the losses add up on the same web: after the two
        // rounds that hit, 50 is gone before the enemy's is fired.
        const float before = web->durability;
        const int32_t splashes = web->splashes;
        // The round flies along z from 20 units before the web and crosses its plane slightly off
        // the centre point; the eight frames that follow give it time to get there.
        ASSERT_NE(Fire({0.3f, 6.2f, -20.0f, 1.0f}, {0.3f, 6.2f, 0.0f, 1.0f}, c.team), nullptr);
        Frames(8);
        EXPECT_FLOAT_EQ(web->durability, before - c.loss);
        // Compares two conditions, so it fails both when a hit leaves no splash and when a round
        // that passes through does leave one.
        EXPECT_EQ(web->splashes > splashes, c.loss > 0.0f) << "the web shakes where it is hit";
    }
}

// ---- The spider ----

TEST_F(SpiderWebTest, TheSpiderTakesTheNearestWebWalksOnItAndFallsWhenItIsTorn) {
    Gate(30.0f);
    Gate(0.0f);
    // The far web is made first, so a spider that simply took the first web would be caught out.
    // From its place at (1, 7, 1) the near centre is about 1.7 away and the far one about 29.
    SpiderNet* far = MakeWeb(0.0f, 6.0f, 30.0f);
    SpiderNet* near = MakeWeb(0.0f, 6.0f, 0.0f);
    ASSERT_NE(far, nullptr);
    ASSERT_NE(near, nullptr);
    Nephila* spider = MakeSpider(1.0f, 7.0f, 1.0f);
    ASSERT_NE(spider, nullptr);
    EXPECT_TRUE(spider->IsOnWeb());
    EXPECT_EQ(spider->GetWeb(), near);
    ASSERT_EQ(near->Spiders().size(), 1u);
    EXPECT_TRUE(far->Spiders().empty());
    Frames(30);
    // On the web surface, lifted by its sphere, and the web bends under it.
    Vector point, normal;
    // Writes the nearest place on the web into point. The cling position is the centre of the
    // spider's sphere, so a spider resting on the web is one radius away from that place.
    near->ConstrainToSurface(&point, &normal, spider->Cling().position, nullptr);
    EXPECT_NEAR(Distance(point, spider->Cling().position), Nephila::kRadius, 0.5f);
    EXPECT_TRUE(spider->IsRunning(&Nephila::ActionStand));

    Pad(spider, 0.0f, 0.1f, false);
    Frames(2);
    EXPECT_TRUE(spider->IsRunning(&Nephila::ActionWalk));
    const Vector before = spider->GetPosition();
    Frames(20);
    EXPECT_GT(Distance(before, spider->GetPosition()), 0.5f) << "it walks across the web";
    // The surface has to be asked again, since both the spider and the web under it have moved
    // during the walk.
    near->ConstrainToSurface(&point, &normal, spider->Cling().position, nullptr);
    EXPECT_NEAR(Distance(point, spider->Cling().position), Nephila::kRadius, 0.5f);

    // The stick is let go before the tearing, so that after landing the spider stands; with the
    // stick still pushed it would walk and the wait for standing could run out.
    Pad(spider, 0.0f, 0.0f, false);
    Damage(near, HitAt(1000.0f, near->Centre(), {0.0f, 0.0f, 1.0f, 0.0f}));
    // No frame runs between the hit and these checks: the torn web drops its spider at once, and
    // the spider is already falling without a web when the damage call returns.
    EXPECT_FALSE(spider->IsOnWeb());
    EXPECT_EQ(spider->GetWeb(), nullptr);
    EXPECT_TRUE(spider->IsRunning(&Nephila::ActionFall));
    for (int i = 0; i < 200 && !spider->IsRunning(&Nephila::ActionStand); ++i) Frames(1);
    EXPECT_TRUE(spider->IsRunning(&Nephila::ActionStand)) << "it lands on the floor";
    // Its place is the body's centre, its sphere's radius above the floor.
    EXPECT_NEAR(spider->GetPosition().y, Nephila::kRadius, 0.5f);
}

TEST_F(SpiderWebTest, WithoutAWebTheSpiderFallsStandsAndWalks) {
    Nephila* spider = MakeSpider(0.0f, 3.0f, 0.0f);
    ASSERT_NE(spider, nullptr);
    EXPECT_FALSE(spider->IsOnWeb());
    Frames(1);
    EXPECT_TRUE(spider->IsRunning(&Nephila::ActionFall));
    // A falling spider lacks the attack flag, which is what keeps the attack button from working
    // in the air.
    EXPECT_FALSE(spider->actionFlags & Nephila::kAttackAllowed);
    for (int i = 0; i < 120 && !spider->IsRunning(&Nephila::ActionStand); ++i) Frames(1);
    ASSERT_TRUE(spider->IsRunning(&Nephila::ActionStand));
    Pad(spider, 0.0f, 1.0f, false);
    Frames(2);
    EXPECT_TRUE(spider->IsRunning(&Nephila::ActionWalk));
    const Vector start = spider->GetPosition();
    Frames(30);
    // The pad's forward is the spider's backward (x -59.999996).
    EXPECT_LT(spider->GetPosition().z, start.z - 5.0f);
}

TEST_F(SpiderWebTest, AMoveOfExactlyTheThresholdKeepsStandingAndWalkingAsTheyAre) {
    Nephila* spider = MakeSpider(0.0f, 0.0f, 0.0f);
    ASSERT_NE(spider, nullptr);
    for (int i = 0; i < 120 && !spider->IsRunning(&Nephila::ActionStand); ++i) Frames(1);
    ASSERT_TRUE(spider->IsRunning(&Nephila::ActionStand));
    // With the behaviour switched on the input comes from it and not from the pad, which is why
    // the loop below writes the input by hand and steps the actions directly.
    spider->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
    spider->aiStrength = 10.0f;
    Frames(1);
    struct Case {
        const char* name;
        Nephila::Action from;
        float move;
        Nephila::Action expected;
    };
    // Both comparisons are strict: standing turns to walking above 0.5 and walking to standing
    // below 0.5. At exactly 0.5 neither applies, so the spider does not flicker between the two.
    const Case kCases[] = {{"stand, 0.5", &Nephila::ActionStand, 0.5f, &Nephila::ActionStand},
                           {"stand, above", &Nephila::ActionStand, 0.5001f, &Nephila::ActionWalk},
                           {"walk, 0.5", &Nephila::ActionWalk, 0.5f, &Nephila::ActionWalk},
                           {"walk, below", &Nephila::ActionWalk, 0.4999f, &Nephila::ActionStand}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        spider->ChangeAction(c.from);
        // The behaviour clears the input each step; the actions read it after.
        spider->input.Clear();
        // The fourth component is 1 and must not count towards the length of the move. If it did,
        // a move of 0.4999 would measure about 1.12 and the walk would not end.
        spider->input.move = {c.move, 0.0f, 0.0f, 1.0f};
        const xgs::game::UpdateContext step;
        // Runs a single step of the action alone. A whole frame would run the behaviour first, and
        // that would clear the move just written.
        StateMachine::Step(spider->stateRecord, step);
        EXPECT_TRUE(spider->IsRunning(c.expected));
    }
}

TEST_F(SpiderWebTest, TheAttackStartsOnlyFromStandingOrWalkingAndEndsThatStep) {
    Nephila* spider = MakeSpider(0.0f, 0.0f, 0.0f);
    ASSERT_NE(spider, nullptr);
    for (int i = 0; i < 120 && !spider->IsRunning(&Nephila::ActionStand); ++i) Frames(1);
    ASSERT_TRUE(spider->IsRunning(&Nephila::ActionStand));
    Pad(spider, 0.0f, 0.0f, true);
    Frames(1);
    ASSERT_TRUE(spider->IsRunning(&Nephila::ActionAttack));
    // The step ended with the entry: the new action has not run a step.
    EXPECT_EQ(spider->stateRecord.steps, 0);
    // An exact comparison: during the attack the spider may turn, but neither walk nor start
    // another attack.
    EXPECT_EQ(spider->actionFlags, Nephila::kTurnAllowed);
    // From falling (no flags) the button does nothing.
    spider->ChangeAction(&Nephila::ActionFall);
    spider->Cling().clinging = 0;
    // The button is still held from above, so it is the missing flag and not a missing press that
    // keeps the attack from starting.
    Frames(1);
    EXPECT_FALSE(spider->IsRunning(&Nephila::ActionAttack));
}

TEST_F(SpiderWebTest, HitsPlayTheDamageSoundAtMostOnceEveryEightSteps) {
    Nephila* spider = MakeSpider(0.0f, 0.0f, 0.0f);
    ASSERT_NE(spider, nullptr);
    Frames(30);
    // Plenty of durability, so that none of the seventeen hits in this test kills the spider and
    // ends in the dead action instead.
    spider->maxDurability = 1.0e6f;
    spider->SetDurability(1.0e6f);
    for (int i = 0; i < 16; ++i) {
        Damage(spider, HitAt(1.0f, spider->GetPosition(), {0.0f, 0.0f, 1.0f, 0.0f}));
        EXPECT_TRUE(spider->IsRunning(&Nephila::ActionDamage));
        Frames(1);
    }
    // Sixteen hits come one per frame. The first sounds, the next seven are kept quiet, the ninth
    // sounds again and the rest are quiet, which makes two.
    EXPECT_EQ(spider->damageSounds, 2);
    EXPECT_EQ(m_sounds.Count(Nephila::kSeDamage), 2);
    EXPECT_LE(tpk::mt::Vec3Length(spider->knockBack), Nephila::kMostKnockBack + 1e-4f);
    // A single heavy hit has to obey the same limit as the many light ones before it, as
    // knock-back otherwise grows with the damage.
    Damage(spider, HitAt(1000.0f, spider->GetPosition(), {0.0f, 0.0f, 1.0f, 0.0f}));
    EXPECT_LE(tpk::mt::Vec3Length(spider->knockBack), Nephila::kMostKnockBack + 1e-4f);
}

TEST_F(SpiderWebTest, TheKillingHitPlaysDeadOnceAndLaterHitsStillPushTheBody) {
    Nephila* spider = MakeSpider(0.0f, 0.0f, 0.0f);
    ASSERT_NE(spider, nullptr);
    Frames(30);
    ASSERT_GT(spider->Ragdoll().GetBodyCount(), 0u);
    Damage(spider, HitAt(1.0e6f, spider->GetPosition(), {0.0f, 0.0f, 1.0f, 0.0f}));
    ASSERT_TRUE(spider->IsRunning(&Nephila::ActionDead));
    EXPECT_EQ(m_sounds.Count(Nephila::kSeDeath), 1);
    Frames(20);
    // Entering an action starts its time anew, so a time that has not fallen back after the next
    // hit shows that the dead action went on running.
    const float deadFor = spider->stateRecord.time;
    Damage(spider, HitAt(10.0f, spider->GetPosition(), {0.0f, 0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(m_sounds.Count(Nephila::kSeDeath), 1);
    EXPECT_GE(spider->stateRecord.time, deadFor) << "dead is not entered again";

    // A plain hit on a ragdoll body: 500 x its direction at the point.
    RagdollController::Body& body = spider->Ragdoll().GetBody(0);
    ASSERT_TRUE(body.IsInWorld());
    DamageInfo hit = HitAt(10.0f, xgs::havok::FromPhysics(body.rigidBody->GetPosition()), {1.0f, 0.0f, 0.0f, 0.0f});
    // Names the ragdoll body as the part that was struck, so the push goes to this body at the
    // position of the hit.
    hit.parts[0].body = xgs::havok::PhysicsRef<pal::physics::WorldObject>(body.rigidBody.Get());
    // The body may still be moving from the fall. Stopping it first makes the speed read below the
    // work of this hit alone, as no frame runs between.
    body.rigidBody->SetLinearVelocity({0.0f, 0.0f, 0.0f, 0.0f});
    Damage(spider, hit);
    EXPECT_GT(body.rigidBody->GetLinearVelocity().x, 0.5f);
    // A blast on the corpse pushes away from its centre.
    body.rigidBody->SetLinearVelocity({0.0f, 0.0f, 0.0f, 0.0f});
    DamageInfo blast = Hit(10.0f, 5.0f);
    const Vector at = xgs::havok::FromPhysics(body.rigidBody->GetPosition());
    // The centre of the blast lies 1 unit to the -x side of the body, so a push away from it has
    // to show as speed along +x.
    blast.position = {at.x - 1.0f, at.y, at.z, 1.0f};
    Damage(spider, blast);
    EXPECT_GT(body.rigidBody->GetLinearVelocity().x, 0.1f);
}

TEST_F(SpiderWebTest, TheLevelSetsStringsSpeedAndStringDurability) {
    Nephila* spider = MakeSpider(0.0f, 0.0f, 0.0f);
    ASSERT_NE(spider, nullptr);
    struct Case {
        const char* name;
        float level;
        int32_t strings;
        float speed;
        bool online;
    };
    // Strings stay between 1 and 16. Speed is 0.8 plus 0.01 per level up to level 80, as in 0.8 +
    // 0.1 = 0.9 for level 10; at level 400 that would be 4.8, but 3.6 is expected, so it rises
    // more slowly there.
    const Case kCases[] = {{"level 10", 10.0f, 3, 0.9f, false},  {"level 80", 80.0f, 16, 1.6f, false},
                           {"level 400", 400.0f, 16, 3.6f, false}, {"level 10 online", 10.0f, 3, 0.9f, true},
                           {"level -10", -10.0f, 1, 0.7f, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Set before the level, because the string durability worked out for the level is doubled
        // online.
        m_data.online = c.online;
        spider->SetLevel(c.level);
        EXPECT_EQ(spider->fire.count, c.strings);
        EXPECT_NEAR(spider->fire.speed, c.speed, 1e-5f);
        EXPECT_NEAR(spider->fire.record.m_speed, c.speed, 1e-5f);
        // Level 10 gives 1 x 400 x 0.66 = 264, and 528 online. The negative level is not clamped
        // here and gives -264.
        EXPECT_NEAR(spider->fire.durabilityMax, c.level / 10.0f * 400.0f * 0.66f * (c.online ? 2.0f : 1.0f), 1e-2f);
        EXPECT_EQ(spider->fire.record.m_alive_time, 600);
        EXPECT_FLOAT_EQ(spider->fire.record.m_size, 0.3f);
        EXPECT_FLOAT_EQ(spider->fire.record.m_gravity_factor, 3.0f);
        EXPECT_TRUE(std::isfinite(spider->hitEffectFactor));
    }
    m_data.online = false;
}

TEST_F(SpiderWebTest, VolleysLaunchCapturingStringsThatDamageCutsAndTheNextVolleyRestores) {
    Nephila* spider = MakeSpider(0.0f, 0.0f, 0.0f);
    ASSERT_NE(spider, nullptr);
    Frames(30);
    spider->SetLevel(10.0f);
    spider->LaunchStrings(12345);
    std::vector<SpiderStringBullet01*> strings = LiveStrings();
    ASSERT_EQ(strings.size(), 3u);
    EXPECT_EQ(spider->fire.strings.size(), 3u);
    EXPECT_EQ(spider->GetRiders().Count(), 3u);
    EXPECT_FLOAT_EQ(spider->lastStringColour.y, 0.8f);
    // The strings spread within the cone around the muzzle's aim.
    for (SpiderStringBullet01* s : strings)
        EXPECT_LE(std::acos(std::clamp(tpk::mt::Vec3Dot(s->GetWorld().GetRow(2), spider->fire.muzzleMatrix.GetRow(2)) /
                                           tpk::mt::Vec3Length(spider->fire.muzzleMatrix.GetRow(2)),
                                       -1.0f, 1.0f)),
                  spider->fire.cone + 1e-3f);

    // Damage that empties the string durability cuts them all.
    spider->maxDurability = 1.0e6f;
    spider->SetDurability(1.0e6f);
    // From a string durability of 264, for example, this takes 133 and leaves 131, so the strings
    // hold.
    Damage(spider, HitAt(spider->fire.durability * 0.5f + 1.0f, spider->GetPosition(), {0.0f, 0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(spider->fire.strings.size(), 3u) << "half is not enough";
    DamageInfo blast = HitAt(spider->fire.durability * 0.5f + 1.0f, spider->GetPosition(), {0.0f, 0.0f, 1.0f, 0.0f});
    // A radius is what makes the hit a blast. With 131 left the damage is 66.5: counted once it
    // would leave 64.5, counted twice it takes 133 and cuts the strings.
    blast.radius = 2.0f;
    Damage(spider, blast);
    EXPECT_TRUE(spider->fire.strings.empty()) << "a blast counts twice";
    EXPECT_LE(spider->fire.durability, 0.0f);
    // The pointers are still good here because the cut strings are only marked as ending; the
    // frames below remove them, and after that the list must not be used.
    for (SpiderStringBullet01* s : strings) EXPECT_TRUE(s->m_ending);
    Frames(2);
    EXPECT_TRUE(LiveStrings().empty());

    m_system->frameLightSceneType = 1;
    spider->LaunchStrings(777);
    // A new volley starts with full string durability, although the last one was used up.
    EXPECT_FLOAT_EQ(spider->fire.durability, spider->fire.durabilityMax);
    EXPECT_EQ(spider->fire.strings.size(), 3u);
    EXPECT_FLOAT_EQ(spider->lastStringColour.x, 0.5f);
    EXPECT_FLOAT_EQ(spider->lastStringColour.y, 0.4f);
    m_system->frameLightSceneType = 0;
    // Removing the spider removes its strings.
    spider->Remove();
    Frames(2);
    EXPECT_TRUE(LiveStrings().empty());
}

TEST_F(SpiderWebTest, TheAttackClipFiresAVolleyAndWhatAStringReelsInGoesToTheWeb) {
    // A tall gate: the spider's front stays clear of the beam.
    Gate(0.0f, 26.0f);
    SpiderNet* web = MakeWeb(0.0f, 12.0f, 0.0f);
    ASSERT_NE(web, nullptr);
    Nephila* spider = MakeSpider(0.0f, 12.0f, 0.5f);
    ASSERT_NE(spider, nullptr);
    anttest::AntDummy* prey = MakeDummy(0.0f, 10.0f, 14.0f, 1.5f);
    ASSERT_NE(prey, nullptr);
    spider->SetTarget(prey);
    Frames(20);
    Pad(spider, 0.0f, 0.0f, true);
    Frames(1);
    Pad(spider, 0.0f, 0.0f, false);
    ASSERT_TRUE(spider->IsRunning(&Nephila::ActionAttack));
    // The volley comes from an event inside the attack clip and not from the button, so the test
    // waits for it, at most 90 frames.
    for (int i = 0; i < 90 && spider->volleys == 0; ++i) Frames(1);
    ASSERT_EQ(spider->volleys, 1) << "the fire event of the attack clip";
    EXPECT_EQ(spider->stringsMade, 3);
    // One sound for the volley, not one for each of its three strings.
    EXPECT_EQ(m_sounds.Count(Nephila::kSeLaunch), 1);
    // A string fastens its head to the prey (as its sweep does when it
    // touches it) and takes it prisoner.
    std::vector<SpiderStringBullet01*> strings = LiveStrings();
    ASSERT_EQ(strings.size(), 3u);
    SpiderStringBullet01* string = strings[0];
    string->AttachPoint(SpiderStringBase::kLastPoint, prey->GetPosition(), nullptr, prey);
    // Called by hand after the fastening, in the order needed: the string takes prisoner what its
    // head is already attached to.
    string->OnStringAttached(SpiderStringBase::kLastPoint);
    ASSERT_EQ(string->Captures().size(), 1u);
    EXPECT_TRUE(spider->HasCaughtString());
    // At the end of its clip the attack turns into rolling up the catch.
    for (int i = 0; i < 60 && !spider->IsRunning(&Nephila::ActionRollUp); ++i) Frames(1);
    EXPECT_TRUE(spider->IsRunning(&Nephila::ActionRollUp));
    // The dummy does not move when pulled: it is carried to the string's
    // mouth here, where the spider takes it off the string and hands it on.
    for (int i = 0; i < 30 && spider->handedToWeb == 0; ++i) {
        // Keeps the prey's rotation and replaces only the position row with that of the muzzle. It
        // is done anew each frame, since the spider and its muzzle move with the web.
        tpk::mt::Matrix at = prey->GetWorld();
        at.SetRow(3, spider->fire.muzzleMatrix.GetRow(3));
        prey->SetWorld(at);
        Frames(1);
    }
    // The spider passes the prey on once, and from then on the web holds it with its own capture
    // state instead of the string's.
    EXPECT_EQ(spider->handedToWeb, 1);
    ASSERT_EQ(web->Captures().size(), 1u);
    EXPECT_EQ(web->Captures().front()->probe.target.Lock().Get(), static_cast<xgs::game::SceneObject*>(prey));
    EXPECT_EQ(prey->captureState, SpiderNet::kCaptureProbeKind);
    Frames(5);
    EXPECT_FALSE(spider->IsRunning(&Nephila::ActionRollUp)) << "nothing caught any more";
}

TEST_F(SpiderWebTest, ATargetFarBelowIsSparedOnceTheCountdownIsShort) {
    Nephila* spider = MakeSpider(0.0f, 0.0f, 0.0f);
    ASSERT_NE(spider, nullptr);
    Frames(30);
    spider->aiStrength = 10.0f;
    spider->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
    Frames(1);
    ASSERT_TRUE(spider->IsRunningAi(&Nephila::AiWander));
    // The encounter is what takes the behaviour from wandering to combat; the change shows after
    // the next frame.
    spider->Encount();
    Frames(1);
    ASSERT_TRUE(spider->IsRunningAi(&Nephila::AiCombat));
    struct Case {
        const char* name;
        float depth;
        int32_t countdown;
        bool counts;
    };
    // A target counts as far below when it is more than 5 lower, so exactly 5 still counts down.
    // For such a target the countdown goes on from 120 to 119 and then stands still, and the
    // attack is not asked for while the target stays there.
    const Case kCases[] = {{"below, countdown 119", 6.0f, 119, false},
                           {"below, countdown 120", 6.0f, 120, true},
                           {"5 below, countdown 10", 5.0f, 10, true},
                           {"level, countdown 10", 0.0f, 10, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        anttest::AntDummy* target = MakeDummy(0.0f, spider->GetPosition().y - c.depth, 20.0f);
        spider->SetTarget(target);
        spider->attackCountdown = c.countdown;
        // Set again for every case, because the frame at the end of the loop runs the spider's own
        // actions and behaviour, which may change the flags and the countdown.
        spider->actionFlags = Nephila::kAllActions;
        spider->DecideAttack();
        EXPECT_EQ(spider->attackCountdown, c.counts ? c.countdown - 1 : c.countdown);
        target->Remove();
        Frames(1);
    }
    // At 0 the attack is asked for and the countdown drawn anew.
    anttest::AntDummy* target = MakeDummy(0.0f, 0.0f, 20.0f);
    spider->SetTarget(target);
    spider->attackCountdown = 0;
    spider->actionFlags = Nephila::kAllActions;
    spider->input.Clear();
    spider->DecideAttack();
    EXPECT_EQ(spider->input.commands[0], 1);
    EXPECT_GE(spider->attackCountdown, 240);
    EXPECT_LT(spider->attackCountdown, 480);
    // Farther than the attack range: nothing.
    spider->attackRange = 5.0f;
    // The countdown is ready and the flags still allow an attack, so the range of 5 against a
    // target 20 away is the one thing that holds the attack back.
    spider->attackCountdown = 0;
    spider->input.Clear();
    spider->DecideAttack();
    EXPECT_EQ(spider->input.commands[0], 0);
}

TEST_F(SpiderWebTest, WithoutATargetItAlternatesTurningAndWalkingAndHeadsHome) {
    Nephila* spider = MakeSpider(0.0f, 0.0f, 0.0f);
    ASSERT_NE(spider, nullptr);
    Frames(30);
    spider->aiStrength = 10.0f;
    spider->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
    Frames(1);
    // Turning first, then walking, from the countdowns.
    spider->turnCountdown = 2;
    spider->walkCountdown = 2;
    // Long enough that no re-roll falls within the five steps below, which would replace the
    // countdowns under test.
    spider->rerollCountdown = 100;
    spider->turnRate = 0.03f;
    spider->homeRadius = 1000.0f;
    // One row per step, as the turn and the share of the walking speed. Two steps use up the turn
    // countdown, the next two the walk countdown, and in the fifth both are at 0 and the spider
    // rests until the re-roll.
    const float kinds[][2] = {{0.03f, 0.0f}, {0.03f, 0.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}};
    for (const auto& k : kinds) {
        spider->input.Clear();
        spider->SteerAi(false);
        EXPECT_FLOAT_EQ(spider->input.turn, k[0]);
        EXPECT_FLOAT_EQ(spider->input.move.z, k[1] * spider->speed);
    }
    // Past its home radius it turns (at most 0.1 a step) and walks home.
    spider->home = tpk::mt::Vec3Add(spider->GetPosition(), tpk::mt::Vec3Scale(spider->GetWorld().GetRow(0), 20.0f));
    // Home lies 20 units to the spider's side, four times this radius. Facing it takes about a
    // quarter turn, far more than one step may turn, so the limit is really put to the test.
    spider->homeRadius = 5.0f;
    spider->turnCountdown = spider->walkCountdown = 0;
    spider->input.Clear();
    spider->SteerAi(false);
    EXPECT_FLOAT_EQ(spider->input.move.z, spider->speed);
    EXPECT_NE(spider->input.turn, 0.0f);
    EXPECT_LE(std::fabs(spider->input.turn), Nephila::kMostHomingTurn);
    // Left to itself it walks back to within its radius of home.
    const Vector home = tpk::mt::Vec3Add(spider->GetPosition(), {25.0f, 0.0f, 10.0f, 0.0f});
    spider->home = home;
    spider->homeRadius = 5.0f;
    spider->turnCountdown = spider->walkCountdown = 0;
    // Keeps a re-roll out of the whole walk, as it would draw a new speed and home radius on the
    // way.
    spider->rerollCountdown = 100000;
    for (int i = 0; i < 600 && Distance(spider->GetPosition(), home) > 6.0f; ++i) {
        Frames(1);
        // Home, radius and countdowns are written back after every frame, so that whatever the
        // running behaviour does to them cannot end the walk home early.
        spider->home = home;
        spider->homeRadius = 5.0f;
        spider->turnCountdown = spider->walkCountdown = 0;
    }
    EXPECT_LT(Distance(spider->GetPosition(), home), 6.0f);
    // A re-roll once its countdown has run out: speed 9.6 to 14.4 a second.
    spider->rerollCountdown = 0;
    // Both countdowns have to be at 0 too: while a walk or a turn is left, the spider carries on
    // with it.
    spider->walkCountdown = spider->turnCountdown = 0;
    spider->SteerAi(false);
    EXPECT_GE(spider->walkCountdown, 300);
    EXPECT_GE(spider->speed, 9.6f - 1e-3f);
    EXPECT_LE(spider->speed, 14.4f + 1e-3f);
    EXPECT_GE(spider->homeRadius, 5.0f);
    EXPECT_LE(spider->homeRadius, 40.0f);
}

TEST_F(SpiderWebTest, WithATargetFarBelowItHurriesAndReRollsOnceTheWalkRunsOut) {
    Nephila* spider = MakeSpider(0.0f, 0.0f, 0.0f);
    ASSERT_NE(spider, nullptr);
    Frames(30);
    spider->aiStrength = 10.0f;
    spider->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
    Frames(1);
    // The target is 10 lower, twice the depth from which it counts as far below.
    anttest::AntDummy* target = MakeDummy(0.0f, -10.0f, 10.0f);
    spider->SetTarget(target);
    // One step of walking is left, so the first call below uses it up and the second finds it run
    // out.
    spider->walkCountdown = 1;
    spider->turnCountdown = 0;
    spider->rerollCountdown = 500;
    spider->homeRadius = 1000.0f;
    spider->input.Clear();
    spider->SteerAi(true);
    EXPECT_FLOAT_EQ(spider->input.move.z, spider->speed * 1.5f);
    // The re-roll countdown has not moved, so the re-roll that follows is not brought on by it
    // running out.
    EXPECT_EQ(spider->rerollCountdown, 500);
    spider->input.Clear();
    spider->SteerAi(true);
    // The new walk is drawn at once although 500 steps of the re-roll countdown remain; without a
    // target below, the spider would have rested until they were over.
    EXPECT_GE(spider->walkCountdown, 300) << "re-rolled on the first step after the walk ran out";
}

}  // namespace spider_web_test
