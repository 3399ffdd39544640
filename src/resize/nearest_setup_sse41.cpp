// Nearest-neighbour setup built for the sse41 tier.
#include "resize/nearest_setup.inl"
