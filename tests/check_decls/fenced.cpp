// What the check must let pass: POSIX asked for (-D_XOPEN_SOURCE=700), and
// the GNU-only call and Linux-only header fenced under __linux__.
#include <unistd.h>

#ifdef __linux__
#include <fcntl.h>
#include <sys/prctl.h>
#endif

int main() {
    int fds[2];
#ifdef __linux__
    if (prctl(PR_GET_TIMERSLACK) < 0) {
        return 1;
    }
    return pipe2(fds, O_CLOEXEC);
#else
    return pipe(fds);
#endif
}
