#pragma once
// Which local mode plays a room's content: the room list asks, before a row
// names the room's mission, for the mode number of the first mode of game
// mode 1 whose content id is the room's; -1 when the player does not own
// that content (the row then shows "Online_NotHaveContents"). Each screen
// keeps its answers in a cache of its own, keyed (1, content id), -1
// included.
//
// The game data's mode list is rebuilt when its packages are reloaded; the
// cache notices (the list's generation) and starts again, and a stored mode
// number that no longer lies inside the list reads as -1, so a stale answer
// never indexes the list.
//
// Main thread (the screen's row update); the cache belongs to one screen.
#include <cstdint>
#include <map>
#include <utility>

class GameDataMgr;

namespace ui {

class RoomListContentIndex {
public:
    static constexpr int32_t kGameMode = 1;

    // The mode number for the content id, -1 when none; reads the mode list
    // only for a content id not yet cached. Null data: -1, not cached.
    int32_t Find(int32_t contentId, const GameDataMgr* data);
    // The process's game data.
    int32_t Find(int32_t contentId);

    size_t CachedCount() const { return m_cache.size(); }
    // The number of mode-list walks made (each distinct content id costs one).
    uint32_t Walks() const { return m_walks; }

private:
    std::map<std::pair<int32_t, int32_t>, int32_t> m_cache;
    uint64_t m_generation = 0;
    bool m_haveGeneration = false;
    uint32_t m_walks = 0;
};

}  // namespace ui
