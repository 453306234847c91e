#include "platform/core/handle.h"

#include <vector>

namespace platform {

namespace {

struct SlotTable {
    // Current generation of every slot; a live instance holds its slot's generation.
    std::vector<std::uint32_t> generations;
    std::vector<std::uint32_t> freeSlots;
};

SlotTable& Table() {
    // Never destroyed: objects owned by static engines may die after it otherwise.
    static SlotTable* table = new SlotTable();
    return *table;
}

}  // namespace

Handled::Handled() {
    SlotTable& table = Table();
    if (!table.freeSlots.empty()) {
        slot = table.freeSlots.back();
        table.freeSlots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(table.generations.size());
        table.generations.push_back(1);
    }
    generation = table.generations[slot];
}

Handled::Handled(const Handled&) : Handled() {}

Handled::~Handled() {
    SlotTable& table = Table();
    std::uint32_t& current = table.generations[slot];
    ++current;
    if (current == 0) {
        current = 1;  // 0 is the null handle's generation
    }
    table.freeSlots.push_back(slot);
}

bool Handled::IsLive(std::uint32_t slot, std::uint32_t generation) {
    const SlotTable& table = Table();
    return slot < table.generations.size() && table.generations[slot] == generation;
}

}  // namespace platform
