#pragma once
// The big cannon panel of mothership 401 ("UfoMother401_BigCannon01",
// parts group 1). Docked and armed, it waits a random 20 to 30 s, opens its
// hatch, charges for 5 s with a glow at its muzzle and then pours a beam
// straight down for 10 s, one beam bullet every second step, before it
// closes and waits again. Only its weak point takes hits.
//
// Online, the owner decides when each phase ends and announces it; copies
// follow the announcements and fire their own bullets. Made by its
// mothership from the panel table. Main thread only; steps of 1/60 s.
#include "game/enemies/motherships/UfoMother401_Muzzle.h"

class UfoMother401_BigCannon01 : public UfoMother401_CannonPanel {
public:
    static constexpr const char16_t* kKeyBulletFactory = u"BulletFactory";
    static constexpr const char16_t* kKeyBulletCustom = u"BulletCustomParam";
    static constexpr int32_t kIntervalMin = 1200;
    static constexpr int32_t kIntervalMax = 1800;
    static constexpr int32_t kFirstCountdown = 1800;
    static constexpr float kChargeSeconds = 5.0f;
    // The beam fires on steps 0, 2 ... kFireSteps of its action.
    static constexpr int32_t kFireSteps = 600;
    static constexpr int32_t kBeamEvery = 2;
    static constexpr float kBeamSpeed = 30.0f;
    static constexpr int32_t kBeamLife = 20;
    static constexpr float kBeamDamage = 10.0f;
    static constexpr float kBeamSize = 20.0f;
    static constexpr float kChargeFade = 1.0f / 15.0f;
    static constexpr float kFireFade = 0.5f;
    enum CannonSound : int32_t { kSoundCharge = 6, kSoundFire = 7 };
    enum CannonAction : int32_t { kActionWait = kBaseActions, kActionOpen, kActionOpened, kActionCharge, kActionFire, kActionClose };
    using Method = StateMachineTable::Agent<UfoMother401_BigCannon01>::Method;

    explicit UfoMother401_BigCannon01(xgs::game::SceneObject::InitParamBase& param);
    ~UfoMother401_BigCannon01() override;

    void Update(const xgs::game::UpdateContext& context) override;
    void OnStrengthSet(float strength) override;

    void ActionWait(int32_t phase, void* a, void* b);
    void ActionOpen(int32_t phase, void* a, void* b);
    void ActionOpened(int32_t phase, void* a, void* b);
    void ActionCharge(int32_t phase, void* a, void* b);
    void ActionFire(int32_t phase, void* a, void* b);
    void ActionClose(int32_t phase, void* a, void* b);
    bool IsKindAction(Method action) const { return IsRunning(m_agent, action); }

    // One beam bullet straight down from the muzzle.
    void FireBeam();

    BulletBase::InitParam beam;
    xgs::game::SceneObject::FactoryBase* bulletFactory = nullptr;
    int32_t intervalMin = kIntervalMin;
    int32_t intervalMax = kIntervalMax;
    int32_t countdown = 0;
    // The firing action's own step count from 0 (the record's reads 1 at
    // the first step of an action entered from another's step).
    int32_t fireStep = 0;
    // Beam shots and the bullets made of them (tests read them).
    int32_t beamShots = 0;
    int32_t bulletsMade = 0;
    tpk::mt::Vector lastShotDirection{0.0f, 0.0f, 1.0f, 0.0f};

private:
    void LookUpFactory();
    void PlayClip(int32_t clip);
    bool IsClipAtEnd();

    StateMachineTable::Agent<UfoMother401_BigCannon01> m_agent;
    int32_t m_openClip = -1;
    int32_t m_closeClip = -1;
    uint8_t m_factoryTraced = 0;
};
