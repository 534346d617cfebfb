/*
 * Tests how DropItemManager turns credit into items, lets them fall, hands them to players and
 * finally resolves collected boxes into rewards, offline and between peers. SpawnItems pays for
 * items out of carried plus added credit, CheckPickup only marks an item as taken, and Update
 * moves the items with their bodies and removes those that are finished. ResolveResult then turns
 * the box counters into the acquired items. Credit, serial and random generator are shared state
 * that carries over from drop to drop, so the tests set the ones they depend on before they spawn.
 * Online, the same state travels in events, which the tests record and feed back through
 * ReceiveEvent.
 */
#include "game/objects/DropItemManager.h"

#include <cmath>

#include "GameObjectRig.h"
#include "animation_physics/visibility/Object.h"
#include "animation_physics/visibility/System.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/MoveAreaManager.h"
#include "game/objects/ObjectGenerator.h"
#include "platform/physics/CollisionFile.h"
#include "platform/physics/World.h"
#include "tools/datakit/physics/CollisionFileWriter.h"

namespace drop_item_test {

using datakit::TpoNode;
using gameobjtest::GeneratorNest;
using gameobjtest::TestGameObject;
using tpk::mt::Vector;

// Keeps the game events an online drop sends, and knows one soldier.
class EventNetwork : public GameNetworkLink {
public:
    void SendGameEvent(int32_t kind, const uint8_t* bytes, uint64_t size) override {
        // Copies the bytes, so that a test can read or replay an event after the sender's buffer
        // is gone.
        events.push_back({kind, std::vector<uint8_t>(bytes, bytes + size)});
    }
    // The same soldier is known by two numbers, 7 as a user and 3 as a sender. Pickup answers
    // carry the user number, while ReceiveEvent is given the sender number.
    int32_t GetUserNumber(const GameObjectBase* object) const override { return object == soldier ? 7 : -1; }
    GameObjectBase* FindSoldierBySender(int32_t sender) const override { return sender == 3 ? soldier : nullptr; }
    GameObjectBase* FindSoldierByUserNumber(int32_t number) const override { return number == 7 ? soldier : nullptr; }
    struct Event {
        int32_t kind;
        std::vector<uint8_t> bytes;
    };
    std::vector<Event> events;
    GameObjectBase* soldier = nullptr;
};

// What identifies the items a drop made.
struct ItemRecord {
    int32_t kind;
    int32_t serial;
    Vector position;
    Vector axisX;
};

class DropItemManagerTest : public gameobjtest::PhysicsGameObjectTest {
protected:
    // The base fixture comes first and the scene begins last, once both managers exist. TearDown
    // undoes these steps in reverse order.
    void SetUp() override {
        PhysicsGameObjectTest::SetUp();
        MoveAreaManager::CreateInstance();
        DropItemManager::CreateInstance();
        m_system->BeginScene();
    }
    void TearDown() override {
        // A test's network object lives on its stack and is gone by now, so the link is cleared
        // before the scene and the managers are taken down.
        SetGameNetworkLink(nullptr);
        m_system->EndScene();
        DropItemManager::DestroyInstance();
        MoveAreaManager::DestroyInstance();
        PhysicsGameObjectTest::TearDown();
    }
    DropItemManager& Drops() { return *DropItemManager::GetInstance(); }
    // Copies plain values out of the list, so a record stays readable after ClearResult() has
    // emptied it and two drops can be compared. Row 3 of the world matrix is the position, row 0
    // the X axis.
    std::vector<ItemRecord> Items() {
        std::vector<ItemRecord> out;
        for (const auto& unit : Drops().GetDrops())
            out.push_back({unit->kind, unit->serial, unit->world.GetRow(3), unit->world.GetRow(0)});
        return out;
    }
    // A soldier under player `index`'s control.
    TestGameObject* Soldier(int32_t index, const Vector& position = {0, 0, 0, 1}) {
        // The player input is what puts an object under a player's control; an object from Make()
        // alone counts as a bystander. The index must be 0 or 1, as it selects one of the
        // fixture's two inputs.
        TestGameObject* soldier = Make(position);
        soldier->playerInput = &m_inputs[index];
        soldier->playerIndex = index;
        return soldier;
    }
    // The kit-made floor: a map mesh from -10 to 10 at height 0.
    void AddFloor() {
        const std::vector<uint8_t> bytes = datakit::WriteMapMeshCollisionFile(datakit::FlatGridMesh(4, 5.0f, 0.0f, 0));
        m_floor = pal::physics::CollisionFile::Load(bytes.data(), bytes.size());
        ASSERT_TRUE(m_floor);
        m_world.GetWorld()->AddEntity(m_floor->GetFirstSystem()->bodies[0].Get());
    }
    void Frames(int n) { Steps(n); }

