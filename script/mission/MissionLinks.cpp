/*
 * Holds a fallback object and a pointer that starts null for each of four services. A setter only
 * swaps the pointer and takes no ownership; a getter chooses at the moment of the call, so a
 * reference kept from an earlier call does not follow a later registration.
 */
#include "script/mission/MissionLinks.h"

#include "script/mission/MissionGameLink.h"
#include "script/mission/MissionNetLink.h"

namespace {

MissionMapLink g_baseMapLink;
MissionMapLink* g_mapLink = nullptr;
MissionUiLink g_baseUiLink;
MissionUiLink* g_uiLink = nullptr;
MissionGameLink g_baseGameLink;
MissionGameLink* g_gameLink = nullptr;
MissionNetLink g_baseNetLink;
MissionNetLink* g_netLink = nullptr;

}  // namespace

void SetMissionMapLink(MissionMapLink* link) { g_mapLink = link; }
MissionMapLink& GetMissionMapLink() { return g_mapLink ? *g_mapLink : g_baseMapLink; }
void SetMissionUiLink(MissionUiLink* link) { g_uiLink = link; }
MissionUiLink& GetMissionUiLink() { return g_uiLink ? *g_uiLink : g_baseUiLink; }
void SetMissionNetLink(MissionNetLink* link) { g_netLink = link; }
MissionNetLink& GetMissionNetLink() { return g_netLink ? *g_netLink : g_baseNetLink; }
void SetMissionGameLink(MissionGameLink* link) { g_gameLink = link; }
MissionGameLink& GetMissionGameLink() { return g_gameLink ? *g_gameLink : g_baseGameLink; }
