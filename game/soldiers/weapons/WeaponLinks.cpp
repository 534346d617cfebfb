/*
 * Holds the registered link and the condition switch in file-scope variables, and answers with a
 * built-in base link while none is registered.
 */
#include "game/soldiers/weapons/WeaponLinks.h"

namespace {

WeaponLink g_baseWeaponLink;
WeaponLink* g_weaponLink = nullptr;
int32_t g_weaponConditionSwitch = 0;

}  // namespace

void SetWeaponLink(WeaponLink* link) { g_weaponLink = link; }

WeaponLink& GetWeaponLink() { return g_weaponLink ? *g_weaponLink : g_baseWeaponLink; }

int32_t& WeaponConditionSwitch() { return g_weaponConditionSwitch; }

void SetWeaponCondition(int32_t value) { g_weaponConditionSwitch = value; }
