// Nearest-neighbour resize built for the avx2 tier.
#include "resize/nearest_resize.inl"
