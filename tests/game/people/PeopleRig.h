#pragma once
// The scene of the civilian tests: the human tests' scene with a controller
// file whose "main" layer holds the human clips under the prefix "base",
// two run animations ("run_a", "run_b"), a short reaction clip
// ("react_short", 6 steps) and the four run-track variables; civilians are
// made from parameter files as "People" (a recording subclass that keeps
// the talk tables it was asked to say). A camera can be put in view 0; the
// online link is a recording stand-in whose spawn events a test can deliver
// to another generator (a loopback of the host and a guest in one scene).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/data/SerialStream.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/SceneCamera.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/people/People.h"
#include "game/people/PeopleGenerator.h"
#include "tests/game/objects/RouteData.h"
#include "tests/game/soldiers/HumanRig.h"

namespace peoplerig {

using datakit::TpoNode;
using tpk::mt::Vector;

class TestPeople : public People {
public:
    struct InitParam : People::InitParam {};
    explicit TestPeople(InitParam& param) : People(param) {}
    std::vector<std::u16string> said;

protected:
    void Say(const char16_t* table) override {
        said.emplace_back(table);
        People::Say(table);
    }
};

// The game data's online flag.
class OnlineData : public GameDataLink {
public:
    bool IsOnlineMode() const override { return online; }
    bool online = false;
};

class ViewCamera : public xgs::game::SceneCamera {
public:
    explicit ViewCamera(InitParamBase& param) : SceneCamera(param) {}
};

// Online stand-in: a session flag, a host flag, generator keys, and the
// generator events and registrations it was handed.
class PeopleNetwork : public GameNetworkLink {
public:
    struct Registration {
        GameObjectBase* object;
        int32_t ownerKey;
        int32_t number;
        bool remote;
        int32_t syncPeriod;
    };
    bool HasGameSession() const override { return session; }
    bool IsHost() const override { return host; }
    int32_t GetSceneObjectKey(const xgs::game::SceneObject* object) const override {
        return object == keyed ? 77 : -1;
    }
    void SendSceneObjectEvent(xgs::game::SceneObject& object, const tpk::SerialStream& payload) override {
        (void)object;
        events.emplace_back(payload.Data(), payload.Data() + payload.Size());
    }
    void RegisterGeneratedObject(GameObjectBase& object, int32_t ownerKey, int32_t number, bool remote,
                                 int32_t syncPeriod) override {
        registrations.push_back({&object, ownerKey, number, remote, syncPeriod});
    }
    void SendObjectEvent(GameObjectBase& object, const tpk::SerialStream& payload, bool queued) override {
        (void)object;
        (void)queued;
        objectEvents.emplace_back(payload.Data(), payload.Data() + payload.Size());
    }
    bool session = false;
    bool host = true;
    const xgs::game::SceneObject* keyed = nullptr;
    std::vector<std::vector<uint8_t>> events;
    std::vector<std::vector<uint8_t>> objectEvents;
    std::vector<Registration> registrations;
};

inline constexpr const char16_t* kReactShort = u"react_short";

// The controller: the human clips as "base_*", two run animations, a short
// reaction and the run tracks.
inline datakit::CasSpec PeopleController() {
    datakit::CasSpec spec = humanrig::HumanController();
    datakit::CasLayerSpec& main = spec.layers[0];
    for (datakit::CasAnimationSpec& a : main.animations) {
        const std::u16string human = u"human_";
        if (a.name.rfind(human, 0) == 0) a.name = u"base_" + a.name.substr(human.size());
    }
    main.animations.push_back(animtest::SequenceAnimation(u"run_a", 0));
    main.animations.push_back(animtest::SequenceAnimation(u"run_b", 0));
    main.animations.push_back(animtest::SequenceAnimation(kReactShort, 1));
    for (const char16_t* track : People::kRunTrackNames) spec.variables.push_back({track, 1, 0.0f, 0});
    return spec;
}

// A reaction list of one entry: the clip, moving, facing the target.
inline TpoNode Reactions(const char16_t* clip, bool moving, bool faces) {
    return TpoNode::Array({TpoNode::Array({TpoNode::String(clip), TpoNode::Int(moving ? 1 : 0), TpoNode::Int(faces ? 1 : 0)})});
}

inline TpoNode Colours(std::vector<std::vector<float>> options) {
    std::vector<TpoNode> out;
    for (const auto& option : options) {
        std::vector<TpoNode> values;
        for (float v : option) values.push_back(TpoNode::Float(v));
        out.push_back(TpoNode::Array(values));
    }
    return TpoNode::Array(out);
}

class PeopleScene : public humanrig::HumanScene {
protected:
    void SetUp() override {
        HumanScene::SetUp();
        if (HasFatalFailure()) return;
        Write("PEOPLE.CAS", datakit::WriteCas(PeopleController()));
        m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<TestPeople>>(u"People"));
        SetGameNetworkLink(&m_net);
        SetGameDataLink(&m_data);
        m_savedSeed = xgs::GlobalRandomSeed();
    }
    void TearDown() override {
        SetGameNetworkLink(nullptr);
        SetGameDataLink(nullptr);
        xgs::GlobalRandomSeed() = m_savedSeed;
        HumanScene::TearDown();
    }

