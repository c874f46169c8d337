/* The program qzServer as a service manager starts it: it blocks SIGTERM,
 * SIGINT and SIGHUP and becomes the server program qzServerMain beside it
 * (main.cpp), in the same process, with the same arguments.
 *
 * The server program loads a hundred libraries and runs their initialisers
 * before its main begins, a tenth of a second in which a stop signal would
 * end it by the signal's default action, or be taken by a library's own
 * handler. This program is linked statically: it runs its first instruction
 * at once, and a signal blocked here stays blocked, and waits, across the
 * exec, until the server program reads it (qzStopSignals.h). */

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    sigprocmask(SIG_BLOCK, &stopSignals, NULL);
    (void)argc;

    static const char program[] = "qzServerMain";
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    char *slash = length > 0 ? memrchr(path, '/', (size_t)length) : NULL;
    if (!slash || (size_t)(slash + 1 - path) + sizeof program > sizeof path) {
        fprintf(stderr, "qzServer: 找不到程序所在的文件夹：%s\n", strerror(errno));
        return 1;
    }
    memcpy(slash + 1, program, sizeof program);
    execv(path, argv);
    fprintf(stderr, "qzServer: 不能运行 %s：%s\n", path, strerror(errno));
    return 1;
}
