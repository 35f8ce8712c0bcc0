// Build-time generator of the shell's embedded page.
//
//   quillmere_embed <manifest> <output.cpp>
//
// The manifest has one tab-separated line per input:
//   asset <key> <file>   a page file stored Brotli-compressed under <key>
//   text  <name> <file>  a bridge script stored as plain text (name: bridge, dialog)
// The output defines the table declared in shell/src/embedded.hpp. Script files
// (.js, .mjs) get a SHA-256 source expression for the content security policy, and
// every markup file (.html) the hashes of its own inline scripts.
#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Input {
    std::string kind, name, file;
};

bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    out = buf.str();
    return static_cast<bool>(in) || in.eof();
}

bool ends_with(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string csp_hash(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    unsigned char b64[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
    EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
    return "'sha256-" + std::string(reinterpret_cast<char*>(b64)) + "'";
}

// The bodies of <script> elements without a src attribute.
std::vector<std::string> inline_scripts(const std::string& html) {
    std::vector<std::string> out;
    const std::string low = lower(html);
    std::size_t pos = 0;
    while ((pos = low.find("<script", pos)) != std::string::npos) {
        const std::size_t tag_end = low.find('>', pos);
        if (tag_end == std::string::npos) break;
        const std::string attrs = low.substr(pos + 7, tag_end - pos - 7);
        const std::size_t close = low.find("</script", tag_end);
        if (close == std::string::npos) break;
        bool has_src = false;
        for (std::size_t a = attrs.find("src"); a != std::string::npos; a = attrs.find("src", a + 3)) {
            const bool starts_word = a == 0 || std::isspace(static_cast<unsigned char>(attrs[a - 1]));
            std::size_t e = a + 3;
            while (e < attrs.size() && std::isspace(static_cast<unsigned char>(attrs[e]))) ++e;
            if (starts_word && e < attrs.size() && attrs[e] == '=') has_src = true;
        }
        if (!has_src) out.push_back(html.substr(tag_end + 1, close - tag_end - 1));
        pos = close;
    }
    return out;
}

bool compress(const std::string& in, std::string& out) {
    std::size_t size = BrotliEncoderMaxCompressedSize(in.size());
    if (size == 0) size = in.size() + 1024;
    out.resize(size);
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                               reinterpret_cast<const uint8_t*>(in.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data())))
        return false;
    out.resize(size);
    return true;
}

// A C++ string literal holding arbitrary bytes; every escape has three octal
// digits, so it never runs into a digit that follows. Split into lines to keep the file readable by tools.
std::string literal(const std::string& bytes) {
    std::string out = "\"";
    std::size_t col = 0;
    char esc[8];
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
            out += static_cast<char>(c);
            ++col;
        } else {
            std::snprintf(esc, sizeof esc, "\\%03o", c);
            out += esc;
            col += 4;
        }
        if (col >= 100) {
            out += "\"\n    \"";
            col = 0;
        }
    }
    return out + "\"";
}

std::string view_of(const std::string& bytes) {
    return "std::string_view(" + literal(bytes) + ", " + std::to_string(bytes.size()) + ")";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: quillmere_embed <manifest> <output.cpp>\n";
        return 2;
    }
    std::string manifest;
    if (!read_file(argv[1], manifest)) {
        std::cerr << "quillmere_embed: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<Input> inputs;
    std::istringstream lines(manifest);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        const auto t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        if (t1 == std::string::npos || t2 == std::string::npos) {
            std::cerr << "quillmere_embed: bad manifest line: " << line << "\n";
            return 1;
        }
        inputs.push_back({line.substr(0, t1), line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1)});
    }

    std::map<std::string, std::string> assets;  // key -> file; sorted by key
    std::map<std::string, std::string> texts;
    for (const auto& in : inputs) (in.kind == "asset" ? assets : texts)[in.name] = in.file;

    std::ostringstream body, table, script_hashes, pages, page_table;
    std::size_t n = 0, hash_count = 0, page_count = 0;
    for (const auto& [key, file] : assets) {
        std::string bytes, packed;
        if (!read_file(file, bytes)) {
            std::cerr << "quillmere_embed: cannot read " << file << "\n";
            return 1;
        }
        if (!compress(bytes, packed)) {
            std::cerr << "quillmere_embed: cannot compress " << file << "\n";
            return 1;
        }
        body << "const char asset" << n << "[] =\n    " << literal(packed) << ";\n";
        table << "    {" << literal(key) << ", std::string_view(asset" << n << ", " << packed.size() << "), "
              << bytes.size() << "},\n";
        const std::string low = lower(key);
        if (ends_with(low, ".js") || ends_with(low, ".mjs")) {
            script_hashes << "    " << literal(csp_hash(bytes)) << ",\n";
            ++hash_count;
        }
        if (ends_with(low, ".html")) {
            pages << "const std::string_view page" << page_count << "[] = {";
            const auto scripts = inline_scripts(bytes);
            for (const auto& s : scripts) pages << literal(csp_hash(s)) << ", ";
            if (scripts.empty()) pages << "\"\"";  // no zero-length arrays; trimmed by the span below
            pages << "};\n";
            page_table << "    {" << literal(key) << ", std::span<const std::string_view>(page" << page_count << ", "
                       << scripts.size() << ")},\n";
            ++page_count;
        }
        ++n;
    }

    std::ostringstream out;
    out << "// Generated by quillmere_embed from the page root. Do not edit.\n"
        << "#include \"embedded.hpp\"\n\nnamespace quillmere::shell::embedded {\nnamespace {\n"
        << body.str() << pages.str();
    out << "const Asset assets[] = {\n" << table.str() << (n ? "" : "    {\"\", \"\", 0},\n") << "};\n";
    out << "const std::string_view script_hashes[] = {\n"
        << script_hashes.str() << (hash_count ? "" : "    \"\",\n") << "};\n";
    out << "const PageHashes page_hashes[] = {\n"
        << page_table.str() << (page_count ? "" : "    {\"\", {}},\n") << "};\n";
    out << "}  // namespace\n\n"
        << "const std::span<const Asset> kAssets(assets, " << n << ");\n"
        << "const std::span<const std::string_view> kScriptHashes(script_hashes, " << hash_count << ");\n"
        << "const std::span<const PageHashes> kPageHashes(page_hashes, " << page_count << ");\n";
    for (const auto& [name, symbol] : {std::pair{"bridge", "kBridgeScript"}, std::pair{"dialog", "kDialogScript"}}) {
        std::string bytes;
        if (!texts.count(name) || !read_file(texts[name], bytes)) {
            std::cerr << "quillmere_embed: missing bridge script '" << name << "'\n";
            return 1;
        }
        out << "const std::string_view " << symbol << " = " << view_of(bytes) << ";\n";
    }
    out << "\n}  // namespace quillmere::shell::embedded\n";

    const std::string tmp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary);
        f << out.str();
        if (!f) {
            std::cerr << "quillmere_embed: cannot write " << tmp << "\n";
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[2]) != 0) {
        std::cerr << "quillmere_embed: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
