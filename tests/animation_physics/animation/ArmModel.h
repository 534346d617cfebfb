#pragma once
// The kit-made skinned model the animation tests drive (datakit::ArmModel):
// Root -> Arm -> Hand, one skinned sub-mesh of material "Body" on the root
// whose index count tells models apart in a draw log.
#include "tools/datakit/mdb/MdbModels.h"

namespace animtest {

using datakit::ArmModel;

}  // namespace animtest
