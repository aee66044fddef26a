// The floor is the least that a launcher can be. The benchmark uses it as a
// yardstick.
//
// It has no C library and no start-up code. The kernel enters _start, which
// sets SIGINT and SIGQUIT to their default action with two rt_sigaction
// calls. Then it execs argv[1] with execve. The word is a path, since there
// is no PATH search. The floor exits 127 if execve returns, and 1 without a
// command. It runs on Linux on x86-64, i386, aarch64, 32-bit arm, s390x,
// ppc64le and riscv64. Each of these has its own system call numbers,
// calling sequence and entry point below.

namespace {

#if defined(__x86_64__)
constexpr long kRtSigaction = 13;
constexpr long kExecve = 59;
constexpr long kExit = 60;
#elif defined(__aarch64__) || (defined(__riscv) && __riscv_xlen == 64)
// The generic table, which newer CPUs share.
constexpr long kRtSigaction = 134;
constexpr long kExecve = 221;
constexpr long kExit = 93;
#elif defined(__powerpc64__)
constexpr long kRtSigaction = 173;
constexpr long kExecve = 11;
constexpr long kExit = 1;
#elif defined(__i386__) || defined(__arm__) || defined(__s390x__)
// The old i386 numbers, which 32-bit arm's EABI and s390x kept.
constexpr long kRtSigaction = 174;
constexpr long kExecve = 11;
constexpr long kExit = 1;
#else
#error "floor knows the system calls of x86-64, i386, aarch64, arm, s390x, ppc64le and riscv64"
#endif
constexpr long kSigint = 2;
constexpr long kSigquit = 3;

// This is the kernel's struct sigaction, where all zero is SIG_DFL with no
// flags. On each of these CPUs it has a handler and flags, and a restorer word
// on all but riscv64. Then comes the 64-bit mask, whose size rt_sigaction is
// told.
struct KernelSigaction {
    unsigned long handler;
    unsigned long flags;
    unsigned long restorer;
    unsigned long long mask;
};

// This makes a system call with four arguments. The number and the arguments
// go in the registers that the CPU's Linux ABI names. The result, which is
// unused, is left in the first argument's register or in the accumulator.
long syscall4(long number, long a, long b, long c, long d) {
#if defined(__x86_64__)
    long result = 0;
    register long r10 asm("r10") = d;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10)
                 : "rcx", "r11", "memory");
    return result;
#elif defined(__i386__)
    long result = 0;
    asm volatile("int $0x80"
                 : "=a"(result)
                 : "a"(number), "b"(a), "c"(b), "d"(c), "S"(d)
                 : "memory");
    return result;
#elif defined(__aarch64__)
    register long x8 asm("x8") = number;
    register long x0 asm("x0") = a;
    register long x1 asm("x1") = b;
    register long x2 asm("x2") = c;
    register long x3 asm("x3") = d;
    asm volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3) : "memory");
    return x0;
#elif defined(__arm__)
    register long r7 asm("r7") = number;
    register long r0 asm("r0") = a;
    register long r1 asm("r1") = b;
    register long r2 asm("r2") = c;
    register long r3 asm("r3") = d;
    asm volatile("svc #0" : "+r"(r0) : "r"(r7), "r"(r1), "r"(r2), "r"(r3) : "memory");
    return r0;
#elif defined(__s390x__)
    register long r1 asm("r1") = number;
    register long r2 asm("r2") = a;
    register long r3 asm("r3") = b;
    register long r4 asm("r4") = c;
    register long r5 asm("r5") = d;
    asm volatile("svc 0" : "+r"(r2) : "r"(r1), "r"(r3), "r"(r4), "r"(r5) : "memory");
    return r2;
#elif defined(__powerpc64__)
    // The kernel may change the number's register, the volatile registers up
    // to r12, the first field of the condition register (its error flag), and
    // more.
    register long r0 asm("r0") = number;
    register long r3 asm("r3") = a;
    register long r4 asm("r4") = b;
    register long r5 asm("r5") = c;
    register long r6 asm("r6") = d;
    asm volatile("sc"
                 : "+r"(r0), "+r"(r3), "+r"(r4), "+r"(r5), "+r"(r6)
                 :
                 : "memory", "cr0", "ctr", "xer", "r7", "r8", "r9", "r10", "r11", "r12");
    return r3;
#elif defined(__riscv)
    register long a7 asm("a7") = number;
    register long a0 asm("a0") = a;
    register long a1 asm("a1") = b;
    register long a2 asm("a2") = c;
    register long a3 asm("a3") = d;
    asm volatile("ecall" : "+r"(a0) : "r"(a7), "r"(a1), "r"(a2), "r"(a3) : "memory");
    return a0;
#endif
}

[[noreturn]] void exit_with(long status) {
    (void)syscall4(kExit, status, 0, 0, 0);
    __builtin_unreachable();
}

}  // namespace

// The initial stack holds argc, then argv and its null pointer, then envp.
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

// This is the entry point. The kernel leaves the stack pointer at argc,
// aligned to 16 bytes. The pointer is handed to floor_main as the ABI passes
// a first argument.
#if defined(__x86_64__)
asm(".globl _start\n"
    "_start:\n"
    "    mov %rsp, %rdi\n"
    "    and $-16, %rsp\n"
    "    call floor_main\n");
#elif defined(__i386__)
// The argument goes on the stack, below 12 bytes that keep the call's 16-byte
// alignment.
asm(".globl _start\n"
    "_start:\n"
    "    mov %esp, %eax\n"
    "    and $-16, %esp\n"
    "    sub $12, %esp\n"
    "    push %eax\n"
    "    call floor_main\n");
#elif defined(__aarch64__)
asm(".globl _start\n"
    "_start:\n"
    "    mov x0, sp\n"
    "    bl floor_main\n");
#elif defined(__arm__)
// A function symbol, so that its address says Thumb where the code is.
asm(".globl _start\n"
    ".type _start, %function\n"
    "_start:\n"
    "    mov r0, sp\n"
    "    bl floor_main\n");
#elif defined(__s390x__)
// The callee may save registers in the 160 bytes above its stack pointer.
asm(".globl _start\n"
    "_start:\n"
    "    lgr %r2, %r15\n"
    "    aghi %r15, -160\n"
    "    brasl %r14, floor_main\n");
#elif defined(__powerpc64__)
// The kernel enters at the address in r12, from which the TOC pointer (r2)
// is found; the callee gets a 32-byte frame with a null back chain.
asm(".globl _start\n"
    "_start:\n"
    "    addis 2, 12, .TOC.-_start@ha\n"
    "    addi 2, 2, .TOC.-_start@l\n"
    "    mr 3, 1\n"
    "    li 0, 0\n"
    "    stdu 0, -32(1)\n"
    "    bl floor_main\n");
#elif defined(__riscv)
// The floor keeps no data, so the global pointer (gp) is not set up.
asm(".globl _start\n"
    "_start:\n"
    "    mv a0, sp\n"
    "    call floor_main\n");
#endif