    // A civilian's parameters: the people controller, reactions that play
    // the short clip (the run reaction moves), two run animations and one
    // colour entry.
    static datakit::TpoWriter PeopleParams(const char16_t* standClip = kReactShort, const TpoNode* colours = nullptr) {
        datakit::TpoWriter writer = HumanParams(u"app:/people.cas", {}, u"People");
        writer.Add(People::kKeyRunAnimations, TpoNode::Array({TpoNode::String(u"run_a"), TpoNode::String(u"run_b")}));
        writer.Add(People::kKeyReactionStand, Reactions(standClip, false, false));
        writer.Add(People::kKeyReactionRun, Reactions(kReactShort, true, false));
        writer.Add(People::kKeyReactionPanic, Reactions(kReactShort, false, true));
        writer.Add(People::kKeyColorTable,
                   colours ? *colours : TpoNode::Array({TpoNode::Array({TpoNode::Int(0), TpoNode::String(u"color"),
                                                   Colours({{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}})})}));
        return writer;
    }
    TestPeople* MakePeople(const std::string& name, const datakit::TpoWriter& writer, const Vector& at = {0, 0, 0, 1}) {
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        Write(upper, writer.Write(datakit::Endian::Little));
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, at);
        TestPeople::InitParam param;
        const std::u16string path = u"app:/" + std::u16string(name.begin(), name.end());
        return dynamic_cast<TestPeople*>(m_system->CreateSceneObjectFromParameters(&world, path.c_str(), param));
    }
    // A civilian with the AI on (level 1), standing on the floor.
    TestPeople* MakeCivilian(const Vector& at = {0, 0, 0, 1}) {
        TestPeople* civilian = MakePeople("people.tpo", PeopleParams(), at);
        if (civilian) civilian->SetAiLevel(1.0f);
        return civilian;
    }
    void PutCamera(const Vector& at) {
        if (!m_camera) {
            xgs::game::SceneCamera::InitParamBase param;
            param.viewIndex = 0;
            param.world = tpk::mt::kIdentityMatrix;
            param.cell = m_system->GetCell();
            new ViewCamera(param);
            m_system->RegisterView(param.self);
            m_camera = param.self;
        }
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, at);
        m_camera->SetWorld(world);
    }

    // An online game with a session, this peer hosting it or a guest.
    void GoOnline(bool host) {
        m_data.online = true;
        m_net.session = true;
        m_net.host = host;
    }

    PeopleNetwork m_net;
    OnlineData m_data;
    tpk::ut::SmartPtr<xgs::game::SceneCamera> m_camera;
    uint64_t m_savedSeed = 0;
};

}  // namespace peoplerig
