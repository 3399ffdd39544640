// Aligned allocator built for the sse2 tier.
#include "cpu/aligned_alloc.inl"
