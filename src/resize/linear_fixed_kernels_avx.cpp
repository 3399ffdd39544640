// Fixed-point bilinear row kernels built for the avx tier.
#include "resize/linear_fixed_kernels.inl"
