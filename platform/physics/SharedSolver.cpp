// The solving of a step's simulation islands shared between the stepping
// thread and the narrow phase's helpers (HookedWorld::solveConstraints).
//
// The library's island walk hands its solver the islands in batches: small
// islands go together, with their joints, until a batch holds more than the
// solver info's minimum batch size of manifolds and joints. A batch's
// results depend on its grouping (the iterations end early on the residual
// of the whole batch, and a joint may ask more iterations of all its batch's
// rows), so the batches here are the walk's own: the library's walk runs as
// always, with a recorder standing in for the solver, and the batches it
// recorded are then solved whole, each by one solver instance (the world's
// on the stepping thread, one of its own on each helper).
//
// Islands never share a body that moves, so batches solve apart, except
// where a batch reaches a body that another batch or the step's other
// batches may also write: a kinematic body (the solver keeps its place in
// the solver's pool in the body itself) or a body of another island (a
// joint that is off, which unites nothing). Such batches are solved on the
// stepping thread, in the walk's order. What every batch reads in common
// (fixed bodies, the solver info, the manifold and joint arrays) stays
// unchanged while they run. The library counts its split-impulse
// recoveries in one global that every solver instance bumps; nothing reads
// it.
#include <algorithm>

#include "platform/physics/BulletBridge.h"

namespace pal::physics {

namespace {

// Fewer contact manifolds and joints than this in a step are not worth
// recording and waking a helper for: at the library's default batch size
// they make two batches at most.
constexpr int kFewestSharedSolverItems = 256;
// Fewer batches that any thread may take than this are solved in order on
// the stepping thread.
constexpr size_t kFewestSharedBatches = 2;

}  // namespace

struct HookedWorld::SharedSolving {
    // One solve of the library's walk: spans of the arrays below.
    struct Batch {
        int firstBody = 0;
        int bodyCount = 0;
        int firstManifold = 0;
        int manifoldCount = 0;
        int firstConstraint = 0;
        int constraintCount = 0;
        // The batch reaches a body that some other batch may write too.
        bool steppingThread = false;
    };

    // Takes the batches the library's walk hands its solver, in order,
    // instead of solving them.
    class Recorder final : public btConstraintSolver {
    public:
        explicit Recorder(SharedSolving& into) : m_into(into) {}
        btScalar solveGroup(btCollisionObject** bodies, int bodyCount, btPersistentManifold** manifolds,
                            int manifoldCount, btTypedConstraint** constraints, int constraintCount,
                            const btContactSolverInfo& info, btIDebugDraw* drawer, btDispatcher* dispatcher) override {
            m_into.Record(bodies, bodyCount, manifolds, manifoldCount, constraints, constraintCount, info, drawer,
                          dispatcher);
            return 0;
        }
        void reset() override {}
        btConstraintSolverType getSolverType() const override { return BT_SEQUENTIAL_IMPULSE_SOLVER; }

    private:
        SharedSolving& m_into;
    };

    void Clear() {
        bodies.clear();
        manifolds.clear();
        constraints.clear();
        batches.clear();
        info = nullptr;
        drawer = nullptr;
        dispatcher = nullptr;
    }

    void Record(btCollisionObject** b, int bodyCount, btPersistentManifold** m, int manifoldCount,
                btTypedConstraint** c, int constraintCount, const btContactSolverInfo& solverInfo,
                btIDebugDraw* solverDrawer, btDispatcher* solverDispatcher) {
        Batch batch;
        batch.firstBody = static_cast<int>(bodies.size());
        batch.bodyCount = b ? std::max(bodyCount, 0) : 0;
        batch.firstManifold = static_cast<int>(manifolds.size());
        batch.manifoldCount = m ? std::max(manifoldCount, 0) : 0;
        batch.firstConstraint = static_cast<int>(constraints.size());
        batch.constraintCount = c ? std::max(constraintCount, 0) : 0;
        bodies.insert(bodies.end(), b, b + batch.bodyCount);
        manifolds.insert(manifolds.end(), m, m + batch.manifoldCount);
        constraints.insert(constraints.end(), c, c + batch.constraintCount);
        // A batch of nothing (the walk's last flush finds none left) stays
        // on the stepping thread.
        batch.steppingThread = batch.bodyCount == 0 && batch.manifoldCount == 0 && batch.constraintCount == 0;
        batches.push_back(batch);
        // The same for every batch of a walk.
        info = &solverInfo;
        drawer = solverDrawer;
        dispatcher = solverDispatcher;
    }

