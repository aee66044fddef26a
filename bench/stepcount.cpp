// This program counts the user-space instructions of one start by
// single-stepping it under ptrace. It is for machines where perf cannot count.
//
//   stepcount PROGRAM [ARG...]
//
// It starts PROGRAM (found along PATH) with the ARGs, with standard output
// sent to /dev/null. It steps PROGRAM until it execs another program, or to
// its end if it execs none. Then it lets the process run on, waits, and
// prints one line:
//
//   before-exec N total M
//
// Here N is the number of instructions from the start of PROGRAM to its exec
// of another program. M is the number of all the instructions that were
// stepped. For a launcher M is the same as N. For a program that execs none,
// M is the whole start, and N is 0. Stepping costs tens of microseconds an
// instruction, so the program that a launcher starts is not stepped. A
// repeated string instruction (rep movs and its kind) stops the stepping at
// each of its iterations. It is counted once, as the processor counts it.
// The program runs on Linux on x86-64, i386, aarch64, s390x and ppc64le,
// where the kernel single-steps a process. The kernels for 32-bit arm and
// riscv64 cannot.

#include <elf.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The instruction pointer of a stopped tracee.
unsigned long long pc(pid_t pid) {
#if defined(__x86_64__) || defined(__i386__)
    user_regs_struct regs{};
    (void)ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
#if defined(__x86_64__)
    return regs.rip;
#else
    return static_cast<unsigned long long>(regs.eip);
#endif
#else
    // The general registers in the kernel's order (NT_PRSTATUS): aarch64's
    // x0 to x30, sp and pc; s390x's PSW mask and address first; ppc64's r0
    // to r31 and nip. The array is larger than any of them.
    unsigned long regs[64] = {};
    iovec io{regs, sizeof regs};
    // The register set's number goes where ptrace takes an address.
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a number, never dereferenced
    void *const set = reinterpret_cast<void *>(static_cast<unsigned long>(NT_PRSTATUS));
    (void)ptrace(PTRACE_GETREGSET, pid, set, &io);
#if defined(__aarch64__)
    return regs[32];
#elif defined(__s390x__)
    return regs[1];
#elif defined(__powerpc64__)
    return regs[32];
#else
#error "stepcount reads the program counter of x86, aarch64, s390x and ppc64 only"
#endif
#endif
}

[[noreturn]] void child(char *argv[]) {
    (void)ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    const int null = open("/dev/null", O_WRONLY);
    (void)dup2(null, STDOUT_FILENO);
    (void)raise(SIGSTOP);  // the tracer sets its options meanwhile
    // cppcheck takes raise for a function that never returns.
    // cppcheck-suppress unreachableCode
    (void)execvp(argv[0], argv);
    _exit(127);
}

bool is_exec_event(int status) {
    return WIFSTOPPED(status) && status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8));
}

}  // namespace

int main(int argc, char *argv[]) {
    if (argc < 2) {
        (void)std::fprintf(stderr, "usage: stepcount PROGRAM [ARG...]\n");
        return 2;
    }
    // The tracer and the tracee run on one processor. Each step is a
    // hand-over between the two, and it is three times as fast when no other
    // processor must be woken.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(static_cast<unsigned>(sched_getcpu()), &one);
    (void)sched_setaffinity(0, sizeof one, &one);

    const pid_t pid = fork();
    if (pid == 0) {
        child(argv + 1);
    }
    int status = 0;
    (void)waitpid(pid, &status, 0);  // stopped by its own SIGSTOP
    (void)ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    (void)ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    (void)waitpid(pid, &status, 0);
    if (!is_exec_event(status)) {
        (void)std::fprintf(stderr, "stepcount: %s did not start\n", argv[1]);
        return 1;
    }

    unsigned long long steps = 0;
    unsigned long long before_exec = 0;
    unsigned long long last_pc = pc(pid);
    int deliver = 0;
    while (true) {
        if (ptrace(PTRACE_SINGLESTEP, pid, nullptr, deliver) != 0) {
            (void)std::fprintf(stderr, "stepcount: cannot single-step %s: %s\n", argv[1],
                               std::strerror(errno));
            return 1;
        }
        deliver = 0;
        if (waitpid(pid, &status, 0) != pid || WIFEXITED(status)) {
            break;
        }
        if (WIFSIGNALED(status)) {
            // The count would cover only a part of the start, so the
            // program says so and gives none.
            (void)std::fprintf(stderr, "stepcount: %s was killed by signal %d after %llu steps\n",
                               argv[1], WTERMSIG(status), steps);
            return 1;
        }
        if (is_exec_event(status)) {
            // The step that ended in the exec was its syscall instruction.
            // From here on the instructions are the started program's.
            ++steps;
            before_exec = steps;
            (void)ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
            (void)waitpid(pid, &status, 0);
            break;
        }
        if (WSTOPSIG(status) != SIGTRAP) {
            deliver = WSTOPSIG(status);  // the tracee's own signal, passed on
            continue;
        }
        const unsigned long long now = pc(pid);
        if (now != last_pc) {
            ++steps;
        }
        last_pc = now;
    }
    std::printf("before-exec %llu total %llu\n", before_exec, steps);
    return 0;
}
