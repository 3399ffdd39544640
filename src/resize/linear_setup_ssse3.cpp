// Bilinear setup built for the ssse3 tier.
#include "resize/linear_setup.inl"