    // Marks the batches that reach a body some other batch may write:
    // `elements` is the island manager's count of objects that can move
    // (the bound of an island's number).
    void MarkSteppingThreadBatches(int elements) {
        islandBatch.assign(static_cast<size_t>(std::max(elements, 0)), -1);
        auto batchOf = [this](const btCollisionObject* object) {
            const int island = object->getIslandTag();
            return island >= 0 && static_cast<size_t>(island) < islandBatch.size()
                       ? islandBatch[static_cast<size_t>(island)]
                       : -1;
        };
        for (size_t k = 0; k < batches.size(); ++k) {
            const Batch& batch = batches[k];
            for (int i = 0; i < batch.bodyCount; ++i) {
                const int island = bodies[static_cast<size_t>(batch.firstBody + i)]->getIslandTag();
                if (island >= 0 && static_cast<size_t>(island) < islandBatch.size())
                    islandBatch[static_cast<size_t>(island)] = static_cast<int>(k);
                else
                    batches[k].steppingThread = true;
            }
        }
        for (size_t k = 0; k < batches.size(); ++k) {
            Batch& batch = batches[k];
            auto reach = [&](const btCollisionObject* object) {
                const int owner = batchOf(object);
                if (owner == static_cast<int>(k)) return;
                if (owner >= 0) {
                    batch.steppingThread = true;
                    batches[static_cast<size_t>(owner)].steppingThread = true;
                    return;
                }
                // The solver gives a body of no batch a place in its pool
                // (and writes it) when it moves or is kinematic; a fixed
                // one it only reads.
                const btRigidBody* body = btRigidBody::upcast(object);
                if (body && (body->getInvMass() != btScalar(0) || body->isKinematicObject())) batch.steppingThread = true;
            };
            for (int i = 0; i < batch.manifoldCount; ++i) {
                const btPersistentManifold* manifold = manifolds[static_cast<size_t>(batch.firstManifold + i)];
                reach(manifold->getBody0());
                reach(manifold->getBody1());
            }
            for (int i = 0; i < batch.constraintCount; ++i) {
                const btTypedConstraint* constraint = constraints[static_cast<size_t>(batch.firstConstraint + i)];
                reach(&constraint->getRigidBodyA());
                reach(&constraint->getRigidBodyB());
            }
        }
    }

    void Solve(btConstraintSolver& solver, const Batch& batch) {
        solver.solveGroup(batch.bodyCount ? &bodies[static_cast<size_t>(batch.firstBody)] : nullptr, batch.bodyCount,
                          batch.manifoldCount ? &manifolds[static_cast<size_t>(batch.firstManifold)] : nullptr,
                          batch.manifoldCount,
                          batch.constraintCount ? &constraints[static_cast<size_t>(batch.firstConstraint)] : nullptr,
                          batch.constraintCount, *info, drawer, dispatcher);
    }

