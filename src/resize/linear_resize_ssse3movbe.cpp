// Bilinear resize driver built for the ssse3movbe tier.
#include "resize/linear_resize.inl"