    xgs::ControllerManager::PlayerInput m_inputs[2];
    pal::physics::Ref<pal::physics::CollisionFile> m_floor;
};

TEST_F(DropItemManagerTest, EachItemCostsTheCreditStep) {
    struct Case {
        const char* name;
        float carried;
        float added;
        size_t items;
        float left;
    };
    // An item costs 0.947 and is made only while the credit is strictly above that. With 0.5
    // carried and 2.0 added, 2.5 - 2 * 0.947 leaves 0.606, which is carried on to the next drop.
    const Case kCases[] = {
        {"exactly one step makes nothing", 0.0f, 0.947f, 0, 0.947f},
        {"just over one step", 0.0f, 0.948f, 1, 0.001f},
        {"2.0 on 0.5 carried", 0.5f, 2.0f, 2, 0.606f},
        {"nothing added", 0.3f, 0.0f, 0, 0.3f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Drops().ClearResult();
        // Set after ClearResult(), so that each row starts from its own carried credit and not
        // from what the row before left.
        Drops().credit = c.carried;
        EXPECT_EQ(Drops().SpawnItems({0, 5, 0, 1}, 2.0f, c.added, 1234, DropItemManager::kLocalLimit),
                  static_cast<int32_t>(c.items));
        EXPECT_EQ(Drops().GetDrops().size(), c.items);
        EXPECT_NEAR(Drops().credit, c.left, 1e-5f);
    }
}

TEST_F(DropItemManagerTest, AFullListConsumesTheCreditAndMakesNothing) {
    Drops().credit = 0.0f;
    // Three steps plus 0.5 fill the list up to its limit of 3 and leave 0.5 as credit.
    ASSERT_EQ(Drops().SpawnItems({0, 5, 0, 1}, 2.0f, 3.0f * 0.947f + 0.5f, 77, 3), 3);
    const uint64_t generator = Drops().generator;
    const int32_t serial = Drops().nextSerial;
    const float before = Drops().credit;
    EXPECT_EQ(Drops().SpawnItems({0, 5, 0, 1}, 2.0f, 5.0f, 78, 3), 0);
    EXPECT_EQ(Drops().GetDrops().size(), 3u);
    // The credit is used up although nothing is made: 0.5 + 5.0 = 5.5, less five steps of 0.947,
    // leaves 0.765.
    EXPECT_NEAR(Drops().credit, std::fmod(before + 5.0f, 0.947f), 1e-4f);
    // The call passed a new seed, 78, yet neither the generator nor the serial may move when no
    // item is made.
    EXPECT_EQ(Drops().generator, generator);
    EXPECT_EQ(Drops().nextSerial, serial);
    // A large credit on a full list is taken at once, not step by step.
    EXPECT_EQ(Drops().SpawnItems({0, 5, 0, 1}, 2.0f, 9000.0f, 79, 3), 0);
    EXPECT_GT(Drops().credit, 0.0f);
    // The upper bound is inclusive because a credit of exactly one step buys nothing and stays.
    // 9000 is worth about 9500 steps.
    EXPECT_LE(Drops().credit, 0.947f);
}

TEST_F(DropItemManagerTest, CreditThatIsNotANumberOrAbsurdIsRefused) {
    // A NaN added to the carried credit would never leave it, as each later sum would be NaN too.
    // The last value is finite and shows that the refusal also has a plain upper limit.
    const float kCases[] = {std::nanf(""), INFINITY, 1e30f, 10000.5f};
    for (float bad : kCases) {
        SCOPED_TRACE(bad);
        const float credit = Drops().credit;
        const uint64_t generator = Drops().generator;
        testsupport::TraceCapture trace;
        Drops().DropItems({0, 5, 0, 1}, 2.0f, bad);
        EXPECT_TRUE(trace.Contains("DropItemManager::DropItems( refused credit"));
        EXPECT_TRUE(Drops().GetDrops().empty());
        EXPECT_EQ(Drops().generator, generator);
        // Compared exactly, not within a tolerance: a refused drop must not touch the carried
        // credit at all.
        EXPECT_EQ(Drops().credit, credit);
    }
}

TEST_F(DropItemManagerTest, TheSameSeedCreditAndSerialMakeTheSameItems) {
    auto drop = [&] {
        Drops().ClearResult();
        // Credit and serial are put back before each run because both outlive a drop. The seed
        // alone fixes neither the number of items nor their serials.
        Drops().credit = 0.25f;
        Drops().nextSerial = 40;
        Drops().SpawnItems({10, 5, -3, 1}, 4.0f, 8.0f, 0xBEEF, DropItemManager::kLocalLimit);
        return Items();
    };
    const std::vector<ItemRecord> first = drop();
    const std::vector<ItemRecord> second = drop();
    // 0.25 + 8.0 = 8.25 pays for eight items at 0.947 each, with 0.674 left over. Their serials
    // run from 40 to 47.
    ASSERT_EQ(first.size(), 8u);
    ASSERT_EQ(second.size(), first.size());
    bool kindsDiffer = false;
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].kind, second[i].kind);
        EXPECT_EQ(first[i].serial, 40 + static_cast<int32_t>(i));
        // Exact equality is right here, since both runs do the same arithmetic on the same seed.
        EXPECT_EQ(first[i].position.x, second[i].position.x);
        EXPECT_EQ(first[i].axisX.y, second[i].axisX.y);
        // Each item starts on the circle of the radius, at the drop's height.
        EXPECT_NEAR(std::hypot(first[i].position.x - 10.0f, first[i].position.z + 3.0f), 4.0f, 1e-3f);
        EXPECT_NEAR(first[i].position.y, 5.0f, 1e-4f);
        // Guards against a roll that yields the same kind for the whole drop, which the
        // comparisons above would not notice.
        kindsDiffer = kindsDiffer || first[i].kind != first[0].kind;
    }
    EXPECT_TRUE(kindsDiffer);
}

