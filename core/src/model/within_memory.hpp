// Work that may run out of memory, as a value. The WebAssembly heap is bounded
// (4 GiB): a request past it (std::bad_alloc), or a container or text asked to
// grow past what it can hold (std::length_error), ends the work with a plain
// sentence for the user instead of an exception, which would reach the page as
// a bare number. What the work had allocated is given back as the exception
// unwinds it. Every entry point of the core that may meet a large input, and
// every binding that allocates on the page's behalf, goes through tryWithin:
// nothing else catches allocation failures.
//
//     Within<CsvTable> t = tryWithin(sentence, [&] { return parseCsv(text); });
//     if (!t) return t.failure;  // the sentence
//     use(*t.value);
#pragma once

#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace quillmere {

template <class T>
struct Within {
    std::optional<T> value;       // the work's value (std::monostate for work that gives none)
    std::u16string_view failure;  // the sentence when memory ran out, else empty

    explicit operator bool() const { return value.has_value(); }

    // The value, or `onFailure(failure)` when memory ran out.
    template <class F>
    T valueOr(F&& onFailure) && {
        return value ? std::move(*value) : std::forward<F>(onFailure)(failure);
    }
};

// Runs `work()`: its value, or, when memory ran out on the way, `sentence`.
template <class Work>
auto tryWithin(std::u16string_view sentence, Work&& work) {
    using R = std::invoke_result_t<Work>;
    using T = std::conditional_t<std::is_void_v<R>, std::monostate, std::remove_cvref_t<R>>;
    try {
        if constexpr (std::is_void_v<R>) {
            std::forward<Work>(work)();
            return Within<T>{T{}, {}};
        } else {
            return Within<T>{std::forward<Work>(work)(), {}};
        }
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return Within<T>{std::nullopt, sentence};
}

// The same for work whose failure the caller words itself (or reports as a number).
template <class Work>
auto tryWithin(Work&& work) {
    return tryWithin(std::u16string_view(), std::forward<Work>(work));
}

}  // namespace quillmere
