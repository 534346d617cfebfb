// Arbitrary bullet event payloads into a registered bullet's
// Network_OnReceive, then a few steps of the bullet: every payload is read
// or refused, never a crash, and nothing non-finite reaches the physics
// queries.
#include <cstddef>
#include <cstdint>

#include "base/data/SerialStream.h"
#include "fuzz/BulletFuzzScene.h"
#include "game/bullets/BulletBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bulletfuzz::Scene scene;
    BulletBase::InitParam param;
    param.m_speed = 0.5f;
    param.m_size = 0.2f;
    param.m_team = 0;
    param.m_damage = 1.0f;
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(3, {0.0f, 1.0f, 0.0f, 1.0f});
    const char16_t* kind = size > 0 && (data[0] & 1) ? u"SolidBullet01Rail" : u"SolidBullet01";
    auto* bullet = dynamic_cast<BulletBase*>(
        scene.system->CreateSceneObject(&world, scene.system->GetSceneObjectFactory(kind), param));
    if (!bullet) return 0;
    bullet->m_net_events = 0x7;
    scene.net.RegisterBullet(*bullet, 0, 1);
    tpk::SerialStream stream(data, size);
    bullet->Network_OnReceive(stream);
    for (int i = 0; i < 3; ++i) scene.system->Step(1);
    bullet->Remove();
    scene.system->Step(1);
    return 0;
}
