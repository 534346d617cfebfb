#pragma once
// What the bullet-base and solid-bullet tests share on top of the bullet
// scene: the game's factory table and a sticking kind registered by name,
// creation of a bullet by class name from a BulletBase::InitParam, and
// custom parameter nodes written by the data kit.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/data/Tpo.h"
#include "game/bullets/BulletBase.h"
#include "game/bullets/SolidBullet01.h"
#include "framework/scene/SceneCamera.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/objects/cameras/CameraMessage.h"
#include "tests/game/bullets/BulletRig.h"
#include "tests/game/objects/cameras/ShakeCamera.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace bullettest {

// A kind that sticks (contact mode 3) and resends its stick state every
// step, for the sticky events.
class StickyBullet : public BulletBase {
public:
    explicit StickyBullet(InitParam& param) : BulletBase(param) {
        m_control.m_contact_mode = BulletControl::kContactStick;
        EnableUpdates(UpdateFlags::Update);
    }
    void Update(const UpdateContext&) override {
        m_control.Update();
        m_control.ResendSticky(false);
        if (m_control.m_finished) Remove();
    }
};

// A parameter node written by the data kit and attached for reading.
class ParamNode {
public:
    explicit ParamNode(datakit::TpoNode node) {
        datakit::TpoWriter writer;
        writer.Add(u"node", std::move(node));
        const std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Little);
        m_words.resize((bytes.size() + 3) / 4);
        std::memcpy(m_words.data(), bytes.data(), bytes.size());
        EXPECT_TRUE(m_document.Attach(m_words.data(), bytes.size()));
    }
    const tpk::TpoValue* Get() const { return m_document.FindValue(u"node"); }

private:
    std::vector<uint32_t> m_words;
    tpk::TpoDocument m_document;
};

using camtest::ShakeCamera;

class SolidScene : public BulletScene {
protected:
    void SetUp() override {
        BulletScene::SetUp();
        RegisterKinds();
    }
    void RegisterKinds() {
        // The game's own table of creatable names.
        RegisterSceneObjectFactories(*m_scene);
        m_scene->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<StickyBullet>>(u"StickyBullet"));
    }
    // A shooter's record: speed per step, team 0, damage 10, size 0.2.
    static BulletBase::InitParam Record(SceneObject* shooter, float speed = 20.0f) {
        BulletBase::InitParam param;
        if (shooter) param.m_owner = Handle(shooter);
        param.m_speed = speed;
        param.m_team = 0;
        param.m_damage = 10.0f;
        param.m_size = 0.2f;
        param.m_hit_size_adjust = 1.0f;
        param.m_color = {1.0f, 0.5f, 0.25f, 1.0f};
        return param;
    }
    // Creation by class name, as shooters do.
    template <typename T = BulletBase>
    T* Shoot(const char16_t* className, BulletBase::InitParam& param, const Vector& from, const Vector& direction) {
        SceneObject::FactoryBase* factory = m_scene->GetSceneObjectFactory(className);
        EXPECT_NE(factory, nullptr);
        if (!factory) return nullptr;
        tpk::mt::Matrix world = Launch(from, direction);
        return dynamic_cast<T*>(m_scene->CreateSceneObject(&world, factory, param));
    }
    // A 64 x 64 view 8 units behind (0, 1, 0), looking along +z, for the
    // kinds that only draw and spawn their effects when seen.
    // The camera keeps the shakes it is sent.
    ShakeCamera* AddCamera() {
        m_scene->GetView(0).requested = {0, 0, 64, 64};
        xgs::game::SceneCamera::InitParamBase view;
        view.viewIndex = 0;
        view.world = Translation(P(0, 1, -8));
        view.cell = m_scene->GetCell();
        auto* camera = new ShakeCamera(view);
        m_scene->RegisterView(view.self);
        Frames(1);
        return camera;
    }
    // The live objects of that class, those being removed left out.
    template <typename T>
    std::vector<T*> Live() {
        std::vector<T*> out;
        for (SceneObject* object : m_scene->LiveObjects())
            if (auto* t = dynamic_cast<T*>(object); t && !t->IsRemoving()) out.push_back(t);
        return out;
    }
};

}  // namespace bullettest
