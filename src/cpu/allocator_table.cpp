/*
 * Binds the aligned allocator's heap table to the C library's functions.
 */
#include "cpu/allocator_table.h"

#include <cstdlib>

namespace zelk {

const AllocatorTable kAllocatorTable = {std::malloc, std::calloc, std::realloc, std::free};

}  // namespace zelk
