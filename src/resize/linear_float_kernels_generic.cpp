// Float-family bilinear row kernels built for the generic tier.
#include "resize/linear_float_kernels.inl"
