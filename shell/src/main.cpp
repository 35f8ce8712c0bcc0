/*
 * Hands control to run(); a failure there ends the process with kFailureStatus instead of
 * returning here.
 */
#include "lib.hpp"

int main() {
    quillmere::shell::run();
    return 0;
}
