#pragma once
// The resource kind of text tables (".txt_tpo" parameter files whose names are
// text keys and whose values are texts).
#include "base/resource/ResourceManager.h"

namespace tpk::res {

// Keeps a text table's file in the file buffer cache and its entry in the
// manager's list while recorded; built on the loader thread, destroyed on the
// thread that frees its group. Registers with the manager that exists when it
// is built and unregisters from that same manager.
class TextTableFileResource : public ResourceManager::ResourceBase {
public:
    explicit TextTableFileResource(const fs::PathKey& path);
    ~TextTableFileResource() override;
    bool Succeeded() const { return m_registered; }

private:
    bool m_registered = false;
    fs::FileBufferHandle m_file;
    ResourceManager* m_manager = nullptr;
};

ResourceManager::Handle CreateTextTableFileResource(const fs::PathKey& path, ut::Buffer<WideString>& dependencies);

}  // namespace tpk::res
