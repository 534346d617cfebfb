// Taking an object out of the world takes its proxy's pairs with it. The
// world's pair cache finds them from its own record of each proxy's
// partners instead of walking every pair of the world, and must leave the
// pair array, and release the pairs' collision algorithms, exactly as the
// library's own cache does: the narrow phase walks the pairs in the array's
// order, and every body's results follow from it. One broad phase with the
// library's cache and a twin with the world's run the same operations
// (proxies made, moved, taken out; pairs that appear and lapse) and are
// compared after each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/physics/BulletBridge.h"

namespace paircachetest {

using pal::physics::ProxyPairCache;

// An algorithm that does nothing; the test only follows its release.
class MarkAlgorithm : public btCollisionAlgorithm {
public:
    void processCollision(const btCollisionObjectWrapper*, const btCollisionObjectWrapper*, const btDispatcherInfo&,
                          btManifoldResult*) override {}
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1.0f;
    }
    void getAllContactManifolds(btManifoldArray&) override {}
};

// Records which pair's algorithm each release frees, by the pair's uids.
class RecordingDispatcher : public btCollisionDispatcher {
public:
    explicit RecordingDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {}
    void freeCollisionAlgorithm(void* block) override {
        const auto found = marks.find(block);
        freed.push_back(found == marks.end() ? std::pair<int, int>(-1, -1) : found->second);
        if (found != marks.end()) marks.erase(found);
        ::operator delete(block);
    }
    std::map<void*, std::pair<int, int>> marks;
    std::vector<std::pair<int, int>> freed;
};

struct Rig {
    explicit Rig(bool ours)
        : dispatcher(&config),
          cache(ours ? static_cast<btHashedOverlappingPairCache*>(new ProxyPairCache)
                     : new btHashedOverlappingPairCache),
          broadphase(cache.get()) {}
    ~Rig() {
        for (btBroadphaseProxy* proxy : proxies) Remove(proxy);
        for (auto& [block, uids] : dispatcher.marks) ::operator delete(block);
        dispatcher.marks.clear();
    }

    void Add(const btVector3& at, float half) {
        const btVector3 extent(half, half, half);
        proxies.push_back(broadphase.createProxy(at - extent, at + extent, BOX_SHAPE_PROXYTYPE, nullptr, 1, -1,
                                                 &dispatcher));
    }
    // As the world takes an object out: its pairs cleaned, then its proxy destroyed.
    void Remove(btBroadphaseProxy* proxy) {
        cache->cleanProxyFromPairs(proxy, &dispatcher);
        broadphase.destroyProxy(proxy, &dispatcher);
    }
    void RemoveAt(size_t index) {
        Remove(proxies[index]);
        proxies.erase(proxies.begin() + static_cast<std::ptrdiff_t>(index));
    }
    void Move(size_t index, const btVector3& at, float half) {
        const btVector3 extent(half, half, half);
        broadphase.setAabb(proxies[index], at - extent, at + extent, &dispatcher);
    }
    // The broad phase's step (new pairs of moved proxies, lapsed pairs
    // dropped), then an algorithm for every pair without one, as the narrow
    // phase would make.
    void Step() {
        broadphase.calculateOverlappingPairs(&dispatcher);
        btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) {
            if (pairs[i].m_algorithm) continue;
            void* block = ::operator new(sizeof(MarkAlgorithm));
            pairs[i].m_algorithm = new (block) MarkAlgorithm();
            dispatcher.marks[block] = {pairs[i].m_pProxy0->m_uniqueId, pairs[i].m_pProxy1->m_uniqueId};
        }
    }
    // Each pair's uids and its algorithm's mark, in the array's order.
    std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> Pairs() const {
        std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> out;
        const btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) {
            const auto found = dispatcher.marks.find(pairs[i].m_algorithm);
            out.push_back({{pairs[i].m_pProxy0->m_uniqueId, pairs[i].m_pProxy1->m_uniqueId},
                           found == dispatcher.marks.end() ? std::pair<int, int>(-1, -1) : found->second});
        }
        return out;
    }

    btDefaultCollisionConfiguration config;
    RecordingDispatcher dispatcher;
    std::unique_ptr<btHashedOverlappingPairCache> cache;
    btDbvtBroadphase broadphase;
    std::vector<btBroadphaseProxy*> proxies;
};

