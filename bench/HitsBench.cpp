// One scene step of 100 soldiers each hit by a blow in it, against the same
// damage messages to 100 plain game objects, same run: what the hit
// reactions (the knock-down into the ragdoll, its throw and push, the
// guard decision) cost beside the game object's own damage handling. The
// soldiers stand on the human tests' kit-made floor with the soldier tests'
// controller and the kit's doll as ragdoll; durability is topped up so that
// nobody dies. Report BM_HitsStep/1 / BM_HitsStep/0.
#include <benchmark/benchmark.h>

#include "tests/game/soldiers/SoldierRig.h"

namespace {

constexpr int kObjects = 100;

class PlainObject : public GameObjectBase {
public:
    using InitParam = GameObjectBase::InitParam;
    explicit PlainObject(xgs::game::SceneObject::InitParamBase& param) : GameObjectBase(param) {}
};

class BenchScene : public soldierrig::SoldierScene {
public:
    void TestBody() override {}
    void Start(bool soldiers) {
        SetUp();
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<PlainObject>>(u"PlainObject"));
        datakit::TpoWriter writer = SoldierParams({}, {}, false, false);
        writer.Add(u"ragdoll",
                   datakit::TpoNode::Array({datakit::TpoNode::String(u"app:/doll.hkt"), datakit::TpoNode::Data(m_binding)}));
        writer.Add(u"human_wakeup_node", datakit::TpoNode::String(u"Pelvis"));
        Write("BENCH.TPO", writer.Write(datakit::Endian::Little));
        for (int i = 0; i < kObjects; ++i) {
            tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
            world.SetRow(3, {-14.0f + 2.8f * static_cast<float>(i % 10), 0.0f,
                             -14.0f + 2.8f * static_cast<float>(i / 10), 1.0f});
            GameObjectBase* object = nullptr;
            if (soldiers) {
                SoldierBase::InitParam param;
                object = dynamic_cast<SoldierBase*>(
                    m_system->CreateSceneObjectFromParameters(&world, u"app:/bench.tpo", param));
            } else {
                PlainObject::InitParam param;
                object = static_cast<PlainObject*>(
                    m_system->CreateSceneObject(&world, m_system->GetSceneObjectFactory(u"PlainObject"), param));
            }
            if (!object) continue;
            object->SetTeam(0, true);
            m_objects.push_back(object);
        }
        Steps(10);
    }
    void Stop() { TearDown(); }
    void HitAndStep() {
        for (GameObjectBase* object : m_objects) {
            object->durability = object->maxDurability;
            DamageInfo d;
            d.attackerTeam = 1;
            d.amount = 5.0f;
            d.radius = 4.0f;
            const tpk::mt::Vector p = object->GetPosition();
            d.position = {p.x, p.y + 1.0f, p.z - 2.0f, 1.0f};
            d.direction = {0.0f, 0.0f, 200.0f, 0.0f};
            object->OnMessage(DamageInfo::kMessage, &d);
        }
        Steps(1);
    }
    size_t Count() const { return m_objects.size(); }

private:
    std::vector<GameObjectBase*> m_objects;
};

void BM_HitsStep(benchmark::State& state) {
    BenchScene scene;
    scene.Start(state.range(0) != 0);
    if (scene.Count() != kObjects) {
        state.SkipWithError("the objects could not be made");
        scene.Stop();
        return;
    }
    for (auto _ : state) scene.HitAndStep();
    scene.Stop();
}
BENCHMARK(BM_HitsStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
