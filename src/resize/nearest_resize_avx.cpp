// Nearest-neighbour resize built for the avx tier.
#include "resize/nearest_resize.inl"
