// Nearest-neighbour setup built for the sse2 tier.
#include "resize/nearest_setup.inl"
