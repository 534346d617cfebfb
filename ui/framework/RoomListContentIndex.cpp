/*
 * Turns a content id into a position in the mode list by a linear walk, run only on a cache miss.
 * The generation check comes before the lookup, so a hit is never an answer from an earlier list.
 */
#include "ui/framework/RoomListContentIndex.h"

#include "base/data/Tpo.h"
#include "flow/gamedata/GameDataMgr.h"

namespace ui {

namespace {

constexpr int32_t kContentIdElement = 8;
constexpr int32_t kGameModeElement = 9;

// A null entry or a missing element gives -1, which differs from kGameMode, so an entry without a
// game mode cannot match.
int32_t ElementInt(const tpk::TpoValue* entry, int32_t index) {
    const tpk::TpoValue* element = entry ? entry->GetElement(index) : nullptr;
    return element ? element->GetInt(-1) : -1;
}

}  // namespace

int32_t RoomListContentIndex::Find(int32_t contentId) { return Find(contentId, GameDataMgr::GetInstance()); }

int32_t RoomListContentIndex::Find(int32_t contentId, const GameDataMgr* data) {
    if (!data) return -1;
    // A rebuilt (or grown) mode list makes every stored number stale.
    if (!m_haveGeneration || m_generation != data->GetModeListGeneration()) {
        m_cache.clear();
        m_generation = data->GetModeListGeneration();
        m_haveGeneration = true;
    }
    const std::pair<int32_t, int32_t> key{kGameMode, contentId};
    // A stored 5 with a mode count of 5 gives -1, and the cached 5 stays.
    if (auto found = m_cache.find(key); found != m_cache.end())
        return found->second < data->GetModeCount() ? found->second : -1;
    ++m_walks;
    int32_t answer = -1;
    for (int32_t i = 0; i < data->GetModeCount(); ++i) {
        const GameDataMgr::ModeItem* mode = data->GetModeItem(i);
        // A null item still uses up its index, so the answer stays a valid argument for
        // GetModeItem.
        if (!mode) continue;
        if (ElementInt(mode->entry, kContentIdElement) == contentId &&
            ElementInt(mode->entry, kGameModeElement) == kGameMode) {
            answer = i;
            break;
        }
    }
    m_cache.emplace(key, answer);
    return answer;
}

}  // namespace ui
