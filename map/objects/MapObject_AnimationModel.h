#pragma once
// The map object of a placed model whose parameters have "HAS_ANIMATION":
// it plays its Preload_AnimationModel's node animation (sampled only on
// steps after the model was drawn, while its clock runs every step) and
// advances the preload's material animations, looping or holding at the
// end. A break asks the map manager for the collapse of its one crash part,
// which takes the object along; it withdraws the preload when it goes.
//
// Made by MapMgr::CreateObjects; owned by the scene system; updated on the
// main thread, which writes the model's pose under the preload's PoseLock
// (the render thread draws it). Times in frames of 1/60 s.
#include "map/objects/MapObject_Base.h"

namespace map {

class Preload_AnimationModel;

class MapObject_AnimationModel : public MapObject_Base {
public:
    explicit MapObject_AnimationModel(InitParam& param);
    ~MapObject_AnimationModel() override;

    void Update(const xgs::game::UpdateContext& context) override;
    const RigidBody* GetRigidBody() const override;
    // A break asks for the collapse of the object's crash part (when it
    // names a piece collision) with a fixed remainder and wakes the bodies
    // around it.
    void OnDamaged(DamageInfo& damage) override;

    // The sampling time of a clip of `length` frames at `clock`: a looping
    // clip takes one length off the clock when it is past the end, a clip
    // that plays once holds its end (the clock keeps running).
    static float ClipTime(float& clock, float length, bool loops);

    float clock = 0.0f;

private:
    Preload_AnimationModel* AnimationPreload() const;
    void SampleNodes(Preload_AnimationModel& preload);
};

}  // namespace map
