// Nearest-neighbour resize built for the sse2 tier.
#include "resize/nearest_resize.inl"