TEST_F(DropItemManagerTest, ItemsFallOntoTheFloorStayInTheAreaAndVanishBelowTheWorld) {
    AddFloor();
    Drops().credit = 0.0f;
    Drops().SpawnItems({0, 3, 0, 1}, 2.0f, 3.0f, 5, DropItemManager::kLocalLimit);
    ASSERT_EQ(Drops().GetDrops().size(), 3u);
    Frames(180);
    // Copies the bodies' poses into the items' world matrices after the last physics step, so that
    // the check below compares equal values.
    Drops().Update();
    for (const auto& unit : Drops().GetDrops()) {
        const float y = unit->world.GetRow(3).y;
        EXPECT_GT(y, 0.3f);
        EXPECT_LT(y, 1.3f);
        EXPECT_EQ(unit->world.GetRow(3).x, unit->body->GetPosition().x);  // the world follows the body
    }

    MoveAreaManager::GetInstance()->SetBox({0, 0, 0, 1}, {50, 50, 50, 0});
    // A reference to the live list, so its size and indices change with Update(). Item 0 keeps its
    // index when item 1 is erased.
    const auto& drops = Drops().GetDrops();
    // Outside the box on two sides: x = 80 is pulled back to 50 and z = -70 to -50. The item
    // itself survives.
    drops[0]->body->SetPosition({80.0f, 2.0f, -70.0f, 0.0f});
    // Far below the box as well, but this item is removed, not pulled back up.
    drops[1]->body->SetPosition({0.0f, -1001.0f, 0.0f, 0.0f});
    // Holds the body beyond the life of its item, so that the test can still ask it whether it has
    // left the physics world.
    const pal::physics::Ref<pal::physics::RigidBody> fallen = drops[1]->body;
    Drops().Update();
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_EQ(drops[0]->body->GetPosition().x, 50.0f);
    EXPECT_EQ(drops[0]->body->GetPosition().z, -50.0f);
    EXPECT_EQ(fallen->GetWorld(), nullptr);
}

