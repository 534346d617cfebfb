#include "script/mission/MissionLinks.h"

#include "base/text/DebugPrint.h"
#include "script/mission/MissionGameLink.h"
#include "script/mission/MissionNetLink.h"

namespace {

MissionMapLink g_baseMapLink;
MissionMapLink* g_mapLink = nullptr;
MissionUiLink g_baseUiLink;
MissionUiLink* g_uiLink = nullptr;
MissionGameLink g_baseGameLink;
MissionGameLink* g_gameLink = nullptr;
MissionTalkLink g_baseTalkLink;
MissionTalkLink* g_talkLink = nullptr;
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
void SetMissionTalkLink(MissionTalkLink* link) { g_talkLink = link; }
MissionTalkLink& GetMissionTalkLink() { return g_talkLink ? *g_talkLink : g_baseTalkLink; }

void MissionTalkLink::Speak(const std::vector<Line>& lines) {
    for (const Line& line : lines)
        tpk::DebugPrint(u"MissionTalk( no talk manager : %ls \"%ls\" after %d )\n", line.cue.c_str(), line.text.c_str(),
                        line.delay);
}
