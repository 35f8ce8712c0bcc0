// Run-time access to the embedded page: bytes by key, content types and the
// policy sent with a markup page.
#ifndef QUILLMERE_SHELL_ASSETS_HPP
#define QUILLMERE_SHELL_ASSETS_HPP

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::shell {

// The uncompressed bytes stored under `key` ("/index.html"), or nothing.
std::optional<std::string> asset_bytes(std::string_view key);

// Every stored key, in order.
std::vector<std::string_view> asset_keys();

// The key a request path names: "" and "/" name "/index.html".
std::string key_for_path(std::string_view path);

// The content type for a key, from its extension ("text/javascript" for modules,
// "application/wasm", ...).
std::string_view content_type(std::string_view key);

bool is_markup(std::string_view key);

// The global script hashes followed by the page's own inline-script hashes.
std::vector<std::string_view> script_hashes_for(std::string_view page_key);

// The content security policy sent with a markup page: the configured policy with
// script_hashes_for(page_key) added to its script-src directive.
std::string policy_for_page(std::string_view page_key);

}  // namespace quillmere::shell

#endif