TEST_F(DropItemManagerTest, EachItemIsAnOcclusionObjectInTheScenesCellThatFollowsIt) {
    // Without an occlusion system items have none.
    Drops().credit = 0.0f;
    Drops().SpawnItems({0, 3, 0, 1}, 1.0f, 1.0f, 5, DropItemManager::kLocalLimit);
    ASSERT_EQ(Drops().GetDrops().size(), 1u);
    EXPECT_EQ(Drops().GetDrops()[0]->GetOcclusion(), nullptr);

    // Runs on each way out of the test, a failed ASSERT included. The items go first because they
    // hold occlusion objects of the system that is destroyed next.
    struct SystemGuard {
        ~SystemGuard() {
            DropItemManager::GetInstance()->ClearResult();
            xgs::umbra::System::DestroyInstance();
        }
    } guard;
    ASSERT_NE(xgs::umbra::System::CreateInstance(), nullptr);
    // Drops the item made before the system existed; it has no occlusion object and would fail the
    // loop below.
    Drops().ClearResult();
    Drops().credit = 0.0f;
    Drops().SpawnItems({0, 3, 0, 1}, 1.0f, 2.0f, 6, DropItemManager::kLocalLimit);
    ASSERT_EQ(Drops().GetDrops().size(), 2u);
    for (const auto& unit : Drops().GetDrops()) {
        auto* object = dynamic_cast<xgs::umbra::Object*>(unit->GetOcclusion());
        ASSERT_NE(object, nullptr);
        ASSERT_NE(object->Library(), nullptr);
        EXPECT_EQ(object->Library()->GetCell(), m_system->GetCell()->library);
        EXPECT_EQ(object->Bitmask(), DropItemManager::kOcclusionMask);
        // The bounding radius is half the diagonal of the item's box, the root of the sum of its
        // squared half extents.
        const float* h = DropItemManager::kHalfExtents[unit->kind];
        EXPECT_NEAR(object->Radius(), std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]), 1e-4f);
    }
    // No floor was added in this test, so the items keep falling from height 3.
    Frames(30);
    Drops().Update();
    for (const auto& unit : Drops().GetDrops()) {
        const auto* object = dynamic_cast<xgs::umbra::Object*>(unit->GetOcclusion());
        EXPECT_LT(unit->world.GetRow(3).y, 3.0f);  // it fell, and its box with it
        EXPECT_EQ(object->Position().y, unit->world.GetRow(3).y);
    }
}

TEST_F(DropItemManagerTest, PlayersPickUpItemsStrictlyInsideTheirReach) {
    Drops().credit = 0.0f;
    // With a radius of 0 the three items start at one point, so a single reach covers them
    // together.
    Drops().SpawnItems({0, 0, 0, 1}, 0.0f, 3.0f, 9, DropItemManager::kLocalLimit);
    ASSERT_EQ(Drops().GetDrops().size(), 3u);
    const Vector at = Drops().GetDrops()[0]->world.GetRow(3);
    TestGameObject* bystander = Make();
    Drops().CheckPickup(bystander, at, 10.0f, false);  // not under a player's control
    EXPECT_TRUE(std::none_of(Drops().GetDrops().begin(), Drops().GetDrops().end(), [](auto& u) { return u->taken; }));
    TestGameObject* player = Soldier(0);
    // The comparison is strict: at distance 2.0 a reach of 2.0 misses, at 1.99 it takes the item.
    Drops().CheckPickup(player, {at.x + 2.0f, at.y, at.z, 1}, 2.0f, false);  // exactly at the radius
    EXPECT_FALSE(Drops().GetDrops()[0]->taken);
    Drops().CheckPickup(player, {at.x + 1.99f, at.y, at.z, 1}, 2.0f, false);
    for (const auto& unit : Drops().GetDrops()) EXPECT_TRUE(unit->taken);  // all three lie there
    // CheckPickup only sets the taken flag; the items leave the list here.
    Drops().Update();
    EXPECT_TRUE(Drops().GetDrops().empty());
}

