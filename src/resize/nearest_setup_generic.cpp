// Nearest-neighbour setup built for the generic tier.
#include "resize/nearest_setup.inl"
