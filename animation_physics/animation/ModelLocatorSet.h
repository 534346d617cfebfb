#pragma once
// The locators of an animated model's bundle as the physics layer's
// creature routines read them (LocatorSet): per group, each locator's name,
// translation, strike radius, parameter blob and the world matrix of the
// model node it hangs from. A locator whose node the model lacks, or whose
// data lies outside the bundle, is skipped (GetLocator answers false).
//
// A view, not a copy: it reads the model on every call and must not outlive
// it; the node matrices it hands out are the model's live world matrices.
// Main thread, like the model's owner.
#include "animation_physics/physics/CreatureRoutines.h"

class AnimationModel;

class ModelLocatorSet final : public LocatorSet {
public:
    explicit ModelLocatorSet(AnimationModel& model) : m_model(model) {}

    uint32_t GetCount(int32_t group) const override;
    bool GetLocator(int32_t group, uint32_t index, Locator& out) const override;

private:
    AnimationModel& m_model;
};
