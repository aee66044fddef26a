// The shell fallback of execvp, for the musl build.
//
// POSIX has execvp run a file that it finds but that is no executable format
// (execve fails with ENOEXEC: a script with no "#!" line) by the shell, as if
// by execl(<sh>, arg0, file, arg1, ..., (char *)0). glibc's execvp does;
// musl's returns instead. The musl build links this file and has the linker
// send every execve call in the program here (ld --wrap=execve), so musl
// keeps its own search along PATH and each file that it tries gets the
// fallback.

#include <alloca.h>
#include <errno.h>
#include <stddef.h>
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
    // 0, and the null: at most argc + 3 pointers. The kernel accepted argv,
    // pointers included, within a quarter of the stack limit, so the copy
    // fits on the stack, and nothing is allocated on the way to the exec.
    // alloca rather than malloc: it cannot fail for want of heap and leaves
    // nothing to free if the exec fails; its size is bounded as above.
    // cppcheck-suppress allocaCalled
    char **sh_argv = static_cast<char **>(alloca((argc + 3) * sizeof(char *)));
    // Entry 0 is the shell's own name, as glibc has it, and not the command
    // word: a word that begins with a dash would make the shell a login
    // shell, which reads the profile files first.
    const char *sh_path = "/bin/sh";
    sh_argv[0] = const_cast<char *>(sh_path);
    sh_argv[1] = const_cast<char *>(path);
    for (size_t i = 1; i <= argc; ++i) {
        sh_argv[i + 1] = argv[i];
    }
    if (argc == 0) {
        sh_argv[2] = nullptr;
    }
    (void)__real_execve(sh_path, sh_argv, envp);
    // The shell did not start either; the caller sees why the file did not,
    // so that musl's search goes on or ends as it would have.
    errno = ENOEXEC;
    return -1;
}
