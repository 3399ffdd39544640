// Nearest-neighbour setup built for the avx tier.
#include "resize/nearest_setup.inl"
