// The control of the system-call case (syscall_test.cpp): a program built
// as the launcher is, from the same settings (see CMakeLists.txt), whose
// main only hands its arguments to execvp. What the C library does for any
// program that starts and runs execvp, it does here; whatever else the
// launcher does, traced the same way, is the launcher's own.

#include <unistd.h>

int main(int argc, char *argv[]) {
    constexpr int kNotStarted = 127;
    if (argc > 1) {
        (void)execvp(argv[1], argv + 1);
    }
    return kNotStarted;
}
