// Game objects made from parameter files through the scene's factory, living
// in a stepped scene: they find each other, fight, die and score.
#include "GameObjectRig.h"

namespace game_object_scene_test {

using datakit::TpoNode;
using gameobjtest::GameObjectTest;
using xgs::game::SceneObject;

// Each step, hits its target (found by the base's near search) with the
// damage its parameter file names.
class Shooter : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {};
    explicit Shooter(InitParam& param) : GameObjectBase(param) {
        // Read once at construction; a file without the value gives 0, and Update then never
        // fires.
        m_damage = GetParameterDocument().GetFloat(u"test_damage", 0.0f);
        EnableUpdates(UpdateFlags::Update);
    }
    void Update(const xgs::game::UpdateContext& context) override {
        // The base runs first and the target is read only after it: the test expects the search
        // and the first shot within one step.
        GameObjectBase::Update(context);
        GameObjectBase* target = GetLiveTarget();
        if (!target || target->IsDead() || m_damage <= 0.0f) return;
        DamageInfo damage;
        damage.amount = m_damage;
        damage.attacker = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
        damage.attackerTeam = team;
        target->DeliverMessage(GameObjectMessage::Damage, &damage);
        // Bit 0 of the result reports a kill. Against 60 durability at 30 a hit, the first hit
        // leaves 30 and counts nothing, the second leaves 0 and counts one.
        if (damage.Result() & 1u) ++kills;
    }
    // Takes the object out of the scene on death, which lets the test's weak handles expire.
    void OnDead() override { Remove(); }
    int kills = 0;

private:
    float m_damage = 0.0f;
};

class GameObjectSceneTest : public GameObjectTest {
protected:
    // A failed ASSERT ends only this helper; the test itself runs on to its null checks after
    // Spawn.
    void WriteObject(const std::string& name, float durability, float damage, float credit) {
        datakit::TpoWriter writer;
        writer.Add(u"xgs_scene_object_class", TpoNode::String(u"Shooter"));
        writer.Add(u"game_object_durability", TpoNode::Float(durability));
        writer.Add(u"test_damage", TpoNode::Float(damage));
        writer.Add(u"game_object_drop_item",
                   TpoNode::Array({TpoNode::Int(0), TpoNode::Float(3.0f), TpoNode::Float(credit)}));
        ASSERT_TRUE(WriteFile(name, writer.Write(datakit::Endian::Big)));
    }
    Shooter* Spawn(const char16_t* path, float x, TeamID team) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, {x, 0.0f, 0.0f, 1.0f});
        Shooter::InitParam param;
        // Null when creation fails or gives another class. The team is set only afterwards, so the
        // constructor cannot rely on it.
        auto* object = dynamic_cast<Shooter*>(m_system->CreateSceneObjectFromParameters(&world, path, param));
        if (object) object->SetTeam(team, true);
        return object;
    }
};

TEST_F(GameObjectSceneTest, ObjectsFromParameterFilesFightDieAndScore) {
    // Must come before Spawn, under the name the files give as their class.
    m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<Shooter>>(u"Shooter"));
    WriteObject("soldier.tpo", 300.0f, 30.0f, 0.0f);
    // With zero damage the ants never shoot back, hence the soldier's unchanged 300 at the end.
    WriteObject("ant.tpo", 60.0f, 0.0f, 1.5f);
    Shooter* soldier = Spawn(u"app:/soldier.tpo", 0.0f, 0);
    Shooter* nearAnt = Spawn(u"app:/ant.tpo", 10.0f, 1);
    Shooter* farAnt = Spawn(u"app:/ant.tpo", 40.0f, 1);
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(nearAnt, nullptr);
    ASSERT_NE(farAnt, nullptr);
    EXPECT_EQ(soldier->durability, 300.0f);
    EXPECT_EQ(nearAnt->durability, 60.0f);
    soldier->SetNearSearchCounter(60);
    // Weak handles can be asked after the objects are gone; the raw ant pointers must not be
    // followed by then.
    const tpk::ut::WeakPtr<SceneObject> nearHandle(nearAnt->LockSelf());
    const tpk::ut::WeakPtr<SceneObject> farHandle(farAnt->LockSelf());

    Steps(1);  // the objects go live; the soldier searches and shoots
    EXPECT_EQ(soldier->GetLiveTarget(), nearAnt);
    EXPECT_FLOAT_EQ(nearAnt->durability, 30.0f);
    Steps(1);
    EXPECT_EQ(soldier->kills, 1);
    EXPECT_EQ(TeamManager::GetInstance()->CountAlive(1, false), 1);
    EXPECT_FLOAT_EQ(TeamManager::GetInstance()->GetScore(0), 60.0f);
    ASSERT_EQ(m_drops.drops.size(), 1u);
    EXPECT_EQ(m_drops.drops[0].position.x, 10.0f);
    EXPECT_EQ(m_drops.drops[0].credit, 1.5f);
    Steps(1);  // the dead ant is gone from the scene
    EXPECT_TRUE(nearHandle.Expired());

    // The first target is gone, so a new search is needed: three steps must cover finding the ant
    // at 40 and hitting it twice.
    soldier->SetNearSearchCounter(60);
    Steps(3);
    EXPECT_EQ(soldier->kills, 2);
    EXPECT_TRUE(farHandle.Expired());
    EXPECT_FLOAT_EQ(TeamManager::GetInstance()->GetScore(0), 120.0f);
    // No object here joins team 2, yet it reads the same score as team 0.
    EXPECT_FLOAT_EQ(TeamManager::GetInstance()->GetScore(2), 120.0f);
    EXPECT_EQ(TeamManager::GetInstance()->GetObjectCount(1), 0u);
    EXPECT_EQ(soldier->durability, 300.0f);
}

}  // namespace game_object_scene_test
