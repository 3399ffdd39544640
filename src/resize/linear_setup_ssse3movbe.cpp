// Bilinear setup built for the ssse3movbe tier.
#include "resize/linear_setup.inl"
