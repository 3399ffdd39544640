// Bilinear setup built for the sse2 tier.
#include "resize/linear_setup.inl"
