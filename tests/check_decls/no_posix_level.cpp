// A fault the check must catch: POSIX calls and macros in a unit that asks
// for no POSIX level (no _XOPEN_SOURCE), which Linux's g++ hides by
// defining _GNU_SOURCE for every unit.
#include <signal.h>
#include <stdio.h>

int main() {
    sigset_t none;
    (void)sigemptyset(&none);
    (void)sigprocmask(SIG_BLOCK, &none, nullptr);
    return fileno(stdout) == 1 ? 0 : 1;
}
