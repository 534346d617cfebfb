#pragma once
// Where the game-object fuzz targets' scenes start: a temporary data folder
// mounted as "APP:/" (where a target writes the parameter files it creates
// objects from), the scene system and the team and attack-target managers.
// Made once per fuzz process and never freed: the process ends with it.
//
// Files a target puts with PutFile are read from memory, without a reader
// thread or the disk: most of an input's time went into both.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "framework/scene/System.h"
#include "fuzz/MemoryFiles.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/TeamManager.h"

namespace gamefuzz {

struct FolderScene {
    // name: the folder's prefix below /tmp (the folder is /tmp without one).
    explicit FolderScene(const char* name) {
        std::string pattern = std::string("/tmp/") + name + "_XXXXXX";
        folder = mkdtemp(pattern.data()) ? pattern : "/tmp";
        system = xgs::game::System::CreateInstance();
        TeamManager::CreateInstance();
        AttackTargetManager::CreateInstance();
        auto* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(folder + "/"));
        fuzzfiles::InstallMemoryReader();
    }
    // Puts a whole file under "APP:/" at `name` (upper case, as keys are).
    void PutFile(const char16_t* name, const uint8_t* data, size_t size) {
        fuzzfiles::Put(std::u16string(u"APP:\\") + name, data, size);
    }
    std::string folder;
    xgs::game::System* system = nullptr;
};

}  // namespace gamefuzz
