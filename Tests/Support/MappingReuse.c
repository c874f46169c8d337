/* Loaded into every test process (LD_PRELOAD, see cmake/QzTestFirebird.cmake):
 * keeps the small anonymous mappings a process gives back and hands them out
 * again, instead of letting the kernel unmap and map them anew.
 *
 * The embedded database engine takes the memory of its pools in extents of
 * 64 KB (and some of 68 KB), each mapped and unmapped on its own as pools
 * are made and dropped: a test that opens a few hundred databases made some
 * 4,800 munmap calls. In a process with
 * several threads each one stops every thread for the flush of the
 * translation buffers, and the pages of the next mapping fault in again;
 * that was about a third of such a test's CPU.
 *
 * Only mappings made by mmap(NULL, len, PROT_READ | PROT_WRITE,
 * MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) of a few pages to 256 KB are followed.
 * When the whole of one is unmapped it is kept (up to QZ_KEPT_BYTES in all),
 * and the next such mmap of the same length gets it back, cleared to zero as
 * a new mapping would be. A mapping is forgotten as soon as anything else
 * touches it: a munmap of a part of it or of a range that overlaps it,
 * mprotect, mremap, or an mmap at a fixed address over it; a kept one is then
 * unmapped first, so the call finds what it would have found without this
 * library. Every other call goes on to the C library unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/types.h>

#define QZ_TRACKED 16384
#define QZ_BUCKETS 4096
#define QZ_CHUNK_SHIFT 18 /* buckets by 256 KB of address, the longest mapping followed */
#define QZ_KEPT_BYTES (32u << 20)
#define QZ_PAGE 4096u
#define QZ_MAX_LENGTH (256u << 10)

typedef void *(*MmapFunction)(void *, size_t, int, int, int, off_t);
typedef int (*MunmapFunction)(void *, size_t);
typedef int (*MprotectFunction)(void *, size_t, int);
typedef void *(*MremapFunction)(void *, size_t, size_t, int, ...);

/* A followed mapping: in use by the process, or kept for the next mmap of its
 * length. Each is in the bucket of its start address; a kept one is also in
 * the list of kept mappings of its length. */
struct Mapping {
    uintptr_t start;
    size_t length;
    int kept;
    struct Mapping *nextInBucket;
    struct Mapping *previousKept;
    struct Mapping *nextKept;
};

static pthread_mutex_t mappingsLock = PTHREAD_MUTEX_INITIALIZER;
static struct Mapping pool[QZ_TRACKED];
static int poolUsed;
static struct Mapping *freeMappings;
static struct Mapping *buckets[QZ_BUCKETS];
static struct Mapping *keptByPages[QZ_MAX_LENGTH / QZ_PAGE + 1];
static size_t keptBytes;

static MmapFunction nextMmap(void)
{
    static MmapFunction next;
    if (!next)
        next = (MmapFunction)dlsym(RTLD_NEXT, "mmap");
    return next;
}

static MunmapFunction nextMunmap(void)
{
    static MunmapFunction next;
    if (!next)
        next = (MunmapFunction)dlsym(RTLD_NEXT, "munmap");
    return next;
}

static int isReusable(void *addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    return addr == NULL && prot == (PROT_READ | PROT_WRITE) && flags == (MAP_PRIVATE | MAP_ANONYMOUS)
           && fd == -1 && offset == 0 && length >= QZ_PAGE && length <= QZ_MAX_LENGTH
           && length % QZ_PAGE == 0;
}

static struct Mapping **bucketOf(uintptr_t address)
{
    return &buckets[(address >> QZ_CHUNK_SHIFT) & (QZ_BUCKETS - 1)];
}

static void follow(uintptr_t start, size_t length)
{
    struct Mapping *mapping = freeMappings;
    if (mapping)
        freeMappings = mapping->nextInBucket;
    else if (poolUsed < QZ_TRACKED)
        mapping = &pool[poolUsed++];
    else
        return; /* left to the kernel like any other mapping */
    struct Mapping **bucket = bucketOf(start);
    *mapping = (struct Mapping){start, length, 0, *bucket, NULL, NULL};
    *bucket = mapping;
}

static struct Mapping *followed(uintptr_t start)
{
    for (struct Mapping *mapping = *bucketOf(start); mapping; mapping = mapping->nextInBucket)
        if (mapping->start == start)
            return mapping;
    return NULL;
}

static void keep(struct Mapping *mapping)
{
    struct Mapping **list = &keptByPages[mapping->length / QZ_PAGE];
    mapping->kept = 1;
    mapping->previousKept = NULL;
    mapping->nextKept = *list;
    if (*list)
        (*list)->previousKept = mapping;
    *list = mapping;
    keptBytes += mapping->length;
}

static void unkeep(struct Mapping *mapping)
{
    if (mapping->previousKept)
        mapping->previousKept->nextKept = mapping->nextKept;
    else
        keptByPages[mapping->length / QZ_PAGE] = mapping->nextKept;
    if (mapping->nextKept)
        mapping->nextKept->previousKept = mapping->previousKept;
    mapping->kept = 0;
    keptBytes -= mapping->length;
}

