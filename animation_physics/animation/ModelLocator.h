#pragma once
// A named locator of a model's bundle and the model node it hangs from: two
// pointers into a model that its owner keeps alive, copied freely. Light on
// purpose, so that records which keep locators (vehicle seats) need not
// pull in the animated model. Read on the main thread with the model's pose.
#include "base/math/Matrix.h"

namespace mab {
struct MabItem;
}

namespace tpm {

struct InstanceNode;

struct ModelLocator {
    const mab::MabItem* locator = nullptr;
    InstanceNode* node = nullptr;

    // The locator's local matrix times its node's world matrix. Kinds 0, 1,
    // 3 and 4: the locator's translation; kind 2: also its rotation (X, then
    // Y, then Z); any other kind: the translation only.
    void GetWorldMatrix(tpk::mt::Matrix& out) const;
    // The locator's own matrix (identity without a locator).
    void GetLocalMatrix(tpk::mt::Matrix& out) const;
    bool IsValid() const { return locator != nullptr && node != nullptr; }
};

}  // namespace tpm
