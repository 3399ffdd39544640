// Nearest-neighbour setup built for the ssse3 tier.
#include "resize/nearest_setup.inl"
