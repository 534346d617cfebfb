#pragma once
// The soldier scene in an online game mode with the loopback link: a local
// player's soldier on the test pad and its remote copy, armed alike.
#include "tests/game/NetLoopback.h"
#include "tests/game/soldiers/SoldierRig.h"

namespace netsoldierrig {

class NetSoldierScene : public soldierrig::SoldierScene {
protected:
    void SetUp() override {
        SoldierScene::SetUp();
        if (HasFatalFailure()) return;
        m_data.online = true;
        SetGameNetworkLink(&m_link);
    }
    void TearDown() override {
        SetGameNetworkLink(nullptr);
        SoldierScene::TearDown();
    }
    // The local soldier (first weapon of `keys`) bound to the pad and its
    // copy under key 7, a player's soldier through its online record.
    void MakePair(soldierrig::TestSoldier** local, soldierrig::TestSoldier** copy,
                  const weapontest::WeaponKeys& keys = soldierrig::ShootKeys()) {
        *local = MakeArmed(keys);
        *copy = MakeSoldier(SoldierParams({Set({0, 1})}, {u"app:/rifle.tpo", u"app:/second.tpo"}), "copy.tpo");
        ASSERT_NE(*local, nullptr);
        ASSERT_NE(*copy, nullptr);
        Bind(*local);
        (*copy)->SetOnlinePlayer(tpk::ut::MakeShared<OnlinePlayerRecord>());
        m_link.Pair(*local, *copy, 7);
    }
    netloop::LoopbackLink m_link;
};

}  // namespace netsoldierrig