TEST_F(DropItemManagerTest, HealsAndBoxesGoToThePicker) {
    TestGameObject* player = Soldier(1);
    TestGameObject* follower = Make();
    // Makes the follower part of the player's squad, which is whom a squad heal reaches besides
    // the picker.
    follower->JoinFormation(player, false);
    struct Case {
        const char* name;
        int32_t kind;
        float durability;
        bool squad;
        float after;
        float followerAfter;
    };
    // A small heal gives the picker 15 and a big one 30. With the squad flag the follower gets 70
    // percent of that: 50 + 10.5 = 60.5 and 50 + 21 = 71. Without the flag it gets nothing, and an
    // object already at 100 stays there.
    const Case kCases[] = {
        {"small heal", kDropSmallHeal, 50.0f, false, 65.0f, 50.0f},
        {"small squad heal", kDropSmallHeal, 50.0f, true, 65.0f, 60.5f},
        {"big squad heal", kDropBigHeal, 50.0f, true, 80.0f, 71.0f},
        {"big heal at full", kDropBigHeal, 100.0f, false, 100.0f, 50.0f},
        {"unknown kind", 9, 50.0f, true, 50.0f, 50.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        player->durability = c.durability;
        follower->durability = 50.0f;
        Drops().ApplyPickup(player, c.kind, c.squad);
        EXPECT_FLOAT_EQ(player->durability, c.after);
        EXPECT_FLOAT_EQ(follower->durability, c.followerAfter);
    }
    // A heal must not revive: the big heal below leaves a dead player at 0.
    player->flags |= GameObjectFlags::Dead;
    player->durability = 0.0f;
    Drops().ApplyPickup(player, kDropBigHeal, false);
    EXPECT_EQ(player->durability, 0.0f);

    // Boxes are counted per player index, here one weapon and two armour boxes for player 1, whose
    // dead flag from above does not stop them. acquiredCount adds up both players and both box
    // types: 1 + 2 + 1 = 4.
    Drops().ApplyPickup(player, kDropWeapon, false);
    Drops().ApplyPickup(player, kDropArmour, false);
    Drops().ApplyPickup(player, kDropArmour, false);
    Drops().ApplyPickup(Soldier(0), kDropWeapon, false);
    EXPECT_EQ(Drops().weaponBoxes[1], 1);
    EXPECT_EQ(Drops().armourBoxes[1], 2);
    EXPECT_EQ(Drops().weaponBoxes[0], 1);
    EXPECT_EQ(Drops().acquiredCount, 4);
}

TEST_F(DropItemManagerTest, The1025thBoxIsTakenButNotCounted) {
    TestGameObject* player = Soldier(0);
    // Starts one below the cap of 1024, so the first box fills the last place and the next one
    // meets the cap.
    Drops().acquiredCount = 1023;
    Drops().credit = 0.0f;
    Drops().SpawnItems({0, 0, 0, 1}, 0.0f, 30.0f, 3, DropItemManager::kLocalLimit);
    int boxes = 0;
    for (const auto& unit : Drops().GetDrops()) boxes += unit->kind <= kDropArmour ? 1 : 0;
    // Two boxes are the least that show both sides of the cap, one counted and one not. The kinds
    // are rolled, so the test has to make sure of it.
    ASSERT_GE(boxes, 2);
    Drops().CheckPickup(player, {0, 0, 0, 1}, 1.0f, false);
    for (const auto& unit : Drops().GetDrops()) EXPECT_TRUE(unit->taken);
    EXPECT_EQ(Drops().acquiredCount, 1024);
    // Only one counter moved by one, although several boxes were taken.
    EXPECT_EQ(Drops().weaponBoxes[0] + Drops().armourBoxes[0], 1);
}

TEST_F(DropItemManagerTest, ResolvingRollsEachPlayersWeaponsThenTheArmour) {
    m_data.localPlayers = 2;
    m_data.missionIndex = 3;
    m_data.missionCount = 5;
    // Five missions make four steps, so index 3 gives 3 / (5 - 1) = 0.75. The upper level is 2 +
    // 0.75 * (10 - 2) = 8, the lower one 8 - 3 = 5.
    m_data.dropLevels = {2.0f, 10.0f, 3.0f};
    Drops().weaponBoxes[0] = 5;
    Drops().weaponBoxes[1] = 2;
    Drops().armourBoxes[0] = 1;
    Drops().armourBoxes[1] = 2;
    Drops().ResolveResult();
    const auto items = Drops().GetAcquiredItems();
    ASSERT_EQ(items.size(), 10u);
    // The order is fixed: five weapons for player 0 with values 100 or 101, then two for player 1
    // with value 200, then the 1 + 2 = 3 armour items of both.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(items[i].kind, 1);
        EXPECT_TRUE(items[i].value == 100 || items[i].value == 101);
    }
    for (int i = 5; i < 7; ++i) EXPECT_EQ(items[i].value, 200);
    for (int i = 7; i < 10; ++i) EXPECT_EQ(items[i].kind, 0);
    // Progress 3 / 4 of the way from level 2 to 10, a window of 3 below.
    ASSERT_EQ(m_data.asked.size(), 2u);
    EXPECT_FLOAT_EQ(m_data.asked[0].second, 8.0f);
    EXPECT_FLOAT_EQ(m_data.asked[0].first, 5.0f);

    m_data.weapons = false;
    Drops().ResolveResult();
    // The second call replaces the earlier ten items rather than adding to them. It still finds
    // the three armour boxes, so resolving does not use up the counters.
    EXPECT_EQ(Drops().GetAcquiredItems().size(), 3u);  // armour only
    Drops().ClearResult();
    EXPECT_TRUE(Drops().GetAcquiredItems().empty());
    EXPECT_EQ(Drops().weaponBoxes[0], 0);
}

