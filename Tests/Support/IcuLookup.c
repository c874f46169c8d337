/* Loaded first into every test process (LD_PRELOAD, see
 * cmake/QzTestFirebird.cmake): answers the embedded database engine's search
 * for an ICU library at once.
 *
 * The engine looks for ICU by trying the library names of some eighty
 * versions in turn (libicuuc.so.4_19, libicuuc.so.419, ... up to the one
 * installed), about 950 loads per process. Each failed load of a bare name
 * searches every library folder and maps and unmaps the loader's cache; the
 * unmapping stops every thread of the process, and the search costs a
 * second or more of system time in each process that opens a database: in
 * the tests, most of their system time. Here a bare ICU name that is not
 * in ICU's folder is loaded by its full path in that folder, which fails
 * with one look at one file and leaves the loader's usual error message;
 * every other load goes on unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#ifndef QZ_ICU_DIR
#error "QZ_ICU_DIR: the folder of the installed ICU libraries"
#endif

void *dlopen(const char *file, int flags)
{
    static void *(*next)(const char *, int);
    if (!next)
        next = (void *(*)(const char *, int))dlsym(RTLD_NEXT, "dlopen");
    if (file && !strchr(file, '/') && strncmp(file, "libicu", 6) == 0) {
        char path[512];
        if (snprintf(path, sizeof path, "%s/%s", QZ_ICU_DIR, file) < (int)sizeof path && access(path, F_OK) != 0)
            return next(path, flags);
    }
    return next(file, flags);
}
