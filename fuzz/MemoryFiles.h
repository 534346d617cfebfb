#pragma once
// Files a fuzz target reads from memory through the file cache, without a
// reader thread or the disk (most of an input's time went into both): once
// InstallMemoryReader has run, a path put with Put is served from memory and
// any other path from the disk as before. Main thread; the files live for
// the process.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/fs/FileReader.h"
#include "base/fs/IoPathConverter.h"
#include "base/fs/IoBase.h"

namespace fuzzfiles {

// Whole files by the path key's text (upper case, back slashes:
// "APP:\\WEAPON.TPO").
inline std::map<std::u16string, std::vector<uint8_t>>& Files() {
    static std::map<std::u16string, std::vector<uint8_t>> s_files;
    return s_files;
}

inline void Put(const std::u16string& key, const uint8_t* data, size_t size) { Files()[key].assign(data, data + size); }

// The key with "." and "name\\.." segments taken out, as the disk would
// resolve them.
inline std::u16string Resolved(tpk::WideStringView path) {
    std::vector<std::u16string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == tpk::WideStringView::npos) end = path.size();
        const std::u16string part(path.substr(start, end - start));
        if (part == u"..") {
            if (parts.size() > 1) parts.pop_back();
        } else if (part != u".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::u16string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? u"\\" : u"") + parts[i];
    return out;
}

class MemoryFileReader final : public tpk::fs::ByteFileReader {
public:
    bool Start(tpk::ut::Buffer<uint8_t>* target, tpk::WideStringView path) override {
        const auto found = Files().find(Resolved(path));
        if (found == Files().end()) {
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

inline void InstallMemoryReader() {
    tpk::fs::SetFileReaderFactory([]() -> tpk::fs::ByteFileReader* { return new MemoryFileReader; });
}

// "APP:/" for a target whose every file is served from memory: the path
// converter mounts it on a folder that is never read, and the memory reader
// is installed.
inline void MountMemoryApp() {
    tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
    converter->AddReplacement(u"\\", u"/");
    converter->AddMount(u"APP:/", u"/nonexistent/vexara_fuzz_memory/");
    InstallMemoryReader();
}

}  // namespace fuzzfiles
