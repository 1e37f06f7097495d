// Memory an application might hand the source: structures whose last byte
// is the last readable one before a no-access page, buffers that start
// right after one, and global-memory containers and handles of every
// hostile kind.
#pragma once
#include <windows.h>
#include <stddef.h>
#include <stdint.h>

// A run of readable pages with a no-access page after it (tail) or before
// it (head).
class EdgeArena {
public:
    EdgeArena(size_t pages, bool guardBefore);
    ~EdgeArena();
    // Room for size bytes, placed against the no-access page; filled with
    // `fill`. Null when size exceeds the arena.
    void *Place(size_t size, uint8_t fill = 0);
    size_t capacity() const { return bytes_; }
    bool Holds(const void *address) const;

private:
    uint8_t *region_ = nullptr;
    uint8_t *data_ = nullptr;
    size_t bytes_ = 0;
    bool guardBefore_ = false;
};

// Kinds of container handle an application can pass in TW_CAPABILITY.
enum HandleKind {
    HANDLE_NULL,
    HANDLE_FREED,          // a block already given back
    HANDLE_SOUND,          // the right container, sensible values
    HANDLE_WRONG_CONTYPE,  // a sound container of another type than ConType says
    HANDLE_TOO_SHORT,      // fewer bytes than its header needs
    HANDLE_ABSURD_COUNT,   // NumItems far beyond the block
    HANDLE_LOCKED,         // sound, and still locked by the application
    HANDLE_NOT_GLOBAL,     // a plain pointer, not a global handle
    HANDLE_RANDOM_BYTES,   // a block of random length and content
    HANDLE_KINDS
};
