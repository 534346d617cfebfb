/*
 * Keeps the sync timing of a network object and the link between the object and its record. Each
 * side points to the other, so the record's way back is cut whenever the object dies or gets a new
 * record.
 */
#include "game/objects/NetworkObject.h"

#include <atomic>
#include <chrono>

namespace net {

namespace {
// Wraps from 255 to 0. Relaxed order is enough because the count guards no other data.
std::atomic<uint8_t> g_creationCounter{0};
}  // namespace

NetworkObject::NetworkObject() : lastSyncTime(ReadCounter()) { g_creationCounter.fetch_add(1, std::memory_order_relaxed); }

uint8_t NetworkObject::CreationCounter() { return g_creationCounter.load(std::memory_order_relaxed); }

NetworkObject::~NetworkObject() {
    // Released first, while the object's other members are still intact for the state's
    // destructor.
    networkState.Reset();
    // The record may outlive us in the table's sending order for the rest
    // of a frame; it must not lead back to a dead object.
    if (info) info->owner = nullptr;
}

uint64_t NetworkObject::ReadCounter() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void NetworkObject::OnSyncReceived() { RecordSyncAt(ReadCounter(), kCounterFrequency); }

void NetworkObject::RecordSyncAt(uint64_t counter, uint64_t frequency) {
    if (frequency == 0) return;
    const float interval = static_cast<float>(static_cast<double>(counter - lastSyncTime) / static_cast<double>(frequency));
    // An interval of 0.5 s after an average of 1.0 gives an average of 0.75 and a ratio of 1.5.
    const float average = 0.5f * interval + 0.5f * averageSyncInterval;
    float ratio = average != 0.0f ? interval / average : 0.0f;
    ratio = ratio != 0.0f ? 1.0f / ratio : 0.0f;
    averageSyncInterval = average;
    intervalRatio = ratio;
    lastSyncTime = counter;
}

NetworkInfo& AttachNetworkInfo(NetworkObject& object, const UniqueKey& key) {
    // Others may still hold the old record, so it is detached before being replaced.
    if (object.info) object.info->owner = nullptr;
    object.info = NetworkInfoPtr(new NetworkInfo);
    object.info->key = key;
    object.info->owner = &object;
    return *object.info;
}

}  // namespace net
