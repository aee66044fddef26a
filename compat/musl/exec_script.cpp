// The shell fallback of execvp, for the musl build.
//
// POSIX has execvp hand a file that it finds, but that has no executable
// format, to the shell, as if by execl(<sh>, arg0, file, arg1, ...,
// (char *)0). Such a file is a script without a "#!" line, and execve fails
// on it with ENOEXEC. glibc's execvp does this; musl's returns instead.
//
// The musl build links this file, and has the linker send every execve call
// in the program here (ld --wrap=execve). So musl keeps its own search along
// PATH, and each file that the search tries gets the fallback.

#include <errno.h>
#include <stddef.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

// The names are the linker's. With --wrap=execve, a call of execve reaches
// __wrap_execve, and __real_execve is the C library's execve.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int __real_execve(const char *path, char *const argv[], char *const envp[]);
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int __wrap_execve(const char *path, char *const argv[], char *const envp[]);

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int __wrap_execve(const char *path, char *const argv[], char *const envp[]) {
    // A relative path that begins with a dash or a plus would reach the
    // program that runs the file as options, not as a file. That program is
    // the shell here, or the interpreter of a "#!" line, to which the kernel
    // hands the path as it was given. An empty entry in PATH makes the word
    // "-c" the path "-c", and "sh -c ARG" runs ARG. The shell reads "+s" as
    // options too. So such a path goes as "./path", from the first execve
    // on. Any other path goes as it was found.
    const bool guard = path[0] == '-' || path[0] == '+';
    if (!guard) {
        (void)__real_execve(path, argv, envp);
        if (errno != ENOEXEC) {
            return -1;
        }
    }

    size_t argc = 0;
    while (argv[argc] != nullptr) {
        ++argc;
    }
    // One mapping holds the shell's vector and then the file's path. The
    // vector is the command's, with the file put in after entry 0, and a
    // null at the end: at most argc + 3 pointers. The path has "./" before
    // it where it is guarded. The mapping is in pages of its own, not on the
    // stack, because the kernel accepts a vector that fills most of a small
    // stack, and a copy there would overflow it.
    const size_t path_len = strlen(path);
    const size_t pointers = (argc + 3) * sizeof(char *);
    const size_t size = pointers + path_len + 3;
    // An anonymous mapping takes no file, and -1 is what portable code
    // passes for it.
    // cppcheck-suppress invalidFunctionArg
    void *pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
        return -1;  // errno is mmap's. The start fails, and the search ends.
    }
    char **sh_argv = static_cast<char **>(pages);
    char *file = static_cast<char *>(pages) + pointers;
    char *at = file;
    if (guard) {
        *at++ = '.';
        *at++ = '/';
    }
    memcpy(at, path, path_len + 1);

    // An unguarded path gets here only because its execve failed with
    // ENOEXEC.
    int failure = ENOEXEC;
    if (guard) {
        (void)__real_execve(file, argv, envp);
        failure = errno;
    }
    if (failure == ENOEXEC) {
        // Entry 0 is the shell's own name, as glibc has it, and not the
        // command word. A word that begins with a dash would make the shell a
        // login shell, and a login shell reads the profile files first.
        const char *sh_path = "/bin/sh";
        sh_argv[0] = const_cast<char *>(sh_path);
        sh_argv[1] = file;
        for (size_t i = 1; i <= argc; ++i) {
            sh_argv[i + 1] = argv[i];
        }
        if (argc == 0) {
            sh_argv[2] = nullptr;
        }
        (void)__real_execve(sh_path, sh_argv, envp);
        // The shell did not start. Its error is the one that the search goes
        // by, as in glibc. So a shell that is missing or may not be run
        // (ENOENT, EACCES) lets the search go on to the next entry in PATH.
        failure = errno;
    }
    (void)munmap(pages, size);
    errno = failure;
    return -1;
}
