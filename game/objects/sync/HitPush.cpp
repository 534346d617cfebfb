/*
 * Add gathers pushes at any time, while Step decides once per step whether their sum goes out,
 * copying it to the sent fields before clearing the collection. The accumulator is separate and
 * shares no state with the countdown.
 */
#include "game/objects/sync/HitPush.h"

#include <cmath>

namespace net {

using tpk::mt::Vector;

namespace {

Vector PushSum(const Vector& sum, const Vector& to, const Vector& from) {
    return {sum.x + to.x - from.x, sum.y + to.y - from.y, sum.z + to.z - from.z, sum.w};
}

bool PushFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void HitPushAccumulator::Accumulate(const Vector& a, const Vector& b) {
    accumulatedA = PushSum(accumulatedA, a, referenceA);
    accumulatedB = PushSum(accumulatedB, b, referenceB);
    flag = 0;
}

void HitPushCountdown::Add(const Vector& hitPush, const Vector& hitPoint) {
    // A push that is no number would travel to every peer's body.
    if (!PushFinite(hitPush) || !PushFinite(hitPoint)) return;
    push = {push.x + hitPush.x, push.y + hitPush.y, push.z + hitPush.z, push.w};
    point = {hitPoint.x, hitPoint.y, hitPoint.z, 1.0f};
    pending = 1;
}

bool HitPushCountdown::Step() {
    // Hits added during the gap keep summing: two pushes of 2 in the same direction make 4, which
    // passes the limit of 3.
    if (countdown > 0) {
        --countdown;
        return false;
    }
    if (!pending) return false;
    bool send = false;
    if (tpk::mt::Vec3Length(push) > kLeastSentPush) {
        mode = 2;
        sentPush = push;
        sentPoint = point;
        send = true;
    }
    pending = 0;
    // A weak sum is dropped and starts the gap as well. The next 30 calls return false, so the
    // 31st is the first that can send.
    countdown = kGapSteps;
    push = {0.0f, 0.0f, 0.0f, 1.0f};
    point = {0.0f, 0.0f, 0.0f, 1.0f};
    return send;
}

}  // namespace net
