// Aligned allocator built for the generic tier.
#include "cpu/aligned_alloc.inl"
