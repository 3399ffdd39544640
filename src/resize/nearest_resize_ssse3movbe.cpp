// Nearest-neighbour resize built for the ssse3movbe tier.
#include "resize/nearest_resize.inl"