TEST_F(DropItemManagerTest, OnlineTheRoomTotalsAreSplitBetweenTheLocalPlayers) {
    m_data.online = true;
    // The pairs hold weapons and armour: 3 + 4 = 7 weapons and 1 + 0 = 1 armour, hence eight items
    // however many players share them. No boxes are picked up in this test, so the items come from
    // these totals alone.
    m_data.roomTotals = {{3, 1}, {4, 0}};
    struct Case {
        int32_t players;
        size_t firstClass;
        size_t secondClass;
    };
    for (const Case c : {Case{1, 7, 0}, Case{2, 3, 4}}) {
        SCOPED_TRACE(c.players);
        m_data.localPlayers = c.players;
        Drops().ResolveResult();
        const auto items = Drops().GetAcquiredItems();
        ASSERT_EQ(items.size(), 8u);
        size_t first = 0, second = 0, armour = 0;
        // Sorts the items by what they came from: kind 0 is armour, and among the weapons value
        // 200 marks the second player's class.
        for (const auto& item : items) {
            if (item.kind == 0) ++armour;
            else if (item.value == 200) ++second;
            else ++first;
        }
        EXPECT_EQ(first, c.firstClass);
        EXPECT_EQ(second, c.secondClass);
        EXPECT_EQ(armour, 1u);
    }
}

TEST_F(DropItemManagerTest, APeerRemakesTheSameItemsFromTheDropEvent) {
    EventNetwork network;
    SetGameNetworkLink(&network);
    m_data.online = true;
    Drops().credit = 0.6f;
    Drops().nextSerial = 12;
    // 0.6 + 4.0 = 4.6 pays for four items at 0.947 each. The event has to carry the 0.6 as well,
    // since the receiver's own credit differs.
    Drops().DropItems({5, 2, 5, 1}, 3.0f, 4.0f);
    ASSERT_EQ(network.events.size(), 1u);
    EXPECT_EQ(network.events[0].kind, 8);
    EXPECT_EQ(network.events[0].bytes[0], 0x00);  // sub-kind 0, one raw byte
    const std::vector<ItemRecord> sent = Items();
    ASSERT_FALSE(sent.empty());

    // The receiving peer: another credit and serial, the same items.
    Drops().ClearResult();
    // One manager plays both peers, so its state is changed on purpose: items built from the local
    // credit and serial would no longer match the sent ones.
    Drops().credit = 0.1f;
    Drops().nextSerial = 99;
    tpk::SerialStream stream(network.events[0].bytes.data(), network.events[0].bytes.size());
    Drops().ReceiveEvent(1, stream);
    const std::vector<ItemRecord> made = Items();
    ASSERT_EQ(made.size(), sent.size());
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i].kind, sent[i].kind);
        EXPECT_EQ(made[i].serial, sent[i].serial);
        EXPECT_EQ(made[i].position.x, sent[i].position.x);
    }
    // The receiver takes over the sender's numbering, so later items keep the same serials on both
    // peers.
    EXPECT_EQ(Drops().nextSerial, 12 + static_cast<int32_t>(sent.size()));
}

