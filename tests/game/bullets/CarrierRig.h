#pragma once
// What the tests of the kinds that carry child bullets (the cluster shell,
// the napalm, the smoke candle) share: the children's emitter node written
// by the data kit, and the live children of a class.
#include <vector>

#include "tests/game/bullets/SolidRig.h"

namespace bullettest {

// An emitter node: `count` children of `cls`, `interval` steps apart, at
// `speed` a step, no gravity, 600 steps of life; incoming from `pitch` at
// `distance` (the smoke candle's rain).
inline datakit::TpoNode ChildNode(int32_t count, int32_t interval, const char16_t* cls = u"SolidBullet01",
                                  float speed = 1.0f, float pitch = 0.0f, float distance = 0.0f) {
    using datakit::TpoNode;
    auto pair = [](float a, float b) { return TpoNode::Array({TpoNode::Float(a), TpoNode::Float(b)}); };
    return TpoNode::Array(
        {pair(pitch, 0.0f), pair(distance, 0.0f), TpoNode::Int(count), TpoNode::Int(interval), TpoNode::String(cls),
         TpoNode::Float(speed), TpoNode::Float(0.0f), TpoNode::Float(0.2f), TpoNode::Float(1.0f), TpoNode::Float(0.0f),
         TpoNode::Int(600), TpoNode::Int(0),
         TpoNode::Array({TpoNode::Float(1), TpoNode::Float(1), TpoNode::Float(1), TpoNode::Float(1)}), TpoNode::Int(0),
         TpoNode::Int(0), TpoNode::Int(0), TpoNode::Int(0), TpoNode::Int(0), TpoNode::Int(0)});
}

// The carrier tests' scene: what their carriers made in the last step is
// live only from the next frame on, so the counts settle it first.
class CarrierScene : public SolidScene {
protected:
    template <typename T>
    std::vector<T*> Settled() {
        m_scene->Step(0);
        return Live<T>();
    }
};

}  // namespace bullettest
