// run: start a command with SIGINT and SIGQUIT at their default action.
// A disposition of SIG_IGN survives exec, and a non-interactive shell gives
// its background jobs both signals ignored; a script cannot reset them, so
// the reset is done here, once, and the command is exec'd in our place.

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/uio.h>
#include <unistd.h>

int main(int argc, char *argv[]) {
    constexpr int kNoCommand = 1;     // nothing to start
    constexpr int kNotStarted = 127;  // the shell's "not found", for every failed exec

    // Whatever our caller set, the command starts at the defaults; every
    // other disposition and the blocked set pass through as received.
    (void)signal(SIGINT, SIG_DFL);
    (void)signal(SIGQUIT, SIG_DFL);

    // The rest of our own vector is the command's, in place; the count is
    // signed, so an empty vector (argc 0) stops here before argv is read.
    --argc;
    ++argv;
    if (argc <= 0) {
        exit(kNoCommand);
    }

    (void)execvp(argv[0], argv);

    // Only failure gets here, and nothing will inherit what is set now: a
    // reader of stderr that has gone must not turn 127 into SIGPIPE.
    (void)signal(SIGPIPE, SIG_IGN);
    // The line goes out in one call, whatever the word's length, so that the
    // lines of failures at the same time never mix. stdio would not promise
    // that: an unbuffered stderr is written in pieces of its buffer's size
    // (80 bytes in musl, 8192 in glibc). The word is bytes, never a format.
    char tail[] = ": Command not found\n";
    iovec line[] = {{argv[0], strlen(argv[0])}, {tail, sizeof tail - 1}};
    (void)writev(STDERR_FILENO, line, 2);
    exit(kNotStarted);
}
