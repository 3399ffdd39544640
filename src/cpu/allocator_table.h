// The heap functions behind the aligned allocator, in a constant table.
// The table's definition (allocator_table.cpp) is a link unit of its own,
// kept out of the engine archive: the library and the tool link the C
// library's heap, test programs link a table that can fail or record
// chosen allocations (tests/support/scripted_allocator.*).
#pragma once

#include <cstddef>

namespace zelk {

struct AllocatorTable {
    void* (*allocate)(std::size_t size);
    void* (*allocateZeroed)(std::size_t count, std::size_t size);
    void* (*reallocate)(void* ptr, std::size_t size);
    void (*release)(void* ptr);
};

extern const AllocatorTable kAllocatorTable;

}  // namespace zelk
