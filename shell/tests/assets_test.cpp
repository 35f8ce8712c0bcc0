// The embedded page: every file of the page root (and the core module) round-trips
// byte for byte, and the policy sent with /index.html carries one matching hash
// per script.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "assets.hpp"
#include "config.hpp"
#include "embedded.hpp"

namespace fs = std::filesystem;
using namespace quillmere::shell;

namespace {

// Binary mode keeps each byte as stored. A file that cannot be opened reads as an empty string,
// not as an error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What the build embeds: every file under the page root that is no symbolic link
// (src/core/wasm is one), the page's entry as the one file of its modules that
// the build made of it, plus the core module from the wasm build.
std::map<std::string, fs::path> expected_files() {
    // The map keeps its keys sorted, and the round-trip test relies on that order when it compares
    // them with asset_keys().
    std::map<std::string, fs::path> files;
    const fs::path root = QUILLMERE_PAGE_ROOT;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        // is_regular_file() follows links, so a link to a file would pass it; the link test has to
        // be made as well. The iterator does not descend into linked folders by default.
        if (it->is_symlink() || !it->is_regular_file()) continue;
        files["/" + fs::relative(it->path(), root).generic_string()] = it->path();
    }
    // Replaces the entry the walk made if the page root has an app.js of its own, so the bundle is
    // what gets compared.
    files["/app.js"] = QUILLMERE_PAGE_BUNDLE;
    for (const char* name : {"quillmere-core.mjs", "quillmere-core.wasm"}) {
        const fs::path p = fs::path(QUILLMERE_WASM_DIR) / name;
        // A module file that was not built is left out of the expected set, and the embedded set
        // must then lack it too.
        if (fs::exists(p)) files[std::string("/core/wasm/") + name] = p;
    }
    return files;
}

// Builds a script-src hash source: the SHA-256 of the bytes in base64, within single quotes. The
// 32 digest bytes become 44 characters and a closing NUL, which fit in the 64-byte buffer and let
// it be read as a C string.
std::string sha256_source(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    unsigned char b64[64];
    EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
    return "'sha256-" + std::string(reinterpret_cast<char*>(b64)) + "'";
}

bool is_script(std::string_view key) { return key.ends_with(".js") || key.ends_with(".mjs"); }

}  // namespace

TEST(Assets, EveryPageFileRoundTripsByteForByte) {
    const auto files = expected_files();
    ASSERT_TRUE(files.count("/index.html")) << "the page root has no index.html";
    std::vector<std::string> keys;
    for (const auto k : asset_keys()) keys.emplace_back(k);
    std::vector<std::string> expected;
    for (const auto& [k, p] : files) expected.push_back(k);
    // Compares order and repeats as well as names, so asset_keys() must answer its keys sorted and
    // each one once.
    EXPECT_EQ(keys, expected) << "the build embeds another set of files than the page root holds (re-run the build?)";
    for (const auto& [key, file] : files) {
        const auto bytes = asset_bytes(key);
        // Stops the test before the next line would dereference an empty optional.
        ASSERT_TRUE(bytes.has_value()) << key;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files whole.
        EXPECT_TRUE(*bytes == slurp(file)) << key << " differs from " << file;
    }
    EXPECT_FALSE(asset_bytes("/no-such-file.js").has_value());
    EXPECT_FALSE(asset_bytes("index.html").has_value());  // keys carry their leading "/"
}

TEST(Assets, AssetsAreStoredCompressed) {
    std::size_t raw = 0, packed = 0;
    // Only the totals are compared, since a very small file can grow when it is compressed.
    for (const auto& a : embedded::kAssets) raw += a.size, packed += a.compressed.size();
    EXPECT_LT(packed, raw);
}

TEST(Assets, PolicyForIndexListsOneMatchingHashPerScript) {
    const std::string policy = policy_for_page("/index.html");
    const std::string head = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
    const std::string tail = "; style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self';";
    // rfind with position 0 matches at the start only. This check and the next must stop the test
    // on failure, because the substr below subtracts both lengths from the policy's size.
    ASSERT_EQ(policy.rfind(head, 0), 0u) << policy;
    ASSERT_TRUE(policy.ends_with(tail)) << policy;

    std::vector<std::string> listed;
    // What is left between head and tail is the list of hashes, split at white space.
    std::istringstream sources(policy.substr(head.size(), policy.size() - head.size() - tail.size()));
    for (std::string s; sources >> s;) listed.push_back(s);

    std::vector<std::string> expected;
    for (const auto& [key, file] : expected_files())
        if (is_script(key)) expected.push_back(sha256_source(slurp(file)));
    ASSERT_FALSE(expected.empty());
    // Sorting makes the order of the hashes irrelevant, but their number still counts: two scripts
    // with the same bytes need two entries.
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);

    // index.html has no inline script of its own.
    EXPECT_EQ(script_hashes_for("/index.html").size(), embedded::kScriptHashes.size());
}

