// run: start a command with SIGINT and SIGQUIT at their default action.
//
// An exec keeps a signal ignored when it was ignored before. A shell without
// job control makes every background job ignore both of these, and a script
// cannot undo that. So this program resets them, once, and then execs the
// command in its own place.

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/uio.h>
#include <unistd.h>

int main(int argc, char *argv[]) {
    constexpr int kNoCommand = 1;     // There is nothing to start.
    constexpr int kNotStarted = 127;  // The shell's "not found", for any failed exec.

    // The command starts with these two at their defaults, whatever the
    // caller set. Every other disposition, and the set of blocked signals,
    // passes through as it was received.
    (void)signal(SIGINT, SIG_DFL);
    (void)signal(SIGQUIT, SIG_DFL);

    // The rest of this program's vector is the command's, used in place.
    // The count is signed, so an empty vector (argc 0) stops here, before
    // argv is read.
    --argc;
    ++argv;
    if (argc <= 0) {
        exit(kNoCommand);
    }

    (void)execvp(argv[0], argv);

    // Only a failure gets here, and nothing will inherit what is set now.
    // A reader of stderr that has gone, or a log at the caller's file size
    // limit, must not turn the status 127 into death by a signal.
    (void)signal(SIGPIPE, SIG_IGN);
    (void)signal(SIGXFSZ, SIG_IGN);
    // One call for the whole line, not stdio, which may write it in pieces
    // that another process's line could land between. The word is written
    // as bytes, never used as a format.
    char tail[] = ": Command not found\n";
    iovec line[] = {{argv[0], strlen(argv[0])}, {tail, sizeof tail - 1}};
    if (writev(STDERR_FILENO, line, 2) < 0) {
        // Nothing more can be said, and the status is 127 all the same.
    }
    exit(kNotStarted);
}
