#pragma once
// What a sample enemy leaves when it dies: its share of the drop-item
// manager's credit (every 0.947 of credit makes an item: a weapon box,
// armour or a heal) scattered over a radius in units, and the name of the
// Status screen's kill counter a player's kill adds to. Build time only.
#include "tools/datakit/tpo/TpoWriter.h"

namespace sampledata {

inline void AddEnemyRewards(datakit::TpoWriter& writer, const char16_t* killCounter, float credit,
                            float radius = 5.0f) {
    writer.Add(u"game_object_drop_item",
               datakit::TpoNode::Array({datakit::TpoNode::Int(0), datakit::TpoNode::Float(radius),
                                        datakit::TpoNode::Float(credit)}));
    writer.Add(u"game_object_kill_counter", datakit::TpoNode::String(killCounter));
}

}  // namespace sampledata