TEST_F(DropItemManagerTest, BadDropEventsAreRefusedAndPickupEventsChecked) {
    EventNetwork network;
    SetGameNetworkLink(&network);
    m_data.online = true;
    // Builds a drop event by hand. The order of the writes is the wire format: the sub-kind byte,
    // the floats from carried to added credit, then three integers with the item count in the
    // middle.
    auto dropEvent = [](float credit, float added, int32_t made) {
        tpk::SerialStream stream;
        stream.WriteInt8(0);
        for (float v : {credit, 0.0f, 0.0f, 0.0f, 1.0f, added}) stream.WriteFloat32(v);
        stream.WriteInt(1);
        stream.WriteInt(made);
        stream.WriteInt(0);
        return tpk::SerialStream(stream.Data(), stream.Size());
    };
    struct Case {
        const char* name;
        float credit;
        float added;
        int32_t made;
    };
    // One field is bad in each row and the others are acceptable, so the refusal can be traced to
    // it. An added credit of 1.0 pays for one item, which makes 100000 impossible.
    const Case kCases[] = {
        {"credit not a number", std::nanf(""), 1.0f, 1},
        {"absurd added credit", 0.0f, 1e30f, 1},
        {"more items than a drop can make", 0.0f, 1.0f, 100000},
        {"negative items", 0.0f, 1.0f, -4},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        tpk::SerialStream stream = dropEvent(c.credit, c.added, c.made);
        Drops().ReceiveEvent(2, stream);
        EXPECT_TRUE(trace.Contains("DropItemManager::ReceiveEvent( refused drop from 2 )"));
        EXPECT_TRUE(Drops().GetDrops().empty());
    }
    {
        // Cut short: the missing values are not read as zeros.
        SCOPED_TRACE("truncated drop");
        testsupport::TraceCapture trace;
        tpk::SerialStream whole = dropEvent(0.5f, 2.0f, 2);
        // Takes two bytes off the end; the start, with its valid credit values, stays readable.
        tpk::SerialStream cut(whole.Data(), whole.Size() - 2);
        const float credit = Drops().credit;
        Drops().ReceiveEvent(2, cut);
        EXPECT_TRUE(trace.Contains("DropItemManager::ReceiveEvent( refused drop from 2 )"));
        EXPECT_TRUE(Drops().GetDrops().empty());
        // The event names a carried credit of 0.5, which must not be taken over before the whole
        // event has been read.
        EXPECT_EQ(Drops().credit, credit);
    }

    // Pickup requests from the peer whose soldier is known, on the host:
    // only a live, untaken item is picked up, healing by its own kind (the
    // kind the peer names is ignored); a taken or unknown serial applies
    // nothing and answers -1.
    TestGameObject* remote = Soldier(1);
    remote->networkFlags = GameObjectBase::kNetworkRemoteCopy;
    network.soldier = remote;
    Drops().credit = 0.0f;
    Drops().nextSerial = 5;
    Drops().SpawnItems({0, 0, 0, 1}, 0.0f, 2.0f, 1, 128);
    ASSERT_EQ(Drops().GetDrops().size(), 2u);
    ASSERT_EQ(Drops().GetDrops()[0]->serial, 5);
    ASSERT_EQ(Drops().GetDrops()[1]->serial, 6);
    // The rolled kinds are overwritten so that the effect is known: a big heal lifts the soldier
    // from 10 to 40.
    Drops().GetDrops()[0]->kind = kDropBigHeal;
    Drops().GetDrops()[1]->kind = kDropBigHeal;
    Drops().GetDrops()[1]->taken = true;
    struct Request {
        const char* name;
        int32_t kind;
        int32_t serial;
        int32_t answer;
        float durability;
    };
    const Request kRequests[] = {
        {"live item, the peer names a weapon box", kDropWeapon, 5, 7, 40.0f},
        {"taken item", kDropBigHeal, 6, -1, 10.0f},
        {"unknown item", kDropBigHeal, 9, -1, 10.0f},
    };
    for (const Request& r : kRequests) {
        SCOPED_TRACE(r.name);
        // The first request takes this item, so the flag is cleared for the next row. The item is
        // still listed because Update() is not called in between.
        Drops().GetDrops()[0]->taken = false;
        remote->durability = 10.0f;
        tpk::SerialStream request;
        request.WriteInt8(1);
        request.WriteInt(r.kind);
        request.WriteInt(r.serial);
        tpk::SerialStream in(request.Data(), request.Size());
        // A refused request is answered too, so exactly one more event is expected in each row.
        const size_t sent = network.events.size();
        Drops().ReceiveEvent(3, in);
        ASSERT_EQ(network.events.size(), sent + 1);
        tpk::SerialStream reply(network.events.back().bytes.data(), network.events.back().bytes.size());
        // The reply reads as sub-kind 2, item kind, serial and user number. The kind is read and
        // skipped to reach the serial.
        EXPECT_EQ(reply.ReadInt(), 2);
        reply.ReadInt();
        EXPECT_EQ(reply.ReadInt(), r.serial);
        EXPECT_EQ(reply.ReadInt(), r.answer);
        EXPECT_FLOAT_EQ(remote->durability, r.durability);
        EXPECT_EQ(Drops().GetDrops()[0]->taken, r.answer >= 0);
        EXPECT_TRUE(Drops().GetDrops()[1]->taken);
    }

    // A result for an item already taken here applies nothing.
    remote->durability = 10.0f;
    tpk::SerialStream result;
    result.WriteInt8(2);
    result.WriteInt(kDropBigHeal);
    // Serial 6 is the item flagged as taken above. Applied a second time, its big heal would lift
    // user 7's soldier from 10 to 40.
    result.WriteInt(6);
    result.WriteInt(7);
    tpk::SerialStream in(result.Data(), result.Size());
    Drops().ReceiveEvent(3, in);
    EXPECT_FLOAT_EQ(remote->durability, 10.0f);
    remote->durability = 70.0f;
    // A result cut before its user applies nothing and takes nothing.
    Drops().SpawnItems({0, 0, 0, 1}, 0.0f, 1.0f, 2, 128);
    // A new, untaken item, so that only the missing user number can stop the result from being
    // applied.
    const int32_t fresh = Drops().GetDrops().back()->serial;
    tpk::SerialStream cut;
    cut.WriteInt8(2);
    cut.WriteInt(kDropBigHeal);
    cut.WriteInt(fresh);
    tpk::SerialStream shortIn(cut.Data(), cut.Size());
    testsupport::TraceCapture trace;
    Drops().ReceiveEvent(3, shortIn);
    EXPECT_TRUE(trace.Contains("DropItemManager::ReceiveEvent( broken pickup result from 3 )"));
    EXPECT_FALSE(Drops().GetDrops().back()->taken);
    EXPECT_FLOAT_EQ(remote->durability, 70.0f);
}

