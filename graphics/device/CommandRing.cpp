/*
 * Constructs the ring by passing its base the text CommandRing.
 */
#include "graphics/device/CommandRing.h"

namespace xgl::gs {

CommandRing::CommandRing() : Core("CommandRing") {}

}  // namespace xgl::gs
