// Bilinear setup built for the avx2 tier.
#include "resize/linear_setup.inl"
