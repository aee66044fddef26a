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
// On aarch64 and ppc64le an atomic sequence runs at full speed, and its
// instructions are counted from its code (see run_sequence).
// On ppc64le a step over a system call runs the next instruction too, and
// it is counted as two.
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
#include <cstdint>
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

#if defined(__aarch64__) || defined(__powerpc64__)
// A load-linked and store-conditional pair (aarch64's ldxr and stxr, ppc64's
// lwarx and stwcx.) never completes when it is stepped. Each step is an
// exception, and the return from it clears the reservation, so the store
// fails and the loop tries again for ever. glibc's start-up has such loops.
// So a sequence from such a load to its store runs at full speed, as a
// debugger runs it: to a breakpoint after the store, or at the target of a
// branch that leaves the sequence. The count is then the instructions from
// the load to where it stopped, on the one path that leads there. A process
// alone on its memory passes the store at its first try, as it would if it
// were not stepped. A page fault between the load and the store makes the
// store fail, stepped or not, and the loop's next pass is counted too.

using Insn = std::uint32_t;

// A sequence is at most this long, as debuggers take it.
constexpr int kSequence = 16;

#if defined(__aarch64__)
constexpr Insn kBreakpoint = 0xd4200000;  // brk #0

bool is_load_reserve(Insn i) {
    return (i & 0x3fc00000) == 0x08400000;
}
bool is_store_conditional(Insn i) {
    return (i & 0x3fc00000) == 0x08000000;
}

// The sign-extended field of the given width at bit 5, in instructions.
long field(Insn i, int width) {
    const long value = static_cast<long>((i >> 5) & ((1U << width) - 1));
    return value >= (1L << (width - 1)) ? value - (1L << width) : value;
}

// 1 where i is a conditional branch, with its offset in bytes; -1 where it
// is another branch, whose target cannot be known here; 0 otherwise.
int branch(Insn i, long *offset) {
    if ((i & 0xff000010) == 0x54000000 || (i & 0x7e000000) == 0x34000000) {  // b.cond, cbz
        *offset = field(i, 19) * 4;
        return 1;
    }
    if ((i & 0x7e000000) == 0x36000000) {  // tbz, tbnz
        *offset = field(i, 14) * 4;
        return 1;
    }
    return (i & 0x7c000000) == 0x14000000 || (i & 0xfe000000) == 0xd6000000 ? -1 : 0;
}
#else
constexpr Insn kBreakpoint = 0x7fe00008;  // trap

Insn primary(Insn i) {
    return i >> 26;
}
Insn extended(Insn i) {
    return (i >> 1) & 0x3ff;
}

bool is_load_reserve(Insn i) {  // lbarx, lharx, lwarx, ldarx, lqarx
    const Insn x = extended(i);
    return primary(i) == 31 && (x == 52 || x == 116 || x == 20 || x == 84 || x == 276);
}
bool is_store_conditional(Insn i) {  // stbcx., sthcx., stwcx., stdcx., stqcx.
    const Insn x = extended(i);
    return primary(i) == 31 && (i & 1) == 1 &&
           (x == 694 || x == 726 || x == 150 || x == 214 || x == 182);
}

// As for aarch64: bc, relative and without a link, is the conditional branch.
int branch(Insn i, long *offset) {
    if (primary(i) == 16 && (i & 3) == 0) {
        const long bd = static_cast<long>(i & 0xfffc);
        *offset = bd >= 0x8000 ? bd - 0x10000 : bd;
        return 1;
    }
    return primary(i) == 16 || primary(i) == 18 || primary(i) == 19 ? -1 : 0;
}
#endif

#if defined(__powerpc64__)
// A step over a system call instruction (sc, or scv) stops only after the
// instruction that follows it has run too. The processor takes no trace
// interrupt after a system call, and Linux reports no step at its exit.
bool is_system_call(Insn i) {
    return i == 0x44000002 || (i & 0xfffff01f) == 0x44000001;
}
#endif

// The instruction at addr, or at a breakpoint that replaces it. Both go
// through the 8-byte word that holds them.
bool peek(pid_t pid, unsigned long addr, Insn *insn) {
    const unsigned long base = addr & ~7UL;
    errno = 0;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the tracee's address
    const long word = ptrace(PTRACE_PEEKTEXT, pid, reinterpret_cast<void *>(base), nullptr);
    if (errno != 0) {
        return false;
    }
    std::memcpy(insn, reinterpret_cast<const unsigned char *>(&word) + (addr - base), sizeof *insn);
    return true;
}

