// Nearest-neighbour setup built for the ssse3movbe tier.
#include "resize/nearest_setup.inl"
