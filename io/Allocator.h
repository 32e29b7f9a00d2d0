// How the C library's allocator keeps memory the program frees.
#pragma once

namespace tvk::io {

// The freed memory the allocator keeps, in each thread's arena, before it
// gives any back.
inline constexpr long long kFreedMemoryKept = 128LL << 20;

// The kernel's mesher takes and frees a block of half a megabyte for every
// face it meshes, and its other algorithms work alike. With the C library's
// default the freed top of the heap goes back to the system each time and the
// next face takes it again page by page, which costs a meshed part of
// thousands of faces a third of its time or more. This keeps up to
// 128 MB of freed memory for reuse, grows the heap in steps of 16 MB and
// serves only blocks of 32 MB and more from separate mappings, which go back
// at once. Call it once at the start of the program, before its threads.
void keepFreedMemoryForReuse();

}  // namespace tvk::io
