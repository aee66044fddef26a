// run: start a command with SIGINT and SIGQUIT at their default action.
//
// A signal that is ignored stays ignored across exec, and a non-interactive
// shell starts every background job with SIGINT and SIGQUIT ignored. A job
// that is a shell script cannot undo that, since a shell may not reset a
// signal that was ignored when it started; a program would have to reset
// its own. run puts the two signals back to their default action and then
// execs the command in its own place, so the command keeps run's pid,
// parent, descriptors, working directory and environment, and its exit
// status (or the signal that kills it) is what the caller sees. run writes
// something of its own only when the command cannot be started.

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char *argv[]) {
    // No command word was given: there is nothing to start.
    constexpr int kNoCommand = 1;
    // The command was not started, whatever the reason: the shell's status
    // for a command not found, used also where a shell would use 126.
    constexpr int kNotStarted = 127;

    // Both resets come first, so that the command starts with the default
    // actions whatever our caller had set. Every other disposition and the
    // blocked set pass through the exec as we received them.
    (void)signal(SIGINT, SIG_DFL);
    (void)signal(SIGQUIT, SIG_DFL);

    // Drop our own name; what is left is the command's own argument vector,
    // ending at our terminating null pointer. The count is signed, so a start
    // with an empty vector ends here too, before any entry is read. (Linux
    // 5.18 and later hand such a start one empty word instead, which ends
    // here all the same; Cygwin 3.5 and later refuse to exec it at all.)
    --argc;
    ++argv;
    if (argc <= 0) {
        exit(kNoCommand);
    }

    // execvp looks the word up along PATH unless it holds a slash, and passes
    // the environment on. It returns only on failure.
    (void)execvp(argv[0], argv);

    // No command will run in this process now, so nothing inherits what we
    // set from here on. A standard error whose reader has gone must not turn
    // the failed start into a death by SIGPIPE: the status is 127 whether or
    // not the line could be written.
    (void)signal(SIGPIPE, SIG_IGN);
    // The word goes in as an argument, never as the format.
    (void)fprintf(stderr, "%s: Command not found\n", argv[0]);
    exit(kNotStarted);
}
