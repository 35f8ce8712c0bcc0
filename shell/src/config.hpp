// What the application is, fixed when the executable is built: product, package
// information, the one window, the content security policy and the window icon.
#ifndef QUILLMERE_SHELL_CONFIG_HPP
#define QUILLMERE_SHELL_CONFIG_HPP

#include <array>
#include <cstdint>
#include <string_view>

namespace quillmere::shell {

inline constexpr std::string_view kProductName = "ACH Quillmere";
inline constexpr std::string_view kVersion = "0.1.0";
inline constexpr std::string_view kIdentifier = "com.achquillmere.desktop";

struct PackageInfo {
    std::string_view name, version, authors, description, package_name;
};
inline constexpr PackageInfo kPackageInfo{kProductName, kVersion, "ACH Quillmere",
                                          "Offline ACH (NACHA-formatted) file viewer and quillmere validator.",
                                          "ach-quillmere"};

struct WindowConfig {
    std::string_view label, page, title;
    int width, height, min_width, min_height;
};
inline constexpr WindowConfig kMainWindow{"main", "index.html", kProductName, 1220, 820, 900, 600};

// The page is served under this scheme and host: quillmere://localhost/index.html.
inline constexpr std::string_view kScheme = "quillmere";
inline constexpr std::string_view kOrigin = "quillmere://localhost";

// The page's policy. 'wasm-unsafe-eval' lets the page compile its WebAssembly
// core; it admits no JavaScript eval. The script hashes of the embedded assets are
// added to script-src when a page is served (assets.hpp).
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; connect-src 'self';";

// The window's default icon: 32 x 32 RGBA rows from the top, a white check mark on
// a blue square (37, 84, 217) with rounded, transparent corners.
inline constexpr int kIconSize = 32;
using IconPixels = std::array<std::uint8_t, kIconSize * kIconSize * 4>;
const IconPixels& window_icon();

}  // namespace quillmere::shell

#endif
