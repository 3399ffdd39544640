// Nearest-neighbour setup built for the avx2 tier.
#include "resize/nearest_setup.inl"
