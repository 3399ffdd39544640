// Aligned allocator built for the ssse3 tier.
#include "cpu/aligned_alloc.inl"
