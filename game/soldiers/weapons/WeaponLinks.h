#pragma once
// What weapons ask of the layers above and beside them that are not built
// yet: the talk manager's random line, the language of the game data, the
// map's underground flag; and the weapon condition switch that missions set.
// The base link is the offline answer of a game without those layers: no
// talk (nothing is played), language 0, not underground. Main thread; the
// registered link outlives its users.
#include <cstdint>

class GameObjectBase;

class WeaponLink {
public:
    virtual ~WeaponLink() = default;
    // Whether the talk manager takes lines at all.
    virtual bool IsTalkEnabled() const { return false; }
    // Plays a random line of the talk table `name` for the speaker; true when
    // a line was played.
    virtual bool RandomTalk(GameObjectBase* speaker, const char16_t* name) {
        (void)speaker;
        (void)name;
        return false;
    }
    // 0, 1 or 2: which element of a weapon's "name" is shown.
    virtual int32_t GetLanguageIndex() const { return 0; }
    virtual bool IsUndergroundMap() const { return false; }
};

// Null restores the base link.
void SetWeaponLink(WeaponLink* link);
WeaponLink& GetWeaponLink();

// The weapon condition switch, one process-wide value (0 or 1): while it is
// not 0 weapons speak no equip or reload lines of element 0. A mission sets
// it; every mission start resets it to 0.
int32_t& WeaponConditionSwitch();
void SetWeaponCondition(int32_t value);
