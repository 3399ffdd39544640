// Bilinear resize driver built for the avx2 tier.
#include "resize/linear_resize.inl"
