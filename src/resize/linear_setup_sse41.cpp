// Bilinear setup built for the sse41 tier.
#include "resize/linear_setup.inl"
