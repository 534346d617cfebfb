#pragma once
// Stand-ins for the acid and flame bullet classes (AcidBullet01,
// FlameBullet02) until they are built: their named creation operations on
// the scene system count each request and make no bullet, so that the
// enemies that fire them run and can be checked. While a test has turned
// recording on, each request is also kept (class name, matrix, a copy of
// the creation record and the impact sound the caller named just before),
// the newest kMaxRecorded of them; the program never turns it on, so a long
// fight keeps nothing but the count.
//
// Main thread only. Units as the record's.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "base/math/Matrix.h"
#include "game/bullets/BulletBase.h"

struct RecordedBulletCreation {
    std::u16string className;
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    BulletBase::InitParam param;
    const void* impactSound = nullptr;  // the caller's preset, null for none
};

class BulletStandIns {
public:
    // The most requests kept while recording; older ones are dropped first.
    static constexpr size_t kMaxRecorded = 1024;

    // The impact sound of the next creation request (taken by it).
    static void SetImpactSound(const void* preset);
    static void Record(const char16_t* className, const tpk::mt::Matrix* world, xgs::game::SceneObject::InitParamBase& param);
    // Keeps the requests from now on (or stops keeping them; those kept stay
    // until Clear).
    static void SetRecording(bool on);
    static bool IsRecording();
    // The requests kept, oldest first.
    static const std::deque<RecordedBulletCreation>& Calls();
    // Every request since the last Clear, kept or not.
    static uint64_t Count();
    // Drops the kept requests and the count; recording stays as it was.
    static void Clear();
};