// Generator waves, kills, drops onto the floor and pickups, in a running
// scene with the real physics world.
TEST_F(DropItemManagerTest, KilledSpawnsDropItemsThatFallAndArePickedUp) {
    AddFloor();
    Factory();
    datakit::TpoWriter ant;
    ant.Add(u"game_object_durability", TpoNode::Float(20.0f));
    // The last value is the credit for a kill, 2.0 here, which the item count further down relies
    // on.
    ant.Add(u"game_object_drop_item", TpoNode::Array({TpoNode::Int(0), TpoNode::Float(1.0f), TpoNode::Float(2.0f)}));
    WriteParams("ant.tpo", ant);
    GeneratorNest* nest = MakeNest({0.0f, 1.0f, 0.0f, 1.0f});
    nest->generator.radiusMin = 2.0f;
    nest->generator.radiusMax = 4.0f;
    SpawnSetting setting;
    setting.count = 2;
    setting.interval = 2;
    setting.waveDelay = 20;
    setting.objectFile = u"app:/ant.tpo";
    setting.team = 1;
    nest->generator.SetSetting(setting);
    // Nothing may be carried in, or the number of items per kill would shift.
    Drops().credit = 0.0f;

    Steps(10);
    ASSERT_EQ(TeamManager::GetInstance()->CountAlive(1, false), 2);
    TestGameObject* player = Soldier(0);
    player->SetTeam(0, true);
    for (const auto& slot : nest->generator.GetSlots()) {
        const LockedGameObject ant = LockGameObject(slot.spawned);
        ASSERT_NE(ant.object, nullptr);
        DamageInfo damage;
        // More than the durability of 20, so one hit kills. The score checked below is 2 * 20 =
        // 40, not the 100 dealt.
        damage.amount = 50.0f;
        damage.attackerTeam = 0;
        ant.object->DeliverMessage(GameObjectMessage::Damage, &damage);
        // Frees the generator's slot, which the next wave needs in order to refill it.
        ant.object->Remove();
    }
    EXPECT_EQ(TeamManager::GetInstance()->CountAlive(1, false), 0);
    EXPECT_FLOAT_EQ(TeamManager::GetInstance()->GetScore(0), 40.0f);
    // 2 credit a kill: two items each time, as the credit carries over.
    ASSERT_EQ(Drops().GetDrops().size(), 4u);
    Steps(120);  // meanwhile the next wave refills the two emptied slots
    EXPECT_EQ(TeamManager::GetInstance()->CountAlive(1, false), 2);
    // Two from the first wave and two from the second: the total keeps counting those already
    // killed.
    EXPECT_EQ(nest->generator.spawnTotal, 4);
    for (const auto& unit : Drops().GetDrops()) {
        EXPECT_GT(unit->world.GetRow(3).y, 0.3f);
        EXPECT_LT(unit->world.GetRow(3).y, 1.3f);
    }
    for (const auto& unit : Drops().GetDrops()) Drops().CheckPickup(player, unit->world.GetRow(3), 2.0f, false);
    // One step of the running scene removes the taken items; the test does not call Update()
    // itself here.
    Steps(1);
    EXPECT_TRUE(Drops().GetDrops().empty());
}

}  // namespace drop_item_test
