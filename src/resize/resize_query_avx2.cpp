// Resize size queries built for the avx2 tier.
#include "resize/resize_query.inl"
