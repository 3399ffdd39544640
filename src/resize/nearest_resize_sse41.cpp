// Nearest-neighbour resize built for the sse41 tier.
#include "resize/nearest_resize.inl"
