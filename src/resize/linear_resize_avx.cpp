// Bilinear resize driver built for the avx tier.
#include "resize/linear_resize.inl"
