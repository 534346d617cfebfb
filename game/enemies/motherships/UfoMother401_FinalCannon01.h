#pragma once
// The final cannon panel of mothership 401 ("UfoMother401_FinalCannon01",
// no parts group). Docked and armed, it waits a random 400 to 600 steps and
// then, one time in three, charges for 5 s and drops one slow, huge
// genocide shot straight down; otherwise it charges for 5 s and fires six
// lightning bolts at its attack target (straight down without one), 16
// steps apart, within a cone that narrows with its strength. Every hit on
// it counts, weak point or not.
//
// Online, the owner draws the attack and ends each charge; copies follow
// the announcements and fire their own bullets. Made by its mothership from
// the panel table. Main thread only; steps of 1/60 s, radians.
#include "game/enemies/motherships/UfoMother401_Muzzle.h"

class UfoMother401_FinalCannon01 : public UfoMother401_CannonPanel {
public:
    static constexpr const char16_t* kKeyGenocideFactory = u"GenocideBulletFactory";
    static constexpr const char16_t* kKeyGenocideCustom = u"GenocideBulletCustomParameter";
    static constexpr const char16_t* kKeyLightningFactory = u"LightningBulletFactory";
    static constexpr const char16_t* kKeyLightningCustom = u"LightningBulletCustomParameter";
    static constexpr int32_t kIntervalMin = 400;
    static constexpr int32_t kIntervalMax = 600;
    static constexpr int32_t kFirstCountdown = 600;
    // A draw whose upper 32 bits fall below this chooses the genocide shot (1/3).
    static constexpr uint64_t kGenocideBelow = 0x55555556ull;
    static constexpr float kChargeSeconds = 5.0f;
    static constexpr int32_t kBoltEvery = 16;
    static constexpr int32_t kLastBoltStep = 80;
    static constexpr float kSpreadAtZero = 0.1f;
    static constexpr float kSpreadPerLevel = 0.001f;
    static constexpr float kSpreadMin = 0.001f;
    static constexpr float kSoundFade = 0.5f;
    // se_table entries of its own.
    enum CannonSound : int32_t {
        kSoundLightningCharge = 0,
        kSoundLightningFire = 1,
        kSoundLightningHit = 2,
        kSoundGenocideCharge = 3,
        kSoundGenocideFire = 4,
        kSoundGenocideHit = 5,
    };
    enum CannonAction : int32_t {
        kActionWait = kBaseActions,
        kActionChargeGenocide,
        kActionFireGenocide,
        kActionChargeLightning,
        kActionFireLightning,
    };
    using Method = StateMachineTable::Agent<UfoMother401_FinalCannon01>::Method;

    explicit UfoMother401_FinalCannon01(xgs::game::SceneObject::InitParamBase& param);
    ~UfoMother401_FinalCannon01() override;

    bool IsDamageable(const DamageInfo& damage) override;
    void OnStrengthSet(float strength) override;

    void ActionWait(int32_t phase, void* a, void* b);
    void ActionChargeGenocide(int32_t phase, void* a, void* b);
    void ActionFireGenocide(int32_t phase, void* a, void* b);
    void ActionChargeLightning(int32_t phase, void* a, void* b);
    void ActionFireLightning(int32_t phase, void* a, void* b);
    bool IsKindAction(Method action) const { return IsRunning(m_agent, action); }

    // The lightning spread of a strength: max(0.1 - 0.001 x strength / 10, 0.001).
    static float SpreadOf(float strength);
    void FireGenocide();
    void FireBolt();

    BulletBase::InitParam genocide;
    BulletBase::InitParam lightning;
    xgs::game::SceneObject::FactoryBase* genocideFactory = nullptr;
    xgs::game::SceneObject::FactoryBase* lightningFactory = nullptr;
    int32_t intervalMin = kIntervalMin;
    int32_t intervalMax = kIntervalMax;
    int32_t countdown = 0;
    float spread = kSpreadAtZero;
    // The salvo's own step count from 0.
    int32_t fireStep = 0;
    // Attacks chosen, shots and their directions (tests read them).
    int32_t genocideAttacks = 0;
    int32_t lightningAttacks = 0;
    int32_t genocideShots = 0;
    int32_t bolts = 0;
    int32_t bulletsMade = 0;
    std::vector<tpk::mt::Vector> boltDirections;

private:
    void EnterCharge(Method action, const tpk::mt::Vector& colour, int32_t sound);
    void LeaveCharge();

    StateMachineTable::Agent<UfoMother401_FinalCannon01> m_agent;
    uint8_t m_genocideTraced = 0;
    uint8_t m_lightningTraced = 0;
};
