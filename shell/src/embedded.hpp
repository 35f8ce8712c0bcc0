// The table that the build generates from the page root (tools/embed_assets.cpp
// writes it): every page file Brotli-compressed under its key, the script hashes
// for the content security policy, and the two bridge scripts.
#ifndef QUILLMERE_SHELL_EMBEDDED_HPP
#define QUILLMERE_SHELL_EMBEDDED_HPP

#include <cstddef>
#include <span>
#include <string_view>

namespace quillmere::shell::embedded {

struct Asset {
    std::string_view key;         // "/index.html", "/core/ach.js", ...
    std::string_view compressed;  // one Brotli stream
    std::size_t size;             // uncompressed size in bytes
};

struct PageHashes {
    std::string_view key;                      // a markup page's key
    std::span<const std::string_view> hashes;  // its own inline scripts
};

extern const std::span<const Asset> kAssets;                   // sorted by key
extern const std::span<const std::string_view> kScriptHashes;  // "'sha256-...'"
extern const std::span<const PageHashes> kPageHashes;          // sorted by key
extern const std::string_view kBridgeScript;                   // shell/src/bridge.js
extern const std::string_view kDialogScript;                   // shell/src/bridge-dialog.js

}  // namespace quillmere::shell::embedded

#endif
