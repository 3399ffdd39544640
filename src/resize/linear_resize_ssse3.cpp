// Bilinear resize driver built for the ssse3 tier.
#include "resize/linear_resize.inl"
