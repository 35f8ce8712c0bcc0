// The one result type of the shell: a value, or one plain message sentence.
#ifndef QUILLMERE_SHELL_RESULT_HPP
#define QUILLMERE_SHELL_RESULT_HPP

#include <optional>
#include <string>
#include <utility>

namespace quillmere::shell {

// A value or one message sentence; never both.
template <class T>
struct Result {
    std::optional<T> value;
    std::string error;
    static Result ok(T v) { return {std::move(v), {}}; }
    static Result fail(std::string message) { return {std::nullopt, std::move(message)}; }
    bool has_value() const { return value.has_value(); }
    explicit operator bool() const { return value.has_value(); }
};

// The value of a result that carries nothing but success.
struct Nothing {};

// A failure of one result type as a failure of another.
struct Failure {
    std::string message;
    template <class T>
    operator Result<T>() && {
        return Result<T>::fail(std::move(message));
    }
};
inline Failure failure(std::string message) { return {std::move(message)}; }
template <class T>
Failure failure(Result<T> failed) {
    return {std::move(failed.error)};
}

// "<system text> (os error N)" for an errno value.
std::string os_error_text(int err);

// The failure for an errno value.
inline Failure os_failure(int err) { return {os_error_text(err)}; }

}  // namespace quillmere::shell

#endif
