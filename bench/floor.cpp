// floor: the least that a launcher can be, as the benchmark's yardstick.
//
// No C library and no start-up code: the kernel enters _start, which sets
// SIGINT and SIGQUIT to their default action with two rt_sigaction calls
// and execs argv[1] with execve (a path: there is no PATH search), exiting
// 127 if that returns and 1 without a command. x86-64 Linux only.

namespace {

constexpr long kRtSigaction = 13;
constexpr long kExecve = 59;
constexpr long kExit = 60;
constexpr long kSigint = 2;
constexpr long kSigquit = 3;

// The kernel's struct sigaction on x86-64; all zero is SIG_DFL, no flags.
struct KernelSigaction {
    unsigned long handler;
    unsigned long flags;
    unsigned long restorer;
    unsigned long mask;
};

long syscall4(long number, long a, long b, long c, long d) {
    long result = 0;
    register long r10 asm("r10") = d;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10)
                 : "rcx", "r11", "memory");
    return result;
}

[[noreturn]] void exit_with(long status) {
    (void)syscall4(kExit, status, 0, 0, 0);
    __builtin_unreachable();
}

}  // namespace

// The initial stack: argc, then argv and its null, then envp.
extern "C" [[noreturn]] void floor_main(long *stack) {
    const KernelSigaction dfl{};
    (void)syscall4(kRtSigaction, kSigint, reinterpret_cast<long>(&dfl), 0, sizeof dfl.mask);
    (void)syscall4(kRtSigaction, kSigquit, reinterpret_cast<long>(&dfl), 0, sizeof dfl.mask);
    const long argc = stack[0];
    if (argc < 2) {
        exit_with(1);
    }
    char **argv = reinterpret_cast<char **>(stack + 1);
    char **envp = argv + argc + 1;
    (void)syscall4(kExecve, reinterpret_cast<long>(argv[1]), reinterpret_cast<long>(argv + 1),
                   reinterpret_cast<long>(envp), 0);
    exit_with(127);
}

// The entry point: hand the stack pointer over, aligned as the ABI wants.
asm(".globl _start\n"
    "_start:\n"
    "    mov %rsp, %rdi\n"
    "    and $-16, %rsp\n"
    "    call floor_main\n");
