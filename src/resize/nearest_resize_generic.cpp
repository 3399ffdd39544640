// Nearest-neighbour resize built for the generic tier.
#include "resize/nearest_resize.inl"
