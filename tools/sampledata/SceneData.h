#pragma once
// The sample scene: the model effect our models draw with, an archive of a
// few coloured blocks on a ground slab, and the scene description that
// places them under a camera and the sun, so that the program draws a lit
// world from its first frame. Our own geometry; pure functions; any thread.
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// "Shader/DX11/lit.tpo", "Model/SampleScene.rab" and "Scene/StartScene.tpo".
std::vector<datakit::CpkFileSpec> SceneEntries();

}  // namespace sampledata