/* Forgets every mapping that overlaps [addr, addr + length); the lock is held.
 * A kept one is memory the process gave back, which it would no longer have
 * without this library: it is unmapped now (unless unmapKept is 0, when the
 * kernel has already given its range out again), so that the caller's call
 * meets the same address space as it would have. */
static void forgetOverlapping(void *addr, size_t length, int unmapKept)
{
    const uintptr_t start = (uintptr_t)addr;
    const uintptr_t end = start + (length ? length : 1);
    /* A mapping that overlaps the range starts at most QZ_MAX_LENGTH before it. */
    const uintptr_t firstChunk = (start > QZ_MAX_LENGTH ? start - QZ_MAX_LENGTH : 0) >> QZ_CHUNK_SHIFT;
    const uintptr_t lastChunk = (end - 1) >> QZ_CHUNK_SHIFT;
    const uintptr_t count = lastChunk - firstChunk + 1 < QZ_BUCKETS ? lastChunk - firstChunk + 1 : QZ_BUCKETS;
    for (uintptr_t chunk = firstChunk; chunk < firstChunk + count; ++chunk) {
        struct Mapping **link = &buckets[chunk & (QZ_BUCKETS - 1)];
        while (*link) {
            struct Mapping *mapping = *link;
            if (mapping->start >= end || start >= mapping->start + mapping->length) {
                link = &mapping->nextInBucket;
                continue;
            }
            if (mapping->kept) {
                unkeep(mapping);
                if (unmapKept)
                    nextMunmap()((void *)mapping->start, mapping->length);
            }
            *link = mapping->nextInBucket;
            mapping->nextInBucket = freeMappings;
            freeMappings = mapping;
        }
    }
}

/* Forgets, under the lock, what a call about to change [addr, addr + length)
 * touches. */
static void forgetBefore(void *addr, size_t length)
{
    pthread_mutex_lock(&mappingsLock);
    forgetOverlapping(addr, length, 1);
    pthread_mutex_unlock(&mappingsLock);
}

static void lockForFork(void) { pthread_mutex_lock(&mappingsLock); }
static void unlockAfterFork(void) { pthread_mutex_unlock(&mappingsLock); }

__attribute__((constructor)) static void registerForkHandlers(void)
{
    /* A child forked while another thread holds the lock would wait for it
     * for ever at its first munmap. */
    pthread_atfork(lockForFork, unlockAfterFork, unlockAfterFork);
}

void *mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    const int reusable = isReusable(addr, length, prot, flags, fd, offset);
    if (reusable) {
        pthread_mutex_lock(&mappingsLock);
        struct Mapping *mapping = keptByPages[length / QZ_PAGE];
        void *found = NULL;
        if (mapping) {
            unkeep(mapping);
            found = (void *)mapping->start;
        }
        pthread_mutex_unlock(&mappingsLock);
        if (found) {
            memset(found, 0, length);
            return found;
        }
    }
    if (flags & (MAP_FIXED | MAP_FIXED_NOREPLACE))
        forgetBefore(addr, length);
    void *result = nextMmap()(addr, length, prot, flags, fd, offset);
    if (reusable && result != MAP_FAILED) {
        pthread_mutex_lock(&mappingsLock);
        /* Anything still followed at this address was unmapped behind our
         * back (a direct system call): the kernel has just given the range
         * out again. */
        forgetOverlapping(result, length, 0);
        follow((uintptr_t)result, length);
        pthread_mutex_unlock(&mappingsLock);
    }
    return result;
}

void *mmap64(void *addr, size_t length, int prot, int flags, int fd, off_t offset)
    __attribute__((alias("mmap")));

int munmap(void *addr, size_t length)
{
    pthread_mutex_lock(&mappingsLock);
    struct Mapping *mapping = followed((uintptr_t)addr);
    if (mapping && mapping->length == length && !mapping->kept && keptBytes + length <= QZ_KEPT_BYTES) {
        keep(mapping);
        pthread_mutex_unlock(&mappingsLock);
        return 0;
    }
    forgetOverlapping(addr, length, 1);
    pthread_mutex_unlock(&mappingsLock);
    return nextMunmap()(addr, length);
}

int mprotect(void *addr, size_t length, int prot)
{
    static MprotectFunction next;
    if (!next)
        next = (MprotectFunction)dlsym(RTLD_NEXT, "mprotect");
    forgetBefore(addr, length);
    return next(addr, length, prot);
}

void *mremap(void *oldAddress, size_t oldLength, size_t newLength, int flags, ...)
{
    static MremapFunction next;
    if (!next)
        next = (MremapFunction)dlsym(RTLD_NEXT, "mremap");
    void *newAddress = NULL;
    if (flags & MREMAP_FIXED) {
        va_list rest;
        va_start(rest, flags);
        newAddress = va_arg(rest, void *);
        va_end(rest);
    }
    forgetBefore(oldAddress, oldLength);
    if (newAddress)
        forgetBefore(newAddress, newLength);
    return (flags & MREMAP_FIXED) ? next(oldAddress, oldLength, newLength, flags, newAddress)
                                  : next(oldAddress, oldLength, newLength, flags);
}
