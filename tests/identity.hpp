// Which open file a descriptor refers to, as one line of text: the same text
// for two descriptors that share an open file description, and a different
// one for another file opened at the same number. Used by the probe to
// report its descriptors and by the tests to say what they handed over.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// "DEV:INO flags F offset N" (offset "-" where the file has none, as for a
// pipe), or "" when fd is not open.
inline std::string identity(int fd) {
    struct stat st {};
    const int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fstat(fd, &st) != 0) {
        return "";
    }
    const off_t offset = lseek(fd, 0, SEEK_CUR);
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + " flags " +
           std::to_string(flags) + " offset " + (offset < 0 ? "-" : std::to_string(offset));
}
