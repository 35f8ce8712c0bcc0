// Lookup and decompression of the embedded page, and the policy sent with it.
#include "assets.hpp"

#include <brotli/decode.h>

#include <algorithm>

#include "config.hpp"
#include "embedded.hpp"

namespace quillmere::shell {

namespace {

// Answers for the embedded page from constant tables. A request path becomes a key in
// key_for_path, and the same key then finds the compressed bytes, the content type and the page's
// script hashes. Table lookups go through one binary search, which relies on the tables being
// sorted by key. No state is kept between calls, so they can come in any order.
template <class Table>
auto find_key(const Table& table, std::string_view key) {
    const auto it = std::lower_bound(table.begin(), table.end(), key,
                                     [](const auto& entry, std::string_view k) { return entry.key < k; });
    // lower_bound stops at the first key not less than the wanted one, which may be a different
    // key: with "/a" and "/c" stored, "/b" lands on "/c" and must give null.
    return it != table.end() && it->key == key ? &*it : nullptr;
}

// Only `s` is folded to lower case, so `suffix` must already be lower case to match.
bool ends_with_ci(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    s = s.substr(s.size() - suffix.size());
    return std::equal(s.begin(), s.end(), suffix.begin(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

}  // namespace

std::optional<std::string> asset_bytes(std::string_view key) {
    const embedded::Asset* asset = find_key(embedded::kAssets, key);
    if (!asset) return std::nullopt;
    std::string out(asset->size, '\0');
    // `size` goes in as the room in the buffer and comes back as the number of bytes written, so
    // output shorter than the recorded size is refused below.
    std::size_t size = out.size();
    const auto status =
        BrotliDecoderDecompress(asset->compressed.size(), reinterpret_cast<const uint8_t*>(asset->compressed.data()),
                                &size, reinterpret_cast<uint8_t*>(out.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || size != asset->size) return std::nullopt;
    return out;
}

std::vector<std::string_view> asset_keys() {
    std::vector<std::string_view> keys;
    for (const auto& a : embedded::kAssets) keys.push_back(a.key);
    return keys;
}

// A missing leading slash is added, since keys start with one: "app.js" gives "/app.js".
std::string key_for_path(std::string_view path) {
    if (path.empty() || path == "/") return "/index.html";
    std::string key;
    if (path.front() != '/') key += '/';
    key += path;
    return key;
}

std::string_view content_type(std::string_view key) {
    static constexpr std::pair<std::string_view, std::string_view> types[] = {
        {".html", "text/html"},    {".js", "text/javascript"},    {".mjs", "text/javascript"},
        {".css", "text/css"},      {".wasm", "application/wasm"}, {".json", "application/json"},
        {".svg", "image/svg+xml"}, {".png", "image/png"},         {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},   {".gif", "image/gif"},         {".ico", "image/x-icon"},
        {".webp", "image/webp"},   {".woff2", "font/woff2"},      {".woff", "font/woff"},
        {".ttf", "font/ttf"},      {".xml", "application/xml"},   {".txt", "text/plain"},
        {".ach", "text/plain"},    {".csv", "text/csv"},          {".md", "text/markdown"},
    };
    // The dot is part of each extension, so "/x.mjs" does not match ".js", and "/LOGO.PNG" still
    // gives "image/png".
    for (const auto& [ext, type] : types)
        if (ends_with_ci(key, ext)) return type;
    return "application/octet-stream";
}

bool is_markup(std::string_view key) { return ends_with_ci(key, ".html"); }

std::vector<std::string_view> script_hashes_for(std::string_view page_key) {
    std::vector<std::string_view> hashes(embedded::kScriptHashes.begin(), embedded::kScriptHashes.end());
    if (const auto* page = find_key(embedded::kPageHashes, page_key))
        hashes.insert(hashes.end(), page->hashes.begin(), page->hashes.end());
    return hashes;
}

std::string policy_for_page(std::string_view page_key) {
    std::string policy(kContentSecurityPolicy);
    std::string sources;
    for (const auto h : script_hashes_for(page_key)) {
        sources += ' ';
        sources += h;
    }
    const std::string directive = "script-src";
    const auto start = policy.find(directive);
    if (start == std::string::npos) return policy;
    const auto end = policy.find(';', start);
    // The hashes go in before the semicolon that closes script-src, or at the end when it is the
    // last directive. For "script-src 'self'; img-src *" they land right after 'self', each led by
    // its own space.
    policy.insert(end == std::string::npos ? policy.size() : end, sources);
    return policy;
}

}  // namespace quillmere::shell
