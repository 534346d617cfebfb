#pragma once
// A texture carried through the device's command ring: the pushing side
// writes its device and both shared records as three units (holding a
// reference on each while they lie in the ring); the render thread's command
// rebuilds a texture that shares them. Push on the ring's producer thread,
// read in the command that the push belongs to.
#include "graphics/device/CommandRing.h"
#include "graphics/device/Texture.h"

namespace xgl::gs {

// Writes the texture (null: an empty texture). Never pass a temporary copy:
// its destructor would queue releases between the units of the command
// being written.
void PushTexture(CommandRing& ring, const TextureBase* texture);

// The texture read back from the ring; it shares the carried records.
class CarriedTexture : public TextureBase {
public:
    explicit CarriedTexture(CommandRing::Reader& reader);
};

}  // namespace xgl::gs
