// Resize size queries built for the ssse3movbe tier.
#include "resize/resize_query.inl"
