/*
 * Registers agents in square map cells, so that a check for neighbours reads a few cells instead
 * of walking the table. AgUpdateCells turns an agent's position and reach into a box of cells,
 * AgGridMove takes the id out of the old box and puts it into the new one, and AgGridCollect reads
 * a box back as one sorted set. The boxes stored in the agent must mirror the cells holding its
 * id, since AgGridMove finds the old entries through them. AgUpdateCells also predicts when a
 * moving agent leaves its box.
 */
#include "Base/rtl/EdError.h"
#include "Engine/Agent/AgMap.h"

#include <algorithm>
#include <cmath>

namespace IAgGrid {

constexpr int8_t EMPTY_BOX[4] = {};

int32_t Columns(const AgGrid & grid) {
    return int32_t(grid.range[2]) - grid.range[0];
}

size_t CellIndex(const AgGrid & grid, uint32_t layer, int32_t x, int32_t y) {
    // With range {-2, -1, 3, 2} a row has 5 columns, and cell (0, 0) lies at (0 + 1) * 5 + (0 + 2)
    // = 7.
    const size_t index = size_t((y - grid.range[1]) * Columns(grid) + (x - grid.range[0]));
    ASSERT(index < grid.layers[layer].size());
    return index;
}

AgIdSet & Cell(AgGrid & grid, uint32_t layer, int32_t x, int32_t y) {
    return grid.layers[layer][CellIndex(grid, layer, x, y)];
}

void SetMember(AgIdSet & set, AgentId id, bool on) {
    const auto at = std::lower_bound(set.begin(), set.end(), id);
    const bool member = at != set.end() && *at == id;
    if (on && !member)
        set.insert(at, id);
    else if (!on && member)
        set.erase(at);
}

template <class Fn> void ForCells(const int8_t box[4], Fn fn) {
    for (int32_t y = box[1]; y < box[3]; ++y) {
        for (int32_t x = box[0]; x < box[2]; ++x)
            fn(x, y);
    }
}

// The limits are applied while the value is still a double, so a far position cannot overflow
// int8_t.
int8_t Clamp(double cell, int8_t low, int8_t high) {
    return int8_t(std::clamp(cell, double(low), double(high)));
}

// The distance a box lets the agent go along one axis before it must be registered anew.
double Room(const int8_t box[4], int axis, double p, double half, double v) {
    return v > 0 ? box[axis + 2] * double(AG_CELL_SIZE) - (p + half) : (p - half) - box[axis] * double(AG_CELL_SIZE);
}

} // namespace IAgGrid

using namespace IAgGrid;

void AgGridResize(AgTable & table, const int8_t range[4]) {
    AgGrid & grid = table.grid;
    std::copy(range, range + 4, grid.range);
    const size_t cells =
        size_t(std::max(0, Columns(grid))) * size_t(std::max(0, int32_t(grid.range[3]) - grid.range[1]));
    for (auto & layer : grid.layers)
        layer.assign(cells, AgIdSet{});
    // The agents standing on the old grid are registered on the new one.
    for (CAgent * agent : table.agents) {
        if (!agent)
            continue;
        // The new layers are empty, so the old boxes must be cleared first: AgGridMove would look
        // for the id in cells that may no longer exist, or take an equal box for no change and
        // register nothing.
        std::fill(&agent->boxes[0][0], &agent->boxes[0][0] + 8, int8_t(0));
        if (agent->IsPlaced() && !(agent->flags & AG_FLAG_REMOVED))
            AgUpdateCells(*agent, agent->Now());
    }
}

bool AgGridHolds(const AgTable & table, float x, float y) {
    const int8_t * range = table.grid.range;
    return x >= range[0] * AG_CELL_SIZE && x < range[2] * AG_CELL_SIZE && y >= range[1] * AG_CELL_SIZE &&
           y < range[3] * AG_CELL_SIZE;
}

