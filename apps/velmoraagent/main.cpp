#include <sys/stat.h>

int main() {
    // What the agent and its clients write holds passwords and data: ours alone.
    ::umask(077);
    return 0;
}
