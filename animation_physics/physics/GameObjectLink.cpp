/*
 * Keeps the one link that physics code asks, with a default instance standing in for null.
 */
#include "animation_physics/physics/GameObjectLink.h"

namespace xgs::havok {

namespace {

GameObjectLink g_base;
GameObjectLink* g_link = &g_base;

}  // namespace

void SetGameObjectLink(GameObjectLink* link) { g_link = link ? link : &g_base; }
GameObjectLink& GetGameObjectLink() { return *g_link; }

}  // namespace xgs::havok
