/*
 * Hands the game flow its online link, the registered one or an offline base, so callers need no
 * null test, and lets that base read and clear the store invitation when its singleton exists.
 */
#include "flow/host/FlowOnlineLink.h"

#include "flow/store/StoreInvitation.h"

namespace {

FlowOnlineLink g_offlineLink;
FlowOnlineLink* g_onlineLink = nullptr;

}  // namespace

void SetFlowOnlineLink(FlowOnlineLink* link) { g_onlineLink = link; }
FlowOnlineLink& GetFlowOnlineLink() { return g_onlineLink ? *g_onlineLink : g_offlineLink; }

std::vector<uint8_t> FlowOnlineLink::TakenInvitation() const {
    steam_Invitation* invitation = steam_Invitation::GetInstance();
    return invitation ? invitation->GetTakenInvitation() : std::vector<uint8_t>();
}

void FlowOnlineLink::ClearInvitation() {
    if (steam_Invitation* invitation = steam_Invitation::GetInstance()) invitation->ClearTakenInvitation();
}