// The same operations on both rigs.
struct Twins {
    Rig library{false};
    Rig ours{true};
    template <typename F>
    void Both(F&& f) {
        f(library);
        f(ours);
    }
};

// A deterministic sequence of numbers below `n`.
struct Lcg {
    uint32_t state = 12345u;
    uint32_t Below(uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    }
};

TEST(PairCacheTest, ProxiesTakenOutLeaveThePairsAndReleaseTheirAlgorithmsAsTheLibrarysWalksDo) {
    Twins twins;
    // A grid of boxes, each overlapping its eight neighbours in the plane,
    // so that a proxy has many pairs spread over the array.
    twins.Both([](Rig& rig) {
        for (int i = 0; i < 48; ++i)
            rig.Add(btVector3(0.8f * static_cast<float>(i % 8), 0.8f * static_cast<float>(i / 8), 0.0f), 0.5f);
        rig.Step();
    });
    ASSERT_EQ(twins.library.Pairs(), twins.ours.Pairs());
    ASSERT_GT(twins.ours.cache->getNumOverlappingPairs(), 100);

    Lcg lcg;
    int removed = 0, moved = 0, added = 0;
    for (int op = 0; op < 400; ++op) {
        SCOPED_TRACE(op);
        const uint32_t kind = lcg.Below(10);
        if (kind < 4 && twins.ours.proxies.size() > 8) {
            const size_t index = lcg.Below(static_cast<uint32_t>(twins.ours.proxies.size()));
            twins.Both([&](Rig& rig) { rig.RemoveAt(index); });
            ++removed;
        } else if (kind < 8) {
            // Moved within the grid: new pairs appear, old ones lapse.
            const size_t index = lcg.Below(static_cast<uint32_t>(twins.ours.proxies.size()));
            const btVector3 at(0.1f * static_cast<float>(lcg.Below(60)), 0.1f * static_cast<float>(lcg.Below(50)),
                               0.0f);
            twins.Both([&](Rig& rig) { rig.Move(index, at, 0.5f); });
            ++moved;
        } else {
            const btVector3 at(0.1f * static_cast<float>(lcg.Below(60)), 0.1f * static_cast<float>(lcg.Below(50)),
                               0.0f);
            twins.Both([&](Rig& rig) { rig.Add(at, 0.5f); });
            ++added;
        }
        twins.Both([](Rig& rig) { rig.Step(); });
        ASSERT_EQ(twins.library.Pairs(), twins.ours.Pairs());
        ASSERT_EQ(twins.library.dispatcher.freed, twins.ours.dispatcher.freed);
    }
    EXPECT_GT(removed, 50);
    EXPECT_GT(moved, 50);
    EXPECT_GT(added, 20);
    // Every algorithm released was a pair's, none twice.
    EXPECT_EQ(std::count(twins.ours.dispatcher.freed.begin(), twins.ours.dispatcher.freed.end(),
                         std::pair<int, int>(-1, -1)),
              0);

    // The record of partners is the pairs', both ways.
    auto* cache = static_cast<ProxyPairCache*>(twins.ours.cache.get());
    std::map<const btBroadphaseProxy*, std::vector<btBroadphaseProxy*>> expected;
    const btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        expected[pairs[i].m_pProxy0].push_back(pairs[i].m_pProxy1);
        expected[pairs[i].m_pProxy1].push_back(pairs[i].m_pProxy0);
    }
    for (btBroadphaseProxy* proxy : twins.ours.proxies) {
        std::vector<btBroadphaseProxy*> partners = cache->PartnersOf(proxy);
        std::vector<btBroadphaseProxy*> want = expected[proxy];
        std::sort(partners.begin(), partners.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(partners, want);
    }
}

}  // namespace paircachetest
