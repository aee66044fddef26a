// A fault the check must catch: a header that only Linux has, included
// outside __linux__ code.
#include <sys/prctl.h>
#include <unistd.h>

int main() {
    return prctl(PR_GET_TIMERSLACK) < 0 ? 1 : 0;
}