    Recorder recorder{*this};
    std::vector<btCollisionObject*> bodies;
    std::vector<btPersistentManifold*> manifolds;
    std::vector<btTypedConstraint*> constraints;
    std::vector<Batch> batches;
    const btContactSolverInfo* info = nullptr;
    btIDebugDraw* drawer = nullptr;
    btDispatcher* dispatcher = nullptr;
    // By island number, the batch that holds the island (-1: none).
    std::vector<int> islandBatch;
    // The batches any thread may take, the largest first (so that the
    // threads finish together).
    std::vector<int> anywhere;
    // One per helper, by the helper's number less one.
    std::vector<std::unique_ptr<PrefetchingSolver>> helperSolvers;
};

void HookedWorld::SharedSolvingDelete::operator()(SharedSolving* shared) const { delete shared; }

bool HookedWorld::MayShareSolving(const btContactSolverInfo& info) const {
    const WorldNative* native = m_owner->Native();
    // Randomised row order draws from the solver's one seed, batch after
    // batch; another solver than the world's own keeps who knows what
    // between batches; islands that are not split are one batch: the
    // one-thread walk for all of them.
    return native && native->dispatcher.GetHelperCount() > 0 &&
           m_constraintSolver == static_cast<const btConstraintSolver*>(&native->solver) &&
           m_islandManager->getSplitIslands() && (info.m_solverMode & SOLVER_RANDMIZE_ORDER) == 0 &&
           m_dispatcher1->getNumManifolds() + m_constraints.size() >= kFewestSharedSolverItems;
}

void HookedWorld::solveConstraints(btContactSolverInfo& info) {
    if (!MayShareSolving(info)) {
        btDiscreteDynamicsWorld::solveConstraints(info);
        return;
    }
    if (!m_sharedSolving) m_sharedSolving.reset(new SharedSolving());
    SharedSolving& shared = *m_sharedSolving;
    shared.Clear();
    btConstraintSolver* solver = m_constraintSolver;
    // The library's walk forms the batches and hands them to the recorder.
    btDiscreteDynamicsWorld::setConstraintSolver(&shared.recorder);
    btDiscreteDynamicsWorld::solveConstraints(info);
    btDiscreteDynamicsWorld::setConstraintSolver(solver);
    solver->prepareSolve(getNumCollisionObjects(), m_dispatcher1->getNumManifolds());
    if (SolveBatchesShared(shared)) {
        ++m_sharedSolves;
    } else {
        for (const SharedSolving::Batch& batch : shared.batches) shared.Solve(*solver, batch);
    }
    solver->allSolved(info, m_debugDrawer);
}

bool HookedWorld::SolveBatchesShared(SharedSolving& shared) {
    WorldNative& native = *m_owner->Native();
    if (!shared.info) return false;
    shared.MarkSteppingThreadBatches(m_islandManager->getUnionFind().getNumElements());
    shared.anywhere.clear();
    uint64_t steppingThread = 0;
    for (size_t k = 0; k < shared.batches.size(); ++k) {
        const SharedSolving::Batch& batch = shared.batches[k];
        if (!batch.steppingThread) shared.anywhere.push_back(static_cast<int>(k));
        else if (batch.bodyCount != 0) ++steppingThread;
    }
    if (shared.anywhere.size() < kFewestSharedBatches) return false;
    m_steppingThreadBatches += steppingThread;
    auto size = [&shared](int k) {
        const SharedSolving::Batch& batch = shared.batches[static_cast<size_t>(k)];
        return batch.manifoldCount + batch.constraintCount;
    };
    std::stable_sort(shared.anywhere.begin(), shared.anywhere.end(),
                     [&size](int a, int b) { return size(a) > size(b); });
    const size_t helpers = static_cast<size_t>(native.dispatcher.GetHelperCount());
    while (shared.helperSolvers.size() < helpers) shared.helperSolvers.push_back(std::make_unique<PrefetchingSolver>());
    for (const auto& solver : shared.helperSolvers) solver->scaledContacts = native.solver.scaledContacts;
    // One batch at a time: a batch is some hundred bodies already.
    native.dispatcher.RunChunked(
        static_cast<int>(shared.anywhere.size()), 1,
        [](void* context, int thread, int first, int end) {
            auto& self = *static_cast<HookedWorld*>(context);
            SharedSolving& batches = *self.m_sharedSolving;
            if (PrefetchingSolver* solver = self.SolverOf(thread))
                for (int k = first; k < end; ++k)
                    batches.Solve(*solver, batches.batches[static_cast<size_t>(batches.anywhere[static_cast<size_t>(k)])]);
        },
        this,
        [](void* context, int) {
            auto& self = *static_cast<HookedWorld*>(context);
            SharedSolving& batches = *self.m_sharedSolving;
            PrefetchingSolver& solver = self.m_owner->Native()->solver;
            for (const SharedSolving::Batch& batch : batches.batches)
                if (batch.steppingThread) batches.Solve(solver, batch);
        });
    return true;
}

PrefetchingSolver* HookedWorld::SolverOf(int thread) {
    if (thread == 0) return &m_owner->Native()->solver;
    SharedSolving& shared = *m_sharedSolving;
    if (thread > 0 && static_cast<size_t>(thread) <= shared.helperSolvers.size())
        return shared.helperSolvers[static_cast<size_t>(thread - 1)].get();
    return nullptr;
}

}  // namespace pal::physics
