// Nearest-neighbour resize built for the ssse3 tier.
#include "resize/nearest_resize.inl"
