#pragma once
// The online side of the bullet tests: a loopback bullet link that plays
// both machines in one process. It is online with a game session, keeps
// every posted payload, and hands each post of a bullet to that bullet's
// copy (a bullet whose shooter is a remote copy) through Network_OnReceive.
// Object keys and world-object references are the test's own tables.
#include <cstdint>
#include <map>
#include <vector>

#include "base/data/SerialStream.h"
#include "game/bullets/BulletBase.h"
#include "game/bullets/BulletNetLink.h"

namespace bullettest {

class LoopbackNet : public BulletNetLink {
public:
    LoopbackNet() { SetBulletNetLink(this); }
    ~LoopbackNet() override { SetBulletNetLink(nullptr); }

    bool IsOnline() const override { return online; }
    bool HasGameSession() const override { return session; }
    void PostBulletEvent(BulletBase& bullet, const tpk::SerialStream& payload) override {
        posts.emplace_back(payload.Data(), payload.Data() + payload.Size());
        const auto peer = copies.find(&bullet);
        if (peer == copies.end()) return;
        tpk::SerialStream received(payload.Data(), static_cast<size_t>(payload.Size()));
        peer->second->Network_OnReceive(received);
    }
    int32_t GetObjectKey(const xgs::game::SceneObject* object) const override {
        const auto it = keys.find(object);
        return it == keys.end() ? -1 : it->second;
    }
    xgs::game::SceneObject* FindObjectByKey(int32_t key) const override {
        for (const auto& [object, k] : keys)
            if (k == key) return const_cast<xgs::game::SceneObject*>(object);
        return nullptr;
    }
    bool GetBodyReference(const pal::physics::WorldObject* body, BulletBodyReference* out) const override {
        for (const auto& [reference, b] : bodies) {
            if (b != body) continue;
            out->kind = 0;
            out->part = reference.second;
            return true;
        }
        return false;
    }
    pal::physics::WorldObject* FindBody(int32_t key, int32_t part) const override {
        const auto it = bodies.find({key, part});
        return it == bodies.end() ? nullptr : it->second;
    }

    bool online = true;
    bool session = true;
    std::vector<std::vector<uint8_t>> posts;
    std::map<BulletBase*, BulletBase*> copies;  // the shooter's bullet -> its copy
    std::map<const xgs::game::SceneObject*, int32_t> keys;
    std::map<std::pair<int32_t, int32_t>, pal::physics::WorldObject*> bodies;  // {key, part} -> body
};

}  // namespace bullettest
