// Entry point of the tarvo executable.
#include <cstdio>

int main() {
    std::puts("tarvo: nothing to run yet");
    return 0;
}
