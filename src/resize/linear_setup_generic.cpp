// Bilinear setup built for the generic tier.
#include "resize/linear_setup.inl"
