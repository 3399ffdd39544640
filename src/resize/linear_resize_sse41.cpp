// Bilinear resize driver built for the sse41 tier.
#include "resize/linear_resize.inl"
