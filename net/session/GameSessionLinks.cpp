/*
 * Keeps one process-wide record of factory pointers and builds the session's parts through it.
 * Each Make function asks the registered factory first and falls back to the plain base object
 * when the pointer is null or the factory hands back an empty handle.
 */
#include "net/session/GameSessionLinks.h"

namespace net {

namespace {

// Read and replaced without a lock, so registration has to be over before other threads use it.
GameSessionLinks g_links;

}  // namespace

// Replaces the whole record: a pointer left null in the argument drops an earlier registration.
void SetGameSessionLinks(const GameSessionLinks& links) { g_links = links; }
const GameSessionLinks& GetGameSessionLinks() { return g_links; }

tpk::ut::SmartPtr<EventControllerBase> MakeEventController(const tpk::ut::WeakPtr<ISession>& session, int32_t channel) {
    if (g_links.makeEventController) {
        if (auto made = g_links.makeEventController(session, channel)) return made;
    }
    return tpk::ut::SmartPtr<EventControllerBase>(new EventControllerBase(channel));
}

tpk::ut::SmartPtr<UniqueKeyHolderBase> MakeKeyHolder(const tpk::ut::WeakPtr<ISession>& session) {
    if (g_links.makeKeyHolder) {
        if (auto made = g_links.makeKeyHolder(session)) return made;
    }
    return tpk::ut::SmartPtr<UniqueKeyHolderBase>(new UniqueKeyHolderBase);
}

tpk::ut::SmartPtr<BulletManagerBase> MakeBulletManager(const tpk::ut::WeakPtr<ISession>& session) {
    if (g_links.makeBulletManager) {
        if (auto made = g_links.makeBulletManager(session)) return made;
    }
    return tpk::ut::SmartPtr<BulletManagerBase>(new BulletManagerBase);
}

tpk::ut::SmartPtr<DamageInfoTableBase> MakeDamageTable() {
    if (g_links.makeDamageTable) {
        if (auto made = g_links.makeDamageTable()) return made;
    }
    return tpk::ut::SmartPtr<DamageInfoTableBase>(new DamageInfoTableBase);
}

bool StatesMayBeSent() { return g_links.statesMayBeSent ? g_links.statesMayBeSent() : true; }

}  // namespace net
