// The control of the one-write case (behaviour_test.cpp): a started program
// that writes its one argument to standard error in one write, as the
// launcher writes its line. It exits 0 when the write took the whole
// argument. Otherwise it says on standard output what the write gave, and it
// exits 1.

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char *argv[]) {
    if (argc != 2) {
        return 2;
    }
    const size_t size = strlen(argv[1]);
    const ssize_t written = write(STDERR_FILENO, argv[1], size);
    if (written == static_cast<ssize_t>(size)) {
        return 0;
    }
    if (written < 0) {
        (void)printf("the write failed: %s (errno %d)\n", strerror(errno), errno);
    } else {
        (void)printf("the write took %zd of %zu bytes\n", written, size);
    }
    return 1;
}
