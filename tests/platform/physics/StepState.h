#pragma once
// A world's state after a step, to the bit, for tests that step twin worlds
// different ways and expect the same result.
#include <bit>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/BulletBridge.h"

namespace physicstest {

inline void Mix(uint64_t& h, uint32_t word) {
    h ^= word;
    h *= 1099511628211ull;
}

inline void MixVector(uint64_t& h, const btVector3& v) {
    for (int i = 0; i < 3; ++i) Mix(h, std::bit_cast<uint32_t>(v[i]));
}

// Every bit of every body's placement and motion, then every manifold in
// the dispatcher's order: its bodies (by their place in the world's list),
// its points and what the solver left in them.
inline uint64_t StateOf(const World& world) {
    uint64_t h = 1469598103934665603ull;
    std::unordered_map<const btCollisionObject*, uint32_t> place;
    for (RigidBody* body : world.GetEntities()) {
        const btRigidBody* native = body->Native()->body();
        place[native] = static_cast<uint32_t>(place.size());
        const btTransform& t = native->getWorldTransform();
        for (int r = 0; r < 3; ++r) MixVector(h, t.getBasis()[r]);
        MixVector(h, t.getOrigin());
        MixVector(h, native->getLinearVelocity());
        MixVector(h, native->getAngularVelocity());
        Mix(h, static_cast<uint32_t>(native->getActivationState()));
        Mix(h, std::bit_cast<uint32_t>(native->getDeactivationTime()));
        Mix(h, std::bit_cast<uint32_t>(native->getHitFraction()));
        MixVector(h, native->getInterpolationWorldTransform().getOrigin());
        MixVector(h, native->getTotalForce());
        MixVector(h, native->getTotalTorque());
    }
    btDispatcher& dispatcher = world.Native()->dispatcher;
    Mix(h, static_cast<uint32_t>(dispatcher.getNumManifolds()));
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        const auto a = place.find(manifold->getBody0());
        const auto b = place.find(manifold->getBody1());
        Mix(h, a == place.end() ? 0xFFFFFFFFu : a->second);
        Mix(h, b == place.end() ? 0xFFFFFFFFu : b->second);
        Mix(h, static_cast<uint32_t>(manifold->getNumContacts()));
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            MixVector(h, point.m_localPointA);
            MixVector(h, point.m_localPointB);
            MixVector(h, point.m_normalWorldOnB);
            Mix(h, std::bit_cast<uint32_t>(point.m_distance1));
            Mix(h, std::bit_cast<uint32_t>(point.m_appliedImpulse));
            Mix(h, static_cast<uint32_t>(point.m_lifeTime));
        }
    }
    return h;
}

// The states of twin worlds after each step agree.
inline void ExpectSameSteps(const std::vector<uint64_t>& one, const std::vector<uint64_t>& other) {
    ASSERT_EQ(one.size(), other.size());
    for (size_t i = 0; i < one.size(); ++i) ASSERT_EQ(one[i], other[i]) << "the worlds part at step " << i;
}

}  // namespace physicstest
