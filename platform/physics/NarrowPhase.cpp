// The world's narrow phase shared with helper threads (see ContactDispatcher).
#include <algorithm>
#include <condition_variable>
#include <thread>

#include "platform/os/TraceLine.h"
#include "platform/physics/BulletBridge.h"

namespace pal::physics {

namespace {

// Fewer pairs than this are not worth waking a helper for.
constexpr int kFewestSharedPairs = 128;
// Pairs a thread takes at a time: enough to pay for the shared counter,
// few enough that the threads finish together.
constexpr int kChunkPairs = 32;
// How far ahead within a chunk a thread fetches a pair's objects.
constexpr int kFetchAheadShared = 4;

// Where in the one-thread order the manifolds this thread makes belong.
struct ManifoldPlace {
    int pair = 0;
    int stage = 0;
    int order = 0;
};
thread_local ManifoldPlace t_manifoldPlace;

void FetchSharedPair(const btBroadphasePair& pair) {
    for (const btBroadphaseProxy* proxy : {pair.m_pProxy0, pair.m_pProxy1}) {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        __builtin_prefetch(object);
        __builtin_prefetch(reinterpret_cast<const char*>(object) + 64);
    }
    if (pair.m_algorithm) __builtin_prefetch(pair.m_algorithm);
}

}  // namespace

struct ContactDispatcher::Helpers {
    std::vector<std::thread> threads;
    // Guards the batch's start and end and the counts below.
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    uint64_t batch = 0;     // raised for every shared narrow phase
    bool open = false;      // a helper that wakes now may still join
    int working = 0;        // helpers inside the batch
    bool stop = false;
    // The batch's work and what it works on.
    SharedWork work = nullptr;
    void* context = nullptr;
    // Guards the dispatcher's manifold list and pool while the batch runs.
    std::mutex manifolds;
};

ContactDispatcher::ContactDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {}

ContactDispatcher::~ContactDispatcher() { SetHelpers(0); }

int32_t ContactDispatcher::GetHelperCount() const {
    return m_helpers ? static_cast<int32_t>(m_helpers->threads.size()) : 0;
}

void ContactDispatcher::SetHelpers(int32_t count) {
    count = std::clamp(count, 0, 64);
    if (count == GetHelperCount()) return;
    if (m_helpers) {
        {
            std::lock_guard guard(m_helpers->mutex);
            m_helpers->stop = true;
        }
        m_helpers->wake.notify_all();
        for (std::thread& thread : m_helpers->threads) thread.join();
        m_helpers.reset();
    }
    if (count == 0) return;
    m_helpers = std::make_unique<Helpers>();
    for (int32_t i = 0; i < count; ++i) {
        try {
            m_helpers->threads.emplace_back(&ContactDispatcher::HelperLoop, this, i + 1);
        } catch (const std::system_error&) {
            pal::Trace("physics: narrow-phase helper %d of %d did not start\n", i + 1, count);
            break;
        }
    }
    if (m_helpers->threads.empty()) m_helpers.reset();
}

btPersistentManifold* ContactDispatcher::getNewManifold(const btCollisionObject* body0, const btCollisionObject* body1) {
    if (!m_sharing) return btCollisionDispatcher::getNewManifold(body0, body1);
    std::lock_guard guard(m_helpers->manifolds);
    btPersistentManifold* manifold = btCollisionDispatcher::getNewManifold(body0, body1);
    m_made.push_back({t_manifoldPlace.pair, t_manifoldPlace.stage, t_manifoldPlace.order++, manifold});
    return manifold;
}

void ContactDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                                  btDispatcher* dispatcher) {
    // The narrow phase adds and removes no pair: the array stands still
    // while it is walked.
    m_pairCount = pairs->getNumOverlappingPairs();
    m_firstPair = m_pairCount ? pairs->getOverlappingPairArrayPtr() : nullptr;
    // A sorted copy of the array, another dispatcher or swept dispatch is
    // the library's business.
    const bool shareable = m_helpers && dispatcher == this && m_pairCount >= kFewestSharedPairs &&
                           !info.m_deterministicOverlappingPairs &&
                           info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE &&
                           getNearCallback() == &ContactDispatcher::NearCallback;
    if (shareable && ClassifyPairs(info)) {
        DispatchShared(info);
        ++m_sharedDispatches;
    } else {
        btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
    }
    m_firstPair = nullptr;
    m_pairCount = 0;
}

bool ContactDispatcher::ClassifyPairs(const btDispatcherInfo&) {
    m_work.assign(static_cast<size_t>(m_pairCount), PairWork::None);
    m_needAlgorithm.clear();
    for (int i = 0; i < m_pairCount; ++i) {
        if (i + kFetchAheadShared < m_pairCount) FetchSharedPair(m_firstPair[i + kFetchAheadShared]);
        const btBroadphasePair& pair = m_firstPair[i];
        const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (!needsCollision(a, b)) continue;
        const btCollisionShape* sa = a->getCollisionShape();
        const btCollisionShape* sb = b->getCollisionShape();
        if (sa->isConvex() && sb->isConvex()) {
            m_work[static_cast<size_t>(i)] = PairWork::Anywhere;
        } else if ((sa->isConvex() && sb->isConcave()) || (sa->isConcave() && sb->isConvex())) {
            m_work[static_cast<size_t>(i)] = PairWork::SteppingThread;
        } else {
            return false;
        }
        if (!pair.m_algorithm) m_needAlgorithm.push_back(i);
    }
    return true;
}

