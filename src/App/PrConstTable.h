// Lookups that every definition table shares.
#pragma once
#include <cstddef>
#include <cstdint>

// The index of the definition whose stored number is `stored`, or the table's size.
template <class Def, size_t N>
uint32_t PrConstFindStored(const Def (&table)[N], uint32_t Def::*field, uint32_t stored) {
    for (uint32_t id = 0; id < N; ++id)
        if (table[id].*field == stored)
            return id;
    return uint32_t(N);
}

// The first definition of the group at or after `from`, or the table's size.
template <class Def, size_t N>
uint32_t PrConstNextOfGroup(const Def (&table)[N], uint32_t group, uint32_t from) {
    for (uint32_t id = from; id < N; ++id)
        if (table[id].group == group)
            return id;
    return uint32_t(N);
}
