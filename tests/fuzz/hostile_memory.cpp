/*
 * Places test data flush against a no-access page, so a read one byte past the data faults at
 * once.
 */
#include "tests/fuzz/hostile_memory.h"
#include <string.h>

namespace {

const size_t kPage = 4096;

} // namespace

EdgeArena::EdgeArena(size_t pages, bool guardBefore) : bytes_(pages * kPage), guardBefore_(guardBefore)
{
    // One extra page is committed, then made no-access either before or after the data.
    region_ = static_cast<uint8_t *>(VirtualAlloc(nullptr, bytes_ + kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    if (guardBefore) {
        VirtualProtect(region_, kPage, PAGE_NOACCESS, &old);
        data_ = region_ + kPage;
    } else {
        VirtualProtect(region_ + bytes_, kPage, PAGE_NOACCESS, &old);
        data_ = region_;
    }
}

EdgeArena::~EdgeArena()
{
    VirtualFree(region_, 0, MEM_RELEASE);
}

void *EdgeArena::Place(size_t size, uint8_t fill)
{
    if (size > bytes_)
        return nullptr;
    // With a tail guard, the block ends at the guard: 100 bytes in a one-page arena start at
    // offset 3996.
    uint8_t *at = guardBefore_ ? data_ : data_ + bytes_ - size;
    memset(at, fill, size);
    return at;
}

bool EdgeArena::Holds(const void *address) const
{
    const uint8_t *a = static_cast<const uint8_t *>(address);
    return a >= data_ && a < data_ + bytes_;
}

