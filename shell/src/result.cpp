// The text of an operating system's error, shared by every failure of the shell.
#include "result.hpp"

#include <cstring>

namespace quillmere::shell {

std::string os_error_text(int err) {
    return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

}  // namespace quillmere::shell
