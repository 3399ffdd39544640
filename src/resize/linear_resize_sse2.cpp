// Bilinear resize driver built for the sse2 tier.
#include "resize/linear_resize.inl"
