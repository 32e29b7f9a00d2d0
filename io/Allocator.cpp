#include "io/Allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tvk::io {

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  // Setting these also ends the library's own adjustment of the thresholds,
  // which otherwise follows the largest block freed so far.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, int(kFreedMemoryKept));
  mallopt(M_TOP_PAD, 16 << 20);
#endif
}

}  // namespace tvk::io
