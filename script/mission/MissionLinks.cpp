#include "script/mission/MissionLinks.h"

namespace {

MissionMapLink g_baseMapLink;
MissionMapLink* g_mapLink = nullptr;
MissionUiLink g_baseUiLink;
MissionUiLink* g_uiLink = nullptr;

}  // namespace

void SetMissionMapLink(MissionMapLink* link) { g_mapLink = link; }
MissionMapLink& GetMissionMapLink() { return g_mapLink ? *g_mapLink : g_baseMapLink; }
void SetMissionUiLink(MissionUiLink* link) { g_uiLink = link; }
MissionUiLink& GetMissionUiLink() { return g_uiLink ? *g_uiLink : g_baseUiLink; }
