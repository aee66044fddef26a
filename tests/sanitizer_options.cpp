// Linked into the launcher of the sanitizer builds only. AddressSanitizer's
// run time catches SIGSEGV, SIGBUS and SIGFPE by default, which would put an
// ignored one back to its default action in the command (a caught signal
// is reset by the exec); the launcher must pass every disposition but
// SIGINT's and SIGQUIT's through as received, so the run time leaves them.
// A fault in the launcher still ends it, by the signal, and fails the test.

// The name is the run time's: it calls this, where defined, for its defaults.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" const char *__asan_default_options();

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" const char *__asan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0";
}