void ContactDispatcher::DispatchShared(const btDispatcherInfo& info) {
    const int before = getNumManifolds();
    m_made.clear();
    m_releasedWhileSharing = 0;
    m_sharing = true;
    // The algorithms first, in the pairs' order (what they make comes
    // before what their pair's processing makes).
    for (int i : m_needAlgorithm) {
        btBroadphasePair& pair = m_firstPair[i];
        auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        btCollisionObjectWrapper wrapA(nullptr, a->getCollisionShape(), a, a->getWorldTransform(), -1, -1);
        btCollisionObjectWrapper wrapB(nullptr, b->getCollisionShape(), b, b->getWorldTransform(), -1, -1);
        t_manifoldPlace = {i, 0, 0};
        pair.m_algorithm = findAlgorithm(&wrapA, &wrapB, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    }
    m_sharedInfo = &info;
    RunChunked(
        m_pairCount, kChunkPairs,
        [](void* context, int, int first, int end) {
            auto& self = *static_cast<ContactDispatcher*>(context);
            for (int i = first; i < end; ++i) {
                if (i + kFetchAheadShared < end) FetchSharedPair(self.m_firstPair[i + kFetchAheadShared]);
                if (self.m_work[static_cast<size_t>(i)] == PairWork::Anywhere) self.ProcessPair(i, *self.m_sharedInfo);
            }
        },
        this,
        // The pairs that must stay on the stepping thread.
        [](void* context, int) {
            auto& self = *static_cast<ContactDispatcher*>(context);
            for (int i = 0; i < self.m_pairCount; ++i)
                if (self.m_work[static_cast<size_t>(i)] == PairWork::SteppingThread)
                    self.ProcessPair(i, *self.m_sharedInfo);
        });
    m_sharedInfo = nullptr;
    m_sharing = false;
    // The manifolds made meanwhile hold the end of the list: they go back
    // in the one-thread walk's order.
    if (m_made.empty()) return;
    btPersistentManifold** list = getInternalManifoldPointer();
    if (m_releasedWhileSharing != 0 || getNumManifolds() != before + static_cast<int>(m_made.size())) {
        pal::Trace("physics: %d manifolds released during a shared narrow phase; their order is not kept\n",
                       m_releasedWhileSharing.load());
        return;
    }
    std::sort(m_made.begin(), m_made.end(), [](const MadeManifold& x, const MadeManifold& y) {
        if (x.pair != y.pair) return x.pair < y.pair;
        if (x.stage != y.stage) return x.stage < y.stage;
        return x.order < y.order;
    });
    for (size_t k = 0; k < m_made.size(); ++k) {
        const int place = before + static_cast<int>(k);
        list[place] = m_made[k].manifold;
        list[place]->m_index1a = place;
    }
    m_made.clear();
}

void ContactDispatcher::ProcessPair(int index, const btDispatcherInfo& info) {
    // As the library's near callback, the algorithm made already.
    btBroadphasePair& pair = m_firstPair[index];
    if (!pair.m_algorithm) return;
    auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    btCollisionObjectWrapper wrapA(nullptr, a->getCollisionShape(), a, a->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper wrapB(nullptr, b->getCollisionShape(), b, b->getWorldTransform(), -1, -1);
    btManifoldResult result(&wrapA, &wrapB);
    t_manifoldPlace = {index, 1, 0};
    pair.m_algorithm->processCollision(&wrapA, &wrapB, info, &result);
}

void ContactDispatcher::RunShared(SharedWork work, void* context) {
    if (!m_helpers) {
        work(context, 0);
        return;
    }
    Helpers& helpers = *m_helpers;
    {
        std::lock_guard guard(helpers.mutex);
        helpers.work = work;
        helpers.context = context;
        helpers.open = true;
        ++helpers.batch;
    }
    helpers.wake.notify_all();
    work(context, 0);
    std::unique_lock lock(helpers.mutex);
    helpers.open = false;
    helpers.done.wait(lock, [&helpers] { return helpers.working == 0; });
    helpers.work = nullptr;
    helpers.context = nullptr;
}

void ContactDispatcher::RunChunked(int count, int chunk, ChunkWork work, void* context, SharedWork first) {
    Chunked& c = m_chunked;
    c.work = work;
    c.first = first;
    c.context = context;
    c.count = std::max(count, 0);
    c.chunk = std::max(chunk, 1);
    c.chunks = (c.count + c.chunk - 1) / c.chunk;
    c.next.store(0, std::memory_order_relaxed);
    RunShared(
        [](void* self, int thread) {
            Chunked& run = static_cast<ContactDispatcher*>(self)->m_chunked;
            if (thread == 0 && run.first) run.first(run.context, 0);
            for (;;) {
                const int taken = run.next.fetch_add(1, std::memory_order_relaxed);
                if (taken >= run.chunks) return;
                const int from = taken * run.chunk;
                run.work(run.context, thread, from, std::min(from + run.chunk, run.count));
            }
        },
        this);
    c.work = nullptr;
    c.first = nullptr;
    c.context = nullptr;
}

void ContactDispatcher::HelperLoop(int thread) {
    Helpers& helpers = *m_helpers;
    uint64_t seen = 0;
    for (;;) {
        SharedWork work = nullptr;
        void* context = nullptr;
        {
            std::unique_lock lock(helpers.mutex);
            helpers.wake.wait(lock, [&] { return helpers.stop || helpers.batch != seen; });
            if (helpers.stop) return;
            seen = helpers.batch;
            // A batch the stepping thread has finished alone is left be.
            if (!helpers.open) continue;
            ++helpers.working;
            work = helpers.work;
            context = helpers.context;
        }
        work(context, thread);
        {
            std::lock_guard guard(helpers.mutex);
            --helpers.working;
        }
        helpers.done.notify_one();
    }
}

}  // namespace pal::physics
