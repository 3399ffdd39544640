// The heap functions behind the aligned allocator, in a constant table.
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
