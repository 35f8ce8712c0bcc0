// A file the page read into a buffer (FileBytes of src/core/wasm-loader.js),
// before it is analysed: what kind of file it is, told from its name and its
// head where the bytes lie, and its text for a conversion or a project, decoded
// here so that the page never decodes a file.
#include <string>
#include <string_view>
#include <utility>

#include "quillmere/file_kind.hpp"
#include "quillmere/text.hpp"
#include "bindings.hpp"
#include "transfer.hpp"

namespace quillmere::wasm {

// { name, bytes: a file buffer's handle } -> "pain001" or "ach". The buffer stays.
Answer binding::fileKind(const CallArgs& args) {
    const FileKind kind = quillmere::fileKind(encodeUtf8(args.text("name")), fileBytesOf(args.count("bytes")));
    return Answer::text(kind == FileKind::Pain001 ? u"pain001" : u"ach");
}

// { bytes: a file buffer's handle } -> the file's text (fileText: UTF-16 or
// lenient UTF-8, the mark dropped), in the out slot. The buffer is taken over.
Answer binding::fileText(const CallArgs& args) {
    AchText text = quillmere::fileText(takeFileBytes(args.count("bytes")));
    if (TextBytes* ascii = text.bytesToRewrite()) utf8Out(std::move(*ascii));
    else textOut(std::move(text).takeStr());
    return Answer::outText();
}

}  // namespace quillmere::wasm
