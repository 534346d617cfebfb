#pragma once
// The large spider's and the web's headless scene: the insects' scene with
// the game's factory table, the sample data's large spider (read as the
// program reads it), kit web files, a pad, a gate to spin webs in and the
// bullets stepped in the physics phase as the application steps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "animation_physics/physics/CollisionFilter.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/bullets/SpiderStringBullet01.h"
#include "game/enemies/insects/Nephila.h"
#include "game/enemies/insects/SpiderNet.h"
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/enemies/insects/GiantAntFixture.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/NephilaData.h"

namespace webtest {

using datakit::TpoNode;
using tpk::mt::Vector;

class WebTest : public anttest::GiantAntTest, public xgs::game::System::Callback {
protected:
    void SetUp() override {
        GiantAntTest::SetUp();
        if (HasFatalFailure()) return;
        // The temporary folder is looked up by upper-case names.
        WriteFiles(testsupport::EntriesOnce<sampledata::NephilaEntries>());
        m_manager->RequestLoad(u"app:/object/Nephila.rab", 4, 0);
        m_manager->Flush();
        RegisterSceneObjectFactories(*m_system);
        BulletMtSystem::CreateInstance(0);
        // The game's layer pairs, as the program runs with them.
        CollisionFilter::CreateInstance();
        WriteWeb("WEB.TPO", 9, 13);
        m_system->AddCallback(this);
    }
    void TearDown() override {
        if (m_system) m_system->RemoveCallback(this);
        if (CollisionFilter::GetInstance()) CollisionFilter::DestroyInstance();
        GiantAntTest::TearDown();
        if (BulletMtSystem::GetInstance()) BulletMtSystem::DestroyInstance();
    }

    // As the application: the bullets in the physics phase.
    void OnPhysicsStepBegin(const xgs::game::UpdateContext& context) override { BulletMtSystem::StepInstance(context); }

    // A kit web's file: spokes from `least` to `limit`, rays of `search`,
    // inner radius `radius`.
    void WriteWeb(const std::string& file, int32_t least, int32_t limit, float search = 24.0f, float radius = 5.0f,
                  bool withSounds = true) {
        datakit::TpoWriter writer;
        writer.Add(u"xgs_scene_object_class", TpoNode::String(u"SpiderNet"));
        writer.Add(u"game_object_durability", TpoNode::Float(100.0f));
        writer.Add(SpiderNet::kKeySearchLength, TpoNode::Float(search));
        writer.Add(SpiderNet::kKeyRadius, TpoNode::Float(radius));
        writer.Add(SpiderNet::kKeyNodeMin, TpoNode::Int(least));
        writer.Add(SpiderNet::kKeyNodeMax, TpoNode::Int(limit));
        if (withSounds)
            writer.Add(SpiderNet::kKeySePreset,
                       TpoNode::Array({TpoNode::String(u"spider_net_hit"), TpoNode::String(u"spider_net_break")}));
        Write(file, writer.Write(datakit::Endian::Little));
    }
    SpiderNet* MakeWeb(float x, float y, float z, const std::string& file = "WEB.TPO") {
        tpk::mt::Matrix world = animtest::Translation(x, y, z);
        SpiderNet::InitParam param;
        const std::u16string path = AppPath(file);
        return dynamic_cast<SpiderNet*>(m_system->CreateSceneObjectFromParameters(&world, path.c_str(), param));
    }
    Nephila* MakeSpider(float x, float y, float z) {
        tpk::mt::Matrix world = animtest::Translation(x, y, z);
        Nephila::InitParam param;
        auto* spider = dynamic_cast<Nephila*>(
            m_system->CreateSceneObjectFromParameters(&world, u"app:/object/Nephila.tpo", param));
        if (spider) spider->SetTeam(1, true);
        return spider;
    }
    // Pad 0 drives the spider: stick (x, forward) and the attack button.
    void Pad(Nephila* spider, float x, float forward, bool attack) {
        spider->playerInput = &m_pad;
        m_pad.axes[0].value = x;
        m_pad.axes[1].value = forward;
        m_pad.buttons[0].held = attack;
    }
    static DamageInfo HitAt(float amount, const Vector& at, const Vector& direction) {
        DamageInfo hit = Hit(amount);
        hit.position = at;
        hit.direction = direction;
        RefPair part;
        part.position = at;
        part.normal = {0.0f, 0.0f, -1.0f, 0.0f};
        SetSingle(hit.parts, part);
        return hit;
    }
    static void Damage(GameObjectBase* object, DamageInfo hit) { object->DeliverMessage(DamageInfo::kMessage, &hit); }
    std::vector<SpiderStringBullet01*> LiveStrings() {
        m_system->ActivatePending();
        std::vector<SpiderStringBullet01*> strings;
        for (xgs::game::SceneObject* object : m_system->LiveObjects())
            if (auto* s = dynamic_cast<SpiderStringBullet01*>(object); s && !s->IsRemoving()) strings.push_back(s);
        return strings;
    }
    static float Distance(const Vector& a, const Vector& b) { return tpk::mt::Vec3Length(tpk::mt::Vec3Sub(a, b)); }
    // A gate to spin a web in: posts whose inner faces stand 5 to each side
    // of x = 0 and a beam whose underside lies at `top` - 1, across z.
    void Gate(float z, float top = 12.0f) {
        AddBox(top, 0.5f, top * 0.5f, 0.5f, nullptr, -5.5f, z);
        AddBox(top, 0.5f, top * 0.5f, 0.5f, nullptr, 5.5f, z);
        AddBox(top, 6.0f, 0.5f, 0.5f, nullptr, 0.0f, z);
    }

    xgs::ControllerManager::PlayerInput m_pad;
};

}  // namespace webtest
