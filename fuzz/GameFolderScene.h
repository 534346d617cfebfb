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
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/fs/FileReader.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "framework/scene/System.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/TeamManager.h"

namespace gamefuzz {

// Whole files by the path key's text (upper case, back slashes:
// "APP:\\WEAPON.TPO");
// a path not put here is read from the disk.
inline std::map<std::u16string, std::vector<uint8_t>>& MemoryFiles() {
    static std::map<std::u16string, std::vector<uint8_t>> s_files;
    return s_files;
}

class MemoryFileReader final : public tpk::fs::ByteFileReader {
public:
    bool Start(tpk::ut::Buffer<uint8_t>* target, tpk::WideStringView path) override {
        const auto found = MemoryFiles().find(std::u16string(path.data(), path.size()));
        if (found == MemoryFiles().end()) {
            m_disk.reset(tpk::fs::CreateDefaultFileReader());
            return m_disk && m_disk->Start(target, path);
        }
        target->Resize(found->second.size());
        if (!found->second.empty()) std::memcpy(target->Data(), found->second.data(), found->second.size());
        return true;
    }
    int32_t Poll(int32_t flag) override { return m_disk ? m_disk->Poll(flag) : tpk::fs::kIoStatusDone; }

private:
    std::unique_ptr<tpk::fs::ByteFileReader> m_disk;
};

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
        tpk::fs::SetFileReaderFactory([]() -> tpk::fs::ByteFileReader* { return new MemoryFileReader; });
    }
    // Puts a whole file under "APP:/" at `name` (upper case, as keys are).
    void PutFile(const char16_t* name, const uint8_t* data, size_t size) {
        MemoryFiles()[std::u16string(u"APP:\\") + name].assign(data, data + size);
    }
    std::string folder;
    xgs::game::System* system = nullptr;
};

}  // namespace gamefuzz
