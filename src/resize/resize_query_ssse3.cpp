// Resize size queries built for the ssse3 tier.
#include "resize/resize_query.inl"
