// Bilinear resize driver built for the generic tier.
#include "resize/linear_resize.inl"