bool poke(pid_t pid, unsigned long addr, Insn insn) {
    const unsigned long base = addr & ~7UL;
    errno = 0;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the tracee's address
    long word = ptrace(PTRACE_PEEKTEXT, pid, reinterpret_cast<void *>(base), nullptr);
    if (errno != 0) {
        return false;
    }
    std::memcpy(reinterpret_cast<unsigned char *>(&word) + (addr - base), &insn, sizeof insn);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the word, as ptrace takes it
    void *const data = reinterpret_cast<void *>(word);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the tracee's address
    return ptrace(PTRACE_POKETEXT, pid, reinterpret_cast<void *>(base), data) == 0;
}

// A place where a sequence can stop, and the instructions that it counts
// when it stops there.
struct Stop {
    unsigned long addr;
    unsigned long long count;
    Insn saved;
};

// What running a sequence came to.
enum class Sequence { none, ran, failed };

// This runs the sequence that begins at *at, where there is one, and adds
// its instructions to *steps. Then *at is where it stopped.
Sequence run_sequence(pid_t pid, unsigned long long *at, unsigned long long *steps) {
    const auto start = static_cast<unsigned long>(*at);
    Insn insn = 0;
    if (!peek(pid, start, &insn) || !is_load_reserve(insn)) {
        return Sequence::none;
    }
    Stop stops[kSequence + 1];
    int n = 0;
    int length = 0;
    for (int k = 1; k < kSequence && length == 0; ++k) {
        const unsigned long addr = start + 4UL * static_cast<unsigned long>(k);
        long offset = 0;
        if (!peek(pid, addr, &insn)) {
            return Sequence::failed;
        }
        const int kind = branch(insn, &offset);
        if (kind < 0) {
            return Sequence::failed;
        }
        if (kind > 0) {
            stops[n++] = {addr + static_cast<unsigned long>(offset),
                          static_cast<unsigned long long>(k) + 1, 0};
        }
        if (is_store_conditional(insn)) {
            length = k + 1;
        }
    }
    if (length == 0) {
        return Sequence::failed;
    }
    stops[n++] = {start + 4UL * static_cast<unsigned long>(length),
                  static_cast<unsigned long long>(length), 0};
    // A branch must leave the sequence: one back to the load would never
    // stop. No two ways may stop at one place, or the count is not known.
    for (int a = 0; a < n; ++a) {
        if (stops[a].addr >= start && stops[a].addr < stops[n - 1].addr) {
            return Sequence::failed;
        }
        for (int b = 0; b < a; ++b) {
            if (stops[a].addr == stops[b].addr) {
                return Sequence::failed;
            }
        }
    }
    // Only the breakpoints that were placed are taken out again.
    int placed = 0;
    bool ok = true;
    while (placed < n && ok) {
        ok = peek(pid, stops[placed].addr, &stops[placed].saved) &&
             poke(pid, stops[placed].addr, kBreakpoint);
        placed += ok ? 1 : 0;
    }
    int status = 0;
    ok = ok && ptrace(PTRACE_CONT, pid, nullptr, nullptr) == 0 && waitpid(pid, &status, 0) == pid &&
         WIFSTOPPED(status) && WSTOPSIG(status) == SIGTRAP;
    const unsigned long long now = ok ? pc(pid) : 0;
    while (placed > 0) {
        --placed;
        ok = poke(pid, stops[placed].addr, stops[placed].saved) && ok;
    }
    for (int s = 0; s < n && ok; ++s) {
        if (stops[s].addr == now) {
            *steps += stops[s].count;
            *at = now;
            return Sequence::ran;
        }
    }
    return Sequence::failed;
}
#endif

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
#if defined(__aarch64__) || defined(__powerpc64__)
        if (deliver == 0) {
            const Sequence ran = run_sequence(pid, &last_pc, &steps);
            if (ran == Sequence::failed) {
                (void)std::fprintf(stderr,
                                   "stepcount: %s has an atomic sequence at %#llx that it "
                                   "cannot run\n",
                                   argv[1], last_pc);
                return 1;
            }
            if (ran == Sequence::ran) {
                continue;
            }
        }
#endif
#if defined(__powerpc64__)
        Insn stepped = 0;
        const bool over_call =
            peek(pid, static_cast<unsigned long>(last_pc), &stepped) && is_system_call(stepped);
#endif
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
#if defined(__powerpc64__)
            // Unless it stopped right after the call, the step ran two.
            if (over_call && now != last_pc + 4) {
                ++steps;
            }
#endif
        }
        last_pc = now;
    }
    std::printf("before-exec %llu total %llu\n", before_exec, steps);
    return 0;
}
