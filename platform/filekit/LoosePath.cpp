/*
 * Turns a path into a real host path by walking its components from the root, joining each onto
 * the path built so far. SplitComponents cuts the path, Exists tests the exact spelling, and
 * FindFolded lists a folder when that test fails. No state is kept between calls, so each lookup
 * reads the disk afresh.
 */
#include "platform/filekit/LoosePath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

namespace pal::filekit {

namespace {

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsFolded(const char* a, const std::string& b) {
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    // Both strings must end together: "ab" against "abc" stops at 2 with the second unfinished, so
    // it is no match.
    return a[i] == 0 && i == b.size();
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still counts as present.
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        // Empty components are dropped, so "/a//b" and "a\b" both give a, b.
        if (c == '/' || c == '\\') {
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) parts.push_back(current);
    return parts;
}

// The name in `folder` equal to `name` without regard to ASCII case; the
// smallest in byte order when several are, so the choice does not depend on
// the order the folder lists them in.
bool FindFolded(const std::string& folder, const std::string& name, std::string* found) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    bool any = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (!EqualsFolded(entry->d_name, name)) continue;
        if (!any || *found > entry->d_name) *found = entry->d_name;
        any = true;
    }
    ::closedir(dir);
    return any;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace

bool HasParentComponent(const std::string& path) {
    for (const std::string& part : SplitComponents(path))
        if (part == "..") return true;
    return false;
}

// Root "data" with path "BGM\A.OGG" over a folder holding bgm/a.ogg resolves to "data/bgm/a.ogg".
// The output string is written on success alone.
bool ResolveLoosePath(const std::string& root, const std::string& path, const LooseLookup& lookup,
                      std::string* resolved) {
    if (lookup.confined && HasParentComponent(path)) return false;
    std::string current = root;
    // One-character folders are assigned as a count of a character: g++ 12
    // misreads a literal assigned here as an overlapping copy (-Wrestrict).
    if (!lookup.confined && root.empty() && !path.empty() && path[0] == '/') current.assign(1, '/');
    const std::vector<std::string> parts = SplitComponents(path);
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part == ".") {
            if (current.empty()) current.assign(1, '.');
            continue;
        }
        const std::string exact = Join(current, part);
        // Here ".." is joined as text without a lookup; confined paths were refused earlier if
        // they had one.
        if (part == ".." || Exists(exact)) {
            current = exact;
            continue;
        }
        std::string name;
        if (FindFolded(current, part, &name)) {
            // The name as listed on disk replaces the caller's spelling, so the next component is
            // looked up in a folder that exists.
            current = Join(current, name);
        } else if (lookup.lastMayBeMissing && i + 1 == parts.size()) {
            current = exact;
        } else {
            return false;
        }
    }
    if (current.empty()) current.assign(1, '.');
    *resolved = current;
    return true;
}

}  // namespace pal::filekit
