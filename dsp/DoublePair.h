#pragma once

namespace tolvakor
{
// Two doubles worked on as one vector (left and right, two stems, two butterflies): each lane
// does exactly what the same scalar code would do, so the results are the same to the bit.
typedef double DoublePair __attribute__ ((vector_size (16)));
} // namespace tolvakor
