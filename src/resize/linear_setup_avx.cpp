// Bilinear setup built for the avx tier.
#include "resize/linear_setup.inl"
