// Fixed-point bilinear row kernels built for the sse41 tier.
#include "resize/linear_fixed_kernels.inl"
