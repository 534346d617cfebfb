#pragma once
// One file of a sample archive, by folder and name inside the archive. Ids
// are given when the archive is assembled.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// compress: stored compressed when that makes it smaller (text and
// parameter files compress well; tiny files stay plain).
inline datakit::CpkFileSpec ArchiveEntry(std::string directory, std::string name, std::vector<uint8_t> data,
                                         bool compress = true) {
    datakit::CpkFileSpec spec;
    spec.directory = std::move(directory);
    spec.name = std::move(name);
    spec.data = std::move(data);
    spec.compress = compress;
    return spec;
}

}  // namespace sampledata
