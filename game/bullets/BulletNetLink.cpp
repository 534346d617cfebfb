// The registered bullet network link and its offline answers.
#include "game/bullets/BulletNetLink.h"

#include "game/bullets/BulletBase.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectBase.h"

namespace {

BulletNetLink g_baseBulletNet;
BulletNetLink* g_bulletNet = &g_baseBulletNet;

}  // namespace

bool BulletNetLink::IsOnline() const { return IsOnlineMode(); }

bool BulletNetLink::HasGameSession() const { return GetGameNetwork().HasGameSession(); }

// Packs the serial into the low 24 bits and the slot into the top byte. Slot 2 with serial
// 0x1000005 gives 0x02000005: the serial wraps at 24 bits. The shift is done unsigned, and slots
// from 128 up yield a negative id.
void BulletNetLink::RegisterBullet(BulletBase& bullet, int32_t slot, int32_t serial) {
    bullet.SetNetworkId(static_cast<int32_t>((static_cast<uint32_t>(serial) & 0xFFFFFFu) |
                                             (static_cast<uint32_t>(slot) << 24)));
}

int32_t BulletNetLink::GetObjectKey(const xgs::game::SceneObject* object) const {
    // A scene object that is no game object reaches the network as null.
    return GetGameNetwork().GetObjectKey(dynamic_cast<const GameObjectBase*>(object));
}

xgs::game::SceneObject* BulletNetLink::FindObjectByKey(int32_t key) const {
    return GetGameNetwork().FindObjectByKey(key);
}

// The caller keeps ownership. Null falls back to the static base, so GetBulletNet has an object to
// return.
void SetBulletNetLink(BulletNetLink* link) { g_bulletNet = link ? link : &g_baseBulletNet; }
BulletNetLink& GetBulletNet() { return *g_bulletNet; }
