#include "map/rendering/MapUmbraBlockMgr.h"

#include <cmath>

#include "map/loading/MapMgr.h"

namespace map {

MapUmbraBlockMgr::Block::Block(MapRenderer* renderer, MapUmbraBlockMgr* manager)
    : m_renderer(renderer), m_manager(manager) {
    SetBitmask(kOpaqueBit);
    SetCullDistanceSquared(3.4028235e38f);
    // A block far off is small on screen but still has its per-view work
    // (leaves, grass lists) in the occluder pass.
    SetOccluderAnySize(true);
}

bool MapUmbraBlockMgr::Block::QueueCreate(const tpk::mt::Matrix& box) {
    MapMgr* requests = m_manager ? m_manager->Requests() : nullptr;
    return requests && requests->RecordCreateObject(this, box);
}

bool MapUmbraBlockMgr::Block::QueueShadowCaster(bool on) {
    MapMgr* requests = m_manager ? m_manager->Requests() : nullptr;
    return requests && requests->RecordSetBit(this, kShadowBit, on);
}

bool MapUmbraBlockMgr::Block::QueueCullDistance(float nearDistance, float farDistance) {
    MapMgr* requests = m_manager ? m_manager->Requests() : nullptr;
    return requests && requests->RecordCullDistance(this, nearDistance, farDistance);
}

MapUmbraBlockMgr::MapUmbraBlockMgr(Kind kind, float cellSize, float worldSize, Factory factory, MapRenderer* renderer,
                                   MapMgr* requests)
    : MapBlockManager(kind, cellSize, worldSize), m_factory(factory), m_renderer(renderer), m_requests(requests) {}

MapUmbraBlockMgr::~MapUmbraBlockMgr() {
    m_grid.reset();
    m_blocks.clear();
}

MapMgr* MapUmbraBlockMgr::Requests() const { return m_requests ? m_requests : MapMgr::GetInstance(); }

int32_t MapUmbraBlockMgr::CellsPerSide() const {
    if (!(CellSize() > 0.0f) || !(WorldSize() > 0.0f)) return 0;
    // A part cell at the east and south edges would otherwise lose its
    // items to the overflow cells (trees: 2000 / 35 leaves 5 units).
    const double cells = std::ceil(static_cast<double>(WorldSize()) / static_cast<double>(CellSize()));
    return cells > 4096.0 ? 4096 : static_cast<int32_t>(cells);
}

void MapUmbraBlockMgr::BeginBuild() {
    auto grid = std::make_unique<Grid>();
    grid->cells = CellsPerSide();
    grid->rows.resize(static_cast<size_t>(grid->cells) * static_cast<size_t>(grid->cells));
    m_grid = std::move(grid);
}

namespace {
// The index of a cell coordinate truncated toward zero; a value that is no
// number or beyond the int range lands outside the grid.
int32_t CellIndex(float f, int32_t n) {
    if (!(f > -2.0e9f)) return -1;
    if (f > 2.0e9f) return n;
    return static_cast<int32_t>(f);
}
}  // namespace

MapUmbraBlockMgr::BlockHandle MapUmbraBlockMgr::FindOrCreateBlock(const tpk::mt::Vector& position) {
    if (!m_grid) return {};
    const float h = WorldSize() * 0.5f;
    const int32_t n = m_grid->cells;
    BlockHandle* cell = nullptr;
    // Truncation toward zero: positions up to one cell outside the west or
    // north edge still land in index 0.
    const float fx = (h + position.x) / CellSize();
    const float fz = (h + position.z) / CellSize();
    const int32_t ix = CellIndex(fx, n);
    if (ix < 0) {
        cell = &m_grid->overflow[kWest];
    } else if (ix >= n) {
        cell = &m_grid->overflow[kEast];
    } else {
        const int32_t iz = CellIndex(fz, n);
        if (iz < 0) cell = &m_grid->overflow[kNorth];
        else if (iz >= n) cell = &m_grid->overflow[kSouth];
        else cell = &m_grid->rows[static_cast<size_t>(iz) * static_cast<size_t>(n) + static_cast<size_t>(ix)];
    }
    if (!*cell && m_factory) *cell = m_factory(m_renderer, this);
    return *cell;
}

void MapUmbraBlockMgr::FinishBuild() {
    if (!m_grid) return;
    for (BlockHandle& cell : m_grid->rows)
        if (cell && cell->Register()) m_blocks.push_back(cell);
    m_grid.reset();
}

}  // namespace map
