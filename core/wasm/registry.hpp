// Objects of the core that the page holds by number (analyses, undo steps,
// CSV tables, generated files, file buffers, export runs): one registry per
// kind. Handle 0 never names an object, so the page's 0 reads as "none". An
// object keeps its address while it is held (the map's nodes do not move),
// so a pointer from find stays good until that handle is released.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

namespace quillmere::wasm {

template <class T>
class Registry {
public:
    // Keeps `value` under a new handle.
    uint32_t put(T value) {
        items_.insert_or_assign(++last_, std::move(value));
        return last_;
    }

    // Keeps `value` under `handle` (one given out before), in place of what it held.
    void putAt(uint32_t handle, T value) { items_.insert_or_assign(handle, std::move(value)); }

    // The object behind `handle`, or null (never given, or released).
    T* find(uint32_t handle) {
        auto it = items_.find(handle);
        return it == items_.end() ? nullptr : &it->second;
    }

    // Takes the object out: the handle names nothing afterwards.
    std::optional<T> take(uint32_t handle) {
        auto it = items_.find(handle);
        if (it == items_.end()) return std::nullopt;
        std::optional<T> out(std::move(it->second));
        items_.erase(it);
        return out;
    }

    void release(uint32_t handle) { items_.erase(handle); }
    void clear() { items_.clear(); }

private:
    std::unordered_map<uint32_t, T> items_;
    uint32_t last_ = 0;
};

}  // namespace quillmere::wasm
