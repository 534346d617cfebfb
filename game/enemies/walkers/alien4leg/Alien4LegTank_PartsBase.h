#pragma once
// The base of the pieces a four-legged tank carries at its model's locators
// (its weapon pods, guns and the like): a game object of its own that rides
// the tank, follows its locator every step and is switched on and off by
// group. Switched off it takes no damage (the invulnerable flag follows the
// active byte). The kinds of part add their behaviour on top of it.
//
// Created by name from the tank's "parts_setting" files; the tank keeps a
// weak handle, the part a plain pointer to the tank for as long as it rides
// it. Main thread only, inside the scene passes. Levels as the AI levels
// (10 the reference), world units.
#include <cstdint>

#include "audio_media/sound/SePreset.h"
#include "game/objects/GameObjectBase.h"

class Alien4LegTank;

class Alien4LegTank_PartsBase : public GameObjectBase {
public:
    using InitParam = GameObjectBase::InitParam;

    explicit Alien4LegTank_PartsBase(InitParam& param);

    // On: the part acts and may be hurt; off: it idles and ignores hits.
    void SetActive(bool on);
    bool IsActive() const { return active != 0; }
    // The tank's level handed on; the kinds of part scale themselves by it.
    virtual void SetLevel(float level) { partLevel = level; }

    // The point a weapon part aims at: its live target's aim point (its
    // first attack target's when it has one), else `fallback`.
    tpk::mt::Vector TargetPoint(const tpk::mt::Vector& fallback) const;
    // Durability = x x base durability x the difficulty's and the player
    // count's factors (x = level / 10); returns the attack scale
    // (the difficulty's attack factor x the player-count factor).
    float ScaleDurability(float x);
    // The shot-away part's last 180 steps, by the state's step count n:
    // flames every 8 steps for the first 120, then the explosion (size 7
    // along `blastAxis`), the sound entry and the part's removal.
    void BreakUp(int32_t n, audio::SePresetList& list, int32_t explosionSe, const tpk::mt::Vector& blastAxis);
    // Entry `index` of a sound list at a point; nothing for a missing entry.
    static void PlaySe(audio::SePresetList& list, int32_t index, const tpk::mt::Vector& at);

    // Counts of the damage events sent and received (the cooldown's
    // effect); tests read them.
    int32_t damageEventsSent = 0;
    int32_t damageEventsTaken = 0;
    // Steps before another damage event may go out (online only).
    int32_t damageCooldown = 0;
    static constexpr int32_t kDamageEvent = 2;
    static constexpr int32_t kDamageCooldown = 10;
    // Sends the damage event when online, while the cooldown is 0.
    void SendDamageEvent();
    // Kind 2 while alive: the hit flash's cooldown restarts; a dead part
    // ignores it and leaves the cursor at the event's start. Other kinds go
    // to the game object's events. True when kind 2 was taken.
    bool ReceiveDamageEvent(tpk::SerialStream& stream);

    Alien4LegTank* owner = nullptr;
    uint8_t active = 0;
    // Set by parts that keep their own team instead of following the tank's.
    uint8_t teamFixed = 0;
    float partLevel = 10.0f;
};
