// Float-family bilinear row kernels built for the sse2 tier.
#include "resize/linear_float_kernels.inl"
