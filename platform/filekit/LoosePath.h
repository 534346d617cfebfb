#pragma once
// Finds loose files on a case-sensitive file system for callers that spell
// names in any ASCII case. Each component is taken as spelled when it exists;
// otherwise the folder is listed and the first name (in byte order) equal to it
// without regard to ASCII case is taken. Stateless: any thread.
#include <string>

namespace pal::filekit {

struct LooseLookup {
    // Inside a bound folder: ".." is refused and leading separators mean the
    // folder itself, so the result never leaves the root.
    bool confined = false;
    // The last component may be missing (files about to be created); it is
    // then kept as spelled.
    bool lastMayBeMissing = false;
};

// Resolves `path` ("/" and "\" both separate components) below `root` (empty:
// the path as given, relative to the working folder or absolute). False when a
// component cannot be found or the path tries to leave a confined root.
bool ResolveLoosePath(const std::string& root, const std::string& path, const LooseLookup& lookup,
                      std::string* resolved);

// True when the path has a ".." component (it would leave its root).
bool HasParentComponent(const std::string& path);

}  // namespace pal::filekit
