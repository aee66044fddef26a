// This file is linked into the launcher of the sanitizer builds only.
// AddressSanitizer's run time catches SIGSEGV, SIGBUS and SIGFPE by default.
// That would put an ignored one of them back to its default action in the
// command, because the exec resets a caught signal. The launcher must pass
// every disposition but those of SIGINT and SIGQUIT through as it received
// them, so the run time is told to leave these signals alone. A fault in
// the launcher still ends it, by the signal, and fails the test.
//
// The run time also sets the soft core limit to 0 on a 64-bit system, so
// that a crash does not dump its large shadow memory. The command would then
// get that limit instead of the caller's, so the run time is told to keep it.

// The name is the run time's. The run time calls this function, where it is
// defined, for its defaults.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" const char *__asan_default_options();

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" const char *__asan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:disable_coredump=0";
}
