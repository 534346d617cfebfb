#pragma once
// Small kit-made models the tests and fuzz targets share, as specs to adjust
// before writing them with WriteMdb.
#include <cstddef>

#include "tools/datakit/mdb/MdbWriter.h"

namespace datakit {

// A root node carrying one mesh of one sub-mesh with material 0 named "Body"
// of template "lit".
MdbSpec OneMeshModel();

// Root -> Arm -> Hand, each one unit along x from its parent, the mesh of
// OneMeshModel on the root made skinned, with `indices` indices (at least
// one), the last naming vertex 2: the count tells models apart in a draw log.
MdbSpec ArmModel(size_t indices = 3);

}  // namespace datakit
