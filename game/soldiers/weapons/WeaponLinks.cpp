#include "game/soldiers/weapons/WeaponLinks.h"

namespace {

WeaponLink g_baseWeaponLink;
WeaponLink* g_weaponLink = nullptr;
int32_t g_weaponCondition = 0;

}  // namespace

void SetWeaponLink(WeaponLink* link) { g_weaponLink = link; }

WeaponLink& GetWeaponLink() { return g_weaponLink ? *g_weaponLink : g_baseWeaponLink; }

void SetWeaponCondition(int32_t value) { g_weaponCondition = value; }

int32_t GetWeaponCondition() { return g_weaponCondition; }
