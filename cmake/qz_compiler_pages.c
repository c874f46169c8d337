/* Loaded into the compilers of the build (LD_PRELOAD, cmake/QzCompilerPages.cmake):
 * it changes how the compiler's memory is mapped, never what it maps, so the
 * objects are the same byte for byte.
 *
 * - An anonymous mapping of 1 MB or more is marked for transparent huge
 *   pages (MADV_HUGEPAGE). GCC's collector takes its memory 2 MB at a time,
 *   and a batch of ours touches 0.7 to 1.7 GB of it: page by page that is
 *   hundreds of thousands of page faults, with huge pages a quarter of them.
 *   Where the kernel's huge pages are off ("never"), the advice does nothing.
 * - A file mapping of 16 MB or more is filled in one go (MAP_POPULATE): the
 *   only such file a compiler maps is the precompiled header (120 to 150 MB),
 *   whose pages it reads nearly all of anyway; taken fault by fault, that
 *   was most of the cost of loading it.
 *
 * On a virtual machine where a page fault is dear these cut a clean build's
 * CPU time by a fifth or more; elsewhere they cost nothing. Every other call
 * goes to the C library's mmap unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <sys/mman.h>
#include <sys/types.h>

#define QZ_HUGE_PAGES_FROM ((size_t)1 << 20)
#define QZ_POPULATE_FROM ((size_t)16 << 20)

typedef void *(*qz_mmap_fn)(void *, size_t, int, int, int, off_t);

void *mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    static qz_mmap_fn next;
    if (!next)
        next = (qz_mmap_fn)dlsym(RTLD_NEXT, "mmap");
    const int anonymous = (flags & MAP_ANONYMOUS) != 0;
    if (!anonymous && length >= QZ_POPULATE_FROM)
        flags |= MAP_POPULATE;
    void *mapped = next(addr, length, prot, flags, fd, offset);
    if (mapped != MAP_FAILED && anonymous && length >= QZ_HUGE_PAGES_FROM)
        madvise(mapped, length, MADV_HUGEPAGE);
    return mapped;
}

void *mmap64(void *addr, size_t length, int prot, int flags, int fd, off_t offset) __attribute__((alias("mmap")));
