#include "flow/host/FlowOnlineLink.h"

namespace {

FlowOnlineLink g_offlineLink;
FlowOnlineLink* g_onlineLink = nullptr;

}  // namespace

void SetFlowOnlineLink(FlowOnlineLink* link) { g_onlineLink = link; }
FlowOnlineLink& GetFlowOnlineLink() { return g_onlineLink ? *g_onlineLink : g_offlineLink; }