TEST(Assets, KeysAndContentTypes) {
    // The empty path and "/" both lead to the entry page; another path is its own key.
    EXPECT_EQ(key_for_path(""), "/index.html");
    EXPECT_EQ(key_for_path("/"), "/index.html");
    EXPECT_EQ(key_for_path("/core/ach.js"), "/core/ach.js");
    const std::pair<const char*, const char*> types[] = {
        {"/index.html", "text/html"},
        {"/app.js", "text/javascript"},
        {"/core/wasm/quillmere-core.mjs", "text/javascript"},
        {"/core/wasm/quillmere-core.wasm", "application/wasm"},
        {"/styles.css", "text/css"},
        {"/samples/valid-payroll.ach", "text/plain"},
        {"/IMG.PNG", "image/png"},
        {"/unknown.bin", "application/octet-stream"},
    };
    // "/IMG.PNG" checks that the case of an extension does not matter, and "/unknown.bin" the type
    // given when none is known.
    for (const auto& [key, type] : types) EXPECT_EQ(content_type(key), type) << key;
    EXPECT_TRUE(is_markup("/index.html"));
    EXPECT_FALSE(is_markup("/app.js"));
}

TEST(Assets, BridgeScriptsAreEmbedded) {
    const fs::path src = fs::path(QUILLMERE_PAGE_ROOT) / "../shell/src";
    EXPECT_EQ(embedded::kBridgeScript, slurp(src / "bridge.js"));
    EXPECT_EQ(embedded::kDialogScript, slurp(src / "bridge-dialog.js"));
}

// Runs the embedding tool itself on a small page made for the test, then searches the C++ source
// it writes for the expected hashes.
TEST(AssetGenerator, HashesScriptsAndTheInlineScriptsOfMarkupPages) {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/quillmere-embed-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    const auto put = [&](const char* name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the tool reads it.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    };
    // Three script elements, two of them inline: the second has a real src under an upper-case
    // tag, while the third has only data-src, which must not be taken for src.
    put("page.html",
        "<html><script>alert(1)</script>\n<SCRIPT type=\"module\" src=\"app.js\"></SCRIPT>"
        "<script data-src=\"x\">let a = 2;</script></html>");
    put("app.js", "export const x = 1;\n");
    put("bridge.js", "b");
    put("dialog.js", "d");
    // Each manifest line holds three fields parted by tabs: the kind (asset or text), the key or
    // name, and the path of the file to embed.
    put("manifest", "asset\t/page.html\t" + (dir / "page.html").string() + "\nasset\t/app.js\t" +
                        (dir / "app.js").string() + "\ntext\tbridge\t" + (dir / "bridge.js").string() +
                        "\ntext\tdialog\t" + (dir / "dialog.js").string() + "\n");
    const std::string command =
        std::string(QUILLMERE_EMBED_TOOL) + " " + (dir / "manifest").string() + " " + (dir / "out.cpp").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string out = slurp(dir / "out.cpp");
    // The generated source is already in memory, so the folder can go before the checks, and a
    // failed check leaves nothing behind.
    fs::remove_all(dir);

    const auto count = [&](const std::string& needle) {
        std::size_t n = 0;
        // The search resumes one character after each hit, so overlapping matches would count too.
        for (auto p = out.find(needle); p != std::string::npos; p = out.find(needle, p + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(sha256_source("export const x = 1;\n")), 1u);  // the module, once
    EXPECT_EQ(count(sha256_source("alert(1)")), 1u);               // the page's inline scripts
    EXPECT_EQ(count(sha256_source("let a = 2;")), 1u);
    EXPECT_EQ(count(sha256_source("")), 0u);  // the element with src is no inline script
    // The numbers follow from the input: one markup page with inline scripts, and on it two
    // hashes, for "alert(1)" and "let a = 2;".
    EXPECT_NE(out.find("kPageHashes(page_hashes, 1)"), std::string::npos);
    EXPECT_NE(out.find("std::span<const std::string_view>(page0, 2)"), std::string::npos);
}
