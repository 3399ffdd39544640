// Fixed-point bilinear row kernels built for the avx2 tier.
#include "resize/linear_fixed_kernels.inl"
