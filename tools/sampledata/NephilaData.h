#pragma once
// The large spider and its web in the sample data: "object/Nephila.tpo"
// (class "Nephila"), a box-built model archive of an orb weaver (a small
// dark cephalothorax with eyes and fangs, a long yellow abdomen with black
// bands, eight long jointed legs), its controller (layer "main" with every
// clip the spider plays; the attack carries the fire event), the bundle with
// the muzzle under the fangs, a two-capsule ragdoll; "object/SpiderNet.tpo"
// (class "SpiderNet": spokes, radius, sounds); "Effect/spider.rab" with the
// web's membrane and strand textures; and the batch "bat/web.bat": the test
// scene's blocks, a web spun between them, the spider on it and the
// soldier. Our own shapes; pure functions; any thread.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// The web's keys.
constexpr float kWebSearchLength = 24.0f;
constexpr float kWebRadius = 5.0f;
constexpr int32_t kWebNodeMin = 9;
constexpr int32_t kWebNodeMax = 13;

std::string WebBatch();
std::vector<datakit::CpkFileSpec> NephilaEntries();

}  // namespace sampledata
