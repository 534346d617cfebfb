// Finds installed font files by family name without a font-configuration
// service: the usual font folders are walked and each face's family name is
// read. The default gothic face is first looked for by its file name so that
// the common case opens no font at all.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/glyph/Glyph.h"
#include "platform/glyph/FamilyNames.h"
#include "platform/os/TraceLine.h"

namespace pal::glyph {

namespace {

namespace fs = std::filesystem;

// The program's default face name and the names it goes by elsewhere.
constexpr const char16_t* kDefaultFaceNames[] = {u"ＭＳゴシック", u"MS Gothic"};
// File names of the default face as font packages install it.
constexpr const char* kDefaultFileNames[] = {"ipag.ttf", "ipag.ttc"};

// Guards g_found. It is not held during a search, so two threads may look for the same family at
// once and each store its answer.
std::mutex g_cacheMutex;
// Keyed by the UTF-8 family name as asked for, without normalising, so two spellings of one family
// take two entries. An empty path is stored too and records that nothing was found.
std::map<std::string, std::string> g_found;

bool IsFontFile(const fs::path& path) {
    std::string ext = path.extension().string();
    // The lambda takes unsigned char because tolower is undefined for negative values, which plain
    // char can give for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

// Every font file below the folders, each folder's files sorted so that the
// answer does not depend on the order the file system lists them in.
std::vector<fs::path> ListFontFiles(const std::vector<std::string>& folders) {
    std::vector<fs::path> out;
    for (const std::string& folder : folders) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) continue;
        std::vector<fs::path> files;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        // An error ends the walk of this folder only; the files gathered before it are kept.
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // Separate from ec so that one entry whose type cannot be read is passed over without
            // ending the walk.
            std::error_code typeError;
            if (it->is_regular_file(typeError) && IsFontFile(it->path())) files.push_back(it->path());
        }
        // Sorting within each folder, not over the whole list, keeps earlier folders ahead of
        // later ones.
        std::sort(files.begin(), files.end());
        out.insert(out.end(), files.begin(), files.end());
    }
    return out;
}

// Face 0 is opened first because it also tells how many faces the file holds; a collection is then
// tried face by face until one matches.
bool FileHoldsFamily(FT_Library library, const fs::path& path, const std::string& family) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) return false;
    const FT_Long count = face->num_faces;
    bool match = face->family_name && FamilyMatches(face->family_name, family);
    FT_Done_Face(face);
    for (FT_Long i = 1; i < count && !match; ++i) {
        // A face that fails to open is skipped, so the rest of the collection still gets its
        // chance.
        if (FT_New_Face(library, path.c_str(), i, &face) != 0) continue;
        match = face->family_name && FamilyMatches(face->family_name, family);
        FT_Done_Face(face);
    }
    return match;
}

std::string Search(const std::string& family, bool isDefault) {
    const std::vector<fs::path> files = ListFontFiles(FontFolders());
    if (isDefault) {
        // Names form the outer loop, so ipag.ttf in the last folder wins over ipag.ttc in the
        // first. If neither is there, the default family is searched for like any other.
        for (const char* name : kDefaultFileNames) {
            for (const fs::path& file : files) {
                if (file.filename() == name) return file.string();
            }
        }
    }
    // Each search has its own FreeType library, so searches on different threads share no engine
    // state.
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        Trace("glyph::FindFontFile : font engine cannot start\n");
        return std::string();
    }
    std::string found;
    for (const fs::path& file : files) {
        if (FileHoldsFamily(library, file, family)) {
            found = file.string();
            break;
        }
    }
    FT_Done_FreeType(library);
    return found;
}

// Each non-empty item gets the suffix: "/a::/b" with "/fonts" adds "/a/fonts" and "/b/fonts".
void AppendSplit(std::vector<std::string>& out, const char* list, const char* suffix) {
    std::string_view rest(list);
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string_view item = rest.substr(0, colon);
        if (!item.empty()) out.push_back(std::string(item) + suffix);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace

// A null or empty name counts as the default. Other names must equal a listed one exactly, case
// included.
bool IsDefaultFace(const char16_t* face) {
    if (!face || !*face) return true;
    for (const char16_t* name : kDefaultFaceNames) {
        if (std::u16string_view(face) == name) return true;
    }
    return false;
}

// The order is the search priority: the user's folders come before the system ones. A non-empty
// VEXARA_FONT_DIRS replaces the whole list, and its items are taken as they are, without "/fonts".
std::vector<std::string> FontFolders() {
    std::vector<std::string> folders;
    if (const char* own = std::getenv("VEXARA_FONT_DIRS"); own && *own) {
        AppendSplit(folders, own, "");
        return folders;
    }
    const char* home = std::getenv("HOME");
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome) {
        folders.push_back(std::string(dataHome) + "/fonts");
    } else if (home && *home) {
        folders.push_back(std::string(home) + "/.local/share/fonts");
    }
    if (home && *home) folders.push_back(std::string(home) + "/.fonts");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    AppendSplit(folders, (dataDirs && *dataDirs) ? dataDirs : "/usr/local/share:/usr/share", "/fonts");
    return folders;
}

// Every default name maps to one family and so shares one cache entry. The lock is released while
// the disk is searched and taken again to store the result.
std::string FindFontFile(const char16_t* face) {
    const bool isDefault = IsDefaultFace(face);
    const std::string family = isDefault ? std::string(Font::kDefaultFamily) : FaceNameToUtf8(face);
    {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        if (auto it = g_found.find(family); it != g_found.end()) return it->second;
    }
    const std::string path = Search(family, isDefault);
    if (path.empty()) Trace("glyph::FindFontFile : no installed font of family \"%s\"\n", family.c_str());
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_found[family] = path;
    return path;
}

// Needed for newly installed fonts or changed folder variables to be seen by families already
// asked for, since misses are remembered as well.
void ForgetFontFiles() {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_found.clear();
}

}  // namespace pal::glyph
