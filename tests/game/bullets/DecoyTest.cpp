// The decoy on the bullet scene, made by class name through the game's
// factory table: unfolding on sticking or on its shooter's order (refused
// before arming, counted down even in flight), the body on team 4 that
// hostile searches find, its fold when its life, its durability or the play
// area ends, and device and body leaving together. The bodies here have no
// model, so a fold ends at once.
#include <gtest/gtest.h>

#include <vector>

#include "game/bullets/DecoyBody01.h"
#include "game/bullets/DecoyBullet01.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/MoveAreaManager.h"
#include "game/objects/TeamManager.h"
#include "tests/game/bullets/SolidRig.h"

namespace decoy_test {

using bullettest::P;
using bullettest::ParamNode;
using datakit::TpoNode;
using tpk::mt::Vector;

ParamNode DecoyNode(int32_t deployOnStick, int32_t arm, int32_t delay) {
    return ParamNode(TpoNode::Array({TpoNode::Int(deployOnStick), TpoNode::Int(arm), TpoNode::Int(delay), TpoNode::Int(0),
                                     TpoNode::Array({}), TpoNode::Array({})}));
}

class Gather : public TeamManager::EnumCallback {
public:
    void Invoke(GameObjectBase* object) override { found.push_back(object); }
    std::vector<GameObjectBase*> found;
};

class DecoyTest : public bullettest::SolidScene {
protected:
    void SetUp() override {
        SolidScene::SetUp();
        ASSERT_NE(EffectGenUtil::CreateInstance(), nullptr);
        if (!MoveAreaManager::GetInstance()) {
            MoveAreaManager::CreateInstance();
            m_own_area = true;
        }
        TeamManager::GetInstance()->SetDefaultRelations();
        AddFloor(8, 5.0f, 0.0f);
    }
    void TearDown() override {
        Stop();
        if (m_own_area) MoveAreaManager::DestroyInstance();
        EffectGenUtil::DestroyInstance();
    }
    DecoyBullet01* Throw(const ParamNode& node, const Vector& from, const Vector& direction, float speed,
                         int32_t life = 600, float durability = 50.0f) {
        BulletBase::InitParam param = Record(nullptr, speed);
        param.m_alive_time = life;
        param.m_damage = durability;
        param.m_gravity_factor = 1.0f;
        param.m_custom_parameter = node.Get();
        return Shoot<DecoyBullet01>(u"DecoyBullet01", param, from, direction);
    }
    // A decoy dropped onto the floor; the update in which it stuck has run.
    DecoyBullet01* Drop(const ParamNode& node, int32_t life = 600, float durability = 50.0f) {
        DecoyBullet01* decoy = Throw(node, P(0, 0.3f, 0), P(0, -1, 0), 0.2f, life, durability);
        for (int i = 0; i < 20 && decoy && !decoy->Control().m_stuck; ++i) Frames(1);
        EXPECT_TRUE(decoy && decoy->Control().m_stuck);
        return decoy;
    }
    static bool Order(DecoyBullet01* decoy, int32_t number) { return decoy->DeliverMessage(0x2100, &number); }

