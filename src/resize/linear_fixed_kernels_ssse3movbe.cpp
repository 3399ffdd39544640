// Fixed-point bilinear row kernels built for the ssse3movbe tier.
#include "resize/linear_fixed_kernels.inl"