void AgGridCellBox(const AgTable & table, float x, float y, float half, int8_t box[4]) {
    const int8_t * range = table.grid.range;
    const double cell = AG_CELL_SIZE;
    // An edge exactly on a border counts for the cell before it too. If cells were 100 wide, x 120
    // with half 20 would give ceil(1) - 1 = 0 and floor(1.4) + 1 = 2, so cells 0 and 1.
    box[0] = Clamp(std::ceil((double(x) - half) / cell) - 1, range[0], range[2]);
    box[1] = Clamp(std::ceil((double(y) - half) / cell) - 1, range[1], range[3]);
    box[2] = Clamp(std::floor((double(x) + half) / cell) + 1, range[0], range[2]);
    box[3] = Clamp(std::floor((double(y) + half) / cell) + 1, range[1], range[3]);
}

bool AgGridMove(AgTable & table, uint32_t layer, AgentId id, int8_t box[4], const int8_t to[4]) {
    if (std::equal(box, box + 4, to))
        return false;
    ForCells(box, [&](int32_t x, int32_t y) { SetMember(Cell(table.grid, layer, x, y), id, false); });
    ForCells(to, [&](int32_t x, int32_t y) { SetMember(Cell(table.grid, layer, x, y), id, true); });
    std::copy(to, to + 4, box);
    return true;
}

void AgGridCollect(const AgTable & table, uint32_t layer, const int8_t box[4], AgIdSet * set) {
    set->clear();
    const AgGrid & grid = table.grid;
    ForCells(box, [&](int32_t x, int32_t y) {
        const AgIdSet & cell = grid.layers[layer][CellIndex(grid, layer, x, y)];
        set->insert(set->end(), cell.begin(), cell.end());
    });
    // An agent spanning several cells was gathered once per cell; sorting and dropping repeats
    // gives the order that AgIdSetTest's binary search needs.
    std::sort(set->begin(), set->end());
    set->erase(std::unique(set->begin(), set->end()), set->end());
}

bool AgIdSetTest(const AgIdSet & set, AgentId id) {
    return std::binary_search(set.begin(), set.end(), id);
}

bool AgUpdateCells(CAgent & agent, uint32_t t) {
    AgContext * context = AgGetContext();
    AgTable & table = context->tables[agent.table];
    const AgentId id = agent.Id();
    const AgPosition p = agent.PositionAt(t);
    if (!agent.IsPlaced() || !AgPositionIsSet(p)) {
        const bool changed0 = AgGridMove(table, 0, id, agent.boxes[0], EMPTY_BOX);
        const bool changed1 = AgGridMove(table, 1, id, agent.boxes[1], EMPTY_BOX);
        agent.crossTime = 0;
        return changed0 || changed1;
    }
    const float half = AgKindApproach(agent.kind) * 0.5f + agent.radius;
    int8_t box[4];
    AgGridCellBox(table, p.x, p.y, half, box);
    const bool apart = (agent.flags & AG_FLAG_NO_LAYER0) != 0;
    bool changed = AgGridMove(table, 0, id, agent.boxes[0], apart ? EMPTY_BOX : box);
    // The call stands before the ||, so layer 1 is updated even when layer 0 has already changed.
    changed = AgGridMove(table, 1, id, agent.boxes[1], box) || changed;

    agent.crossTime = 0;
    const double point[2] = {p.x, p.y}, velocity[2] = {agent.velocity[0], agent.velocity[1]};
    double best = -1;
    for (int axis = 0; axis < 2; ++axis) {
        const double v = velocity[axis];
        if (v == 0)
            continue;
        double room = Room(agent.boxes[1], axis, point[axis], half, v);
        if (!apart)
            room = std::min(room, Room(agent.boxes[0], axis, point[axis], half, v));
        // A room of 50 at speed 200 per second gives 250 ms. The lower limit keeps the crossing in
        // the future, and the cap brings a very slow agent back after AG_CONTACT_MAX_MS.
        const double ms = std::max(1.0, std::ceil(std::min(std::max(room, 0.0) * 1000 / std::fabs(v), double(AG_CONTACT_MAX_MS))));
        best = best < 0 ? ms : std::min(best, ms);
    }
    if (best > 0) {
        agent.crossTime = t + uint32_t(best);
        if (agent.crossTime == 0)
            agent.crossTime = 1;
    }
    return changed;
}
