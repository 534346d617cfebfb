#pragma once
// The flyers' tests: a saucer kind from the sample data in the insects'
// headless scene with the game's factory table and the bullet system, made
// by its parameter file and given a dummy target; and a loopback pair of an
// authority and its remote copy, both under their AI, for the online tests.
#include <gtest/gtest.h>

#include "base/data/SerialStream.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/NetLoopback.h"
#include "tests/game/enemies/flyers/FlyerHits.h"
#include "tests/game/enemies/insects/GiantAntFixture.h"
#include "tools/datakit/mdb/MdbWriter.h"

namespace flyertest {

// A pad with the left stick right and forward (held to length 1 by the
// flyer), the right stick half right (turn) and "A" pressed this frame.
inline xgs::ControllerManager::PlayerInput FlyingPad() {
    xgs::ControllerManager::PlayerInput pad;
    pad.axes[0].value = 1.0f;
    pad.axes[1].value = 1.0f;
    pad.axes[2].value = 0.5f;
    pad.axes[6].pressed = 1;
    return pad;
}

template <typename T>
class FlyerTest : public anttest::GiantAntTest {
protected:
    // The kind's sample files, its model archive and its parameter file.
    virtual void WriteSampleFiles() = 0;
    virtual const char16_t* ModelFile() const = 0;
    virtual const char16_t* ParameterFile() const = 0;

    void SetUp() override {
        GiantAntTest::SetUp();
        if (HasFatalFailure()) return;
        WriteSampleFiles();
        Write("SHADER/DX11/LIT_GLOW.TPO", datakit::WriteGlowModelEffect());
        m_manager->RequestLoad(ModelFile(), 4, 0);
        m_manager->Flush();
        RegisterSceneObjectFactories(*m_system);
        BulletMtSystem::CreateInstance(0);
    }
    void TearDown() override {
        SetGameNetworkLink(nullptr);
        GiantAntTest::TearDown();
        if (BulletMtSystem::GetInstance()) BulletMtSystem::DestroyInstance();
    }
    T* Make(float x = 0.0f, float y = 20.0f, float z = 0.0f, const char16_t* file = nullptr) {
        tpk::mt::Matrix world = animtest::Translation(x, y, z);
        typename T::InitParam param;
        auto* made = dynamic_cast<T*>(m_system->CreateSceneObjectFromParameters(&world, file ? file : ParameterFile(), param));
        if (made) made->SetTeam(1, true);
        return made;
    }
    anttest::AntDummy* Target(T& flyer, float x, float y, float z) {
        anttest::AntDummy* prey = MakeDummy(x, y, z);
        if (!prey) return nullptr;
        prey->SetTeam(0, true);
        flyer.SetTarget(prey);
        return prey;
    }
};

// Base is the kind's FlyerTest; the pair targets a dummy 100 ahead on the ground.
template <typename T, typename Base>
class FlyerNetTest : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        if (this->HasFatalFailure()) return;
        this->m_data.online = true;
        SetGameNetworkLink(&link);
        source = this->Make(0.0f, 20.0f, 0.0f);
        copy = this->Make(0.0f, 20.0f, 0.0f);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(copy, nullptr);
        link.Pair(source, copy, 7);
        link.session = true;
        for (T* flyer : {source, copy}) {
            this->Target(*flyer, 0.0f, 0.0f, 100.0f);
            flyer->SetAiLevel(10.0f);
        }
        this->Frames(1);
        link.sent.clear();
    }
    void TearDown() override {
        this->m_data.online = false;
        Base::TearDown();
    }
    // An event as a peer's stream reads it.
    static void Receive(T& flyer, const tpk::SerialStream& written) {
        tpk::SerialStream stream(written.Data(), written.Size());
        flyer.ReceiveEvent(stream);
    }
    netloop::LoopbackLink link;
    T* source = nullptr;
    T* copy = nullptr;
};

}  // namespace flyertest
