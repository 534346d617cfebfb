#pragma once
// A sample object's archive entries, built once a process. Building them
// (encoding the sounds, models and motions) is the same bytes every time
// and took a large share of the set-up of the suites that write them for
// every test.
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace testsupport {

// The entries of the sample-data function Build (one of the
// sampledata::...Entries()), built at the first call.
template <std::vector<datakit::CpkFileSpec> (*Build)()>
const std::vector<datakit::CpkFileSpec>& EntriesOnce() {
    static const std::vector<datakit::CpkFileSpec> entries = Build();
    return entries;
}

}  // namespace testsupport
