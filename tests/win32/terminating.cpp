// The program's terminate handler at work: an exception that leaves a function that
// may not throw ends the run, as in any C++ program, and the handler tells the user.

#include <stdexcept>

namespace {

void raise() {
    throw std::runtime_error("nothing catches this");
}

void mayNotThrow() noexcept {
    raise();
}

} // namespace

int main() {
    mayNotThrow();
}
