// Resize size queries built for the generic tier.
#include "resize/resize_query.inl"