    bool m_own_area = false;
};

TEST_F(DecoyTest, ADecoyThatDeploysOnStickingUnfoldsInTheFirstUpdateAfterAndOnlyOnce) {
    const ParamNode node = DecoyNode(1, 0, 0);
    DecoyBullet01* decoy = Drop(node);
    ASSERT_NE(decoy, nullptr);
    EXPECT_EQ(decoy->Body(), nullptr) << "not in the update it stuck in";
    EXPECT_FALSE(decoy->Control().m_expire) << "a stuck decoy no longer ends with its lifetime";
    Frames(1);
    DecoyBody01* body = decoy->Body();
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(decoy->Deployable());
    EXPECT_EQ(body->GetCarrier(), decoy) << "it rides on the device";
    EXPECT_EQ(body->team, DecoyBody01::kDecoyTeam);
    EXPECT_FLOAT_EQ(body->durability, 50.0f);
    EXPECT_FLOAT_EQ(body->maxDurability, 50.0f);
    Frames(3);
    size_t bodies = 0;
    for (DecoyBody01* b : Live<DecoyBody01>()) bodies += b ? 1 : 0;
    EXPECT_EQ(bodies, 1u) << "it unfolds once";

    Gather hostiles;
    TeamManager::GetInstance()->EnumerateHostiles(1, hostiles);
    EXPECT_NE(std::find(hostiles.found.begin(), hostiles.found.end(), body), hostiles.found.end())
        << "the enemies' team finds the body among its hostiles";
}

TEST_F(DecoyTest, AnOrderIsRefusedBeforeArmingAndCountsDownEvenInFlight) {
    struct Case {
        const char* name;
        int32_t order;
        int32_t bodyUpdate;  // the update after the order that makes the body
    };
    const Case kCases[] = {{"order 0: the first update", 0, 1}, {"order 2 of delay 3: update 7", 2, 7}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ParamNode node = DecoyNode(0, 2, 3);
        // Thrown up high: it is still flying while it counts down.
        DecoyBullet01* decoy = Throw(node, P(0, 20, 0), P(0, 1, 0), 0.3f);
        ASSERT_NE(decoy, nullptr);
        const xgs::game::SceneObjectHandle keep = decoy->LockSelf();
        Frames(1);
        EXPECT_FALSE(Order(decoy, c.order)) << "refused before arming";
        EXPECT_FALSE(decoy->CountingDown());
        Frames(1);
        ASSERT_TRUE(decoy->Armed());
        ASSERT_TRUE(Order(decoy, c.order));
        EXPECT_EQ(decoy->Fuse(), 3 * c.order);
        int32_t update = 0;
        while (update < 20 && !decoy->Body()) {
            Frames(1);
            ++update;
        }
        EXPECT_EQ(update, c.bodyUpdate);
        EXPECT_EQ(decoy->Control().m_stuck, 0) << "still in flight";
        decoy->Remove();
        Frames(1);
    }
}

TEST_F(DecoyTest, TheBodyFoldsWhenItsLifeOrDurabilityIsGoneOrItLeavesThePlayAreaAndGoesWithItsDevice) {
    struct Case {
        const char* name;
        int32_t life;
        float durability;
        Vector boxCentre;  // the play box of half size 20 around it
        // Frames after the one that made the body (which also ran its
        // first update) until it folds; -1: it stands for 30.
        int32_t foldFrame;
    };
    const Case kCases[] = {
        {"durability 0 at creation: its first update", 600, 0.0f, P(0, 0, 0), 0},
        {"life 5: its seventh update, six steps stood", 5, 50.0f, P(0, 0, 0), 6},
        {"outside the box by 11 in x", 600, 50.0f, P(-31, 0, 0), 0},
        {"outside the box by 11 in z", 600, 50.0f, P(0, 0, 31), 0},
        {"outside the box by 9 in x: within the margin", 600, 50.0f, P(29, 0, 0), -1},
        {"far below the box: height is not tested", 600, 50.0f, P(0, 500, 0), -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MoveAreaManager::GetInstance()->SetBox(c.boxCentre, {20, 20, 20, 0});
        const ParamNode node = DecoyNode(1, 0, 0);
        DecoyBullet01* decoy = Drop(node, c.life, c.durability);
        ASSERT_NE(decoy, nullptr);
        const xgs::game::SceneObjectHandle keepDevice = decoy->LockSelf();
        Frames(1);
        DecoyBody01* body = decoy->Body();
        ASSERT_NE(body, nullptr);
        const xgs::game::SceneObjectHandle keepBody = body->LockSelf();
        int32_t update = 0;
        while (update < 30 && !body->Folding()) {
            Frames(1);
            ++update;
        }
        if (c.foldFrame < 0) {
            EXPECT_FALSE(body->Folding());
            EXPECT_FALSE(decoy->IsRemoving());
            decoy->Remove();
            EXPECT_TRUE(body->IsRemoving()) << "removing the device removes its body";
        } else {
            EXPECT_EQ(update, c.foldFrame);
            // The fold's first update finds it ended (no model); the device
            // leaves in its next update, before the body's.
            Frames(1);
            EXPECT_FALSE(decoy->IsRemoving()) << "the fold has to end first";
            Frames(1);
            EXPECT_TRUE(decoy->IsRemoving()) << "a fold without a model ends at once and the device goes";
            EXPECT_TRUE(body->IsRemoving()) << "with its body";
        }
        Frames(1);
    }
    MoveAreaManager::GetInstance()->Reset();
}

}  // namespace decoy_test
