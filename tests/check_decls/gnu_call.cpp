// A fault the check must catch: a GNU-only call outside __linux__ code, in a
// unit that asks for POSIX 2008 with XSI (-D_XOPEN_SOURCE=700).
#include <fcntl.h>
#include <unistd.h>

int main() {
    int fds[2];
    return pipe2(fds, O_CLOEXEC);
}
