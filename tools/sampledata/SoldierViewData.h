#pragma once
// The sample data of the headquarters' soldier views and soldier select:
// the menu lights ("Menu/MenuModelLighting.tpo": a warm key light from the
// upper left, a cool fill from the right, a rim light from behind and a
// weak one from below, and a dim ambient), the surroundings the soldiers
// reflect (a small cube map of a dusk sky over a hilly town with its
// lights), and per soldier class an archive of two pictures in the group
// "Texture" (the soldier standing on a plain and in a town at night, drawn
// as a silhouette with what tells the class apart: the rifle, the tool
// pack and aerial, the hammer and shield, the wings). Our own shapes; pure
// functions; any thread.
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace sampledata {

// The picture node of a soldier class's entry: [0] its colour file, [1] the
// soldier file its view shows, [2] its picture archive, [3] the pictures'
// names. `soldierClass` names the class ("Vuduvi", "VuzErarid", "Dorozo",
// "DazeVaver").
datakit::TpoNode SoldierPictureNode(const char16_t* soldierClass, const char16_t* colourFile,
                                    const char16_t* soldierFile);

std::vector<datakit::CpkFileSpec> SoldierViewEntries();
// A cube map (".dds", faces +x, -x, +y, -y, +z, -z): a dusk sky over a
// town's lights, dark ground below.
std::vector<uint8_t> EnvironmentCube();

}  // namespace sampledata
