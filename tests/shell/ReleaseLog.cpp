/*
 * Records when watched addresses go back to the allocator. Watch enters an address and a name in a
 * fixed table, releases reach NoteRelease through the replaced operator delete or an
 * AddressSanitizer hook, and Released turns the recorded slots into names. All logs share the one
 * static table, which is emptied at construction and destruction. Under AddressSanitizer the hook
 * goes in with the first Ready call, so Ready has to come before the releases of interest.
 */
#include "ReleaseLog.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define SHELLTEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SHELLTEST_ASAN 1
#endif
#endif

#if defined(SHELLTEST_ASAN)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

constexpr int kMaxWatched = 32;

// Read by every release in the process, from any thread: atomics only, no allocation.
struct Table {
    std::atomic<const void*> objects[kMaxWatched];
    const char* names[kMaxWatched] = {};
    std::atomic<int> order[kMaxWatched];
    std::atomic<int> watched{0};
    std::atomic<int> released{0};
};
// Initialised at compile time, so operator delete can use it even while other static objects are
// being constructed.
constinit Table s_table;

void Clear()
{
    // Goes to zero first, so a release that starts now scans no slots while they are being
    // cleared.
    s_table.watched.store(0);
    for (auto& object : s_table.objects)
        object.store(nullptr);
    s_table.released.store(0);
}

void NoteRelease(const void* storage)
{
    if (!storage)
        return;
    // Pairs with the release store at the end of Watch: whoever reads a count of n also sees slots
    // 0 to n - 1 filled.
    const int watched = s_table.watched.load(std::memory_order_acquire);
    for (int i = 0; i < watched; ++i) {
        const void* expected = storage;
        // Only the first release counts: the address may be handed out again later.
        if (s_table.objects[i].compare_exchange_strong(expected, nullptr)) {
            const int at = s_table.released.fetch_add(1);
            if (at < kMaxWatched)
                s_table.order[at].store(i);
            return;
        }
    }
}

#if defined(SHELLTEST_ASAN)
// AddressSanitizer owns operator new and delete; it reports every release to these hooks.
void IgnoreAllocation(const volatile void*, std::size_t) {}
void SeeRelease(const volatile void* storage) { NoteRelease(const_cast<const void*>(storage)); }
#endif

bool InstallHooks()
{
#if defined(SHELLTEST_ASAN)
    // The static limits installation to once per process; a result of zero means failure.
    static const bool s_bInstalled = __sanitizer_install_malloc_and_free_hooks(IgnoreAllocation, SeeRelease) != 0;
    return s_bInstalled;
#else
    return true;
#endif
}

}  // namespace

#if !defined(SHELLTEST_ASAN)
// Without the sanitizer the test program's own operator new and delete see the releases.
void* operator new(std::size_t size)
{
    // malloc(0) may return null, which would be mistaken for exhausted memory.
    if (void* storage = std::malloc(size ? size : 1))
        return storage;
    throw std::bad_alloc();
}
void operator delete(void* storage) noexcept
{
    // Noted before the free: afterwards another thread could receive and watch the same address,
    // and the note would hit the wrong object.
    NoteRelease(storage);
    std::free(storage);
}
void operator delete(void* storage, std::size_t) noexcept
{
    NoteRelease(storage);
    std::free(storage);
}
#endif

namespace shelltest {

ReleaseLog::ReleaseLog() { Clear(); }

ReleaseLog::~ReleaseLog() { Clear(); }

bool ReleaseLog::Ready() const { return InstallHooks(); }

void ReleaseLog::Watch(const void* object, const char* name)
{
    const int at = s_table.watched.load();
    if (!object || at >= kMaxWatched)
        return;
    s_table.names[at] = name;
    s_table.objects[at].store(object);
    s_table.watched.store(at + 1, std::memory_order_release);
}

std::vector<std::string> ReleaseLog::Released() const
{
    std::vector<std::string> names;
    const int released = s_table.released.load();
    for (int i = 0; i < released && i < kMaxWatched; ++i)
        names.emplace_back(s_table.names[s_table.order[i].load()]);
    return names;
}

}  // namespace shelltest
