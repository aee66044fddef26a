// The shell fallback of execvp, for the musl build.
//
// POSIX has execvp run a file that it finds but that is no executable format
// (execve fails with ENOEXEC: a script with no "#!" line) by the shell, as if
// by execl(<sh>, arg0, file, arg1, ..., (char *)0). glibc's execvp does;
// musl's returns instead. The musl build links this file and has the linker
// send every execve call in the program here (ld --wrap=execve), so musl
// keeps its own search along PATH and each file that it tries gets the
// fallback.

#include <errno.h>
#include <stddef.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

// The names are the linker's: with --wrap=execve, a call of execve reaches
// __wrap_execve, and __real_execve is the C library's execve.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int __real_execve(const char *path, char *const argv[], char *const envp[]);
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int __wrap_execve(const char *path, char *const argv[], char *const envp[]);

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int __wrap_execve(const char *path, char *const argv[], char *const envp[]) {
    (void)__real_execve(path, argv, envp);
    if (errno != ENOEXEC) {
        return -1;
    }

    size_t argc = 0;
    while (argv[argc] != nullptr) {
        ++argc;
    }
    // The shell's vector is the command's with the file put in after entry
    // 0, and the null: at most argc + 3 pointers. It goes in pages of its
    // own, not on the stack: the kernel accepts a vector that fills most of
    // a small stack, and a copy there would overflow it. A path that begins
    // with a dash is handed over as "./path", which the shell cannot take
    // for an option (an empty entry of PATH makes "-c" the path of "-c").
    const size_t path_len = strlen(path);
    const size_t pointers = (argc + 3) * sizeof(char *);
    const size_t size = pointers + path_len + 3;
    // An anonymous map takes no file; -1 is what portable code passes.
    // cppcheck-suppress invalidFunctionArg
    void *pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
        return -1;  // errno is mmap's: the start fails, and the search ends
    }
    char **sh_argv = static_cast<char **>(pages);
    char *file = static_cast<char *>(pages) + pointers;
    char *at = file;
    if (path[0] == '-') {
        *at++ = '.';
        *at++ = '/';
    }
    memcpy(at, path, path_len + 1);
    // Entry 0 is the shell's own name, as glibc has it, and not the command
    // word: a word that begins with a dash would make the shell a login
    // shell, which reads the profile files first.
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
    // The shell did not start. Its error is the one the search goes by, as
    // in glibc: a shell that is missing or may not be run (ENOENT, EACCES)
    // lets the search go on to the next directory of PATH.
    const int shell_errno = errno;
    (void)munmap(pages, size);
    errno = shell_errno;
    return -1;
}
