/*
 * Turns text from the core into UTF-8 bytes for the file writers; ASCII text already is UTF-8, so
 * its bytes go out unconverted.
 */
#include "output_text.hpp"

#include "files.hpp"
#include "quillmere/text.hpp"

namespace cli {

void writeText(const std::string& target, const quillmere::AchText& text) {
    if (text.isAscii()) writeWholeFile(target, text.bytes());
    else writeWholeFile(target, quillmere::encodeUtf8(text.units()));
}

void writeText(const std::string& target, std::u16string_view text) {
    writeWholeFile(target, quillmere::encodeUtf8(text));
}

void writeParts(const std::string& target, const std::function<quillmere::ExportPart()>& next) {
    OutputFile out(target);
    for (;;) {
        const quillmere::ExportPart part = next();
        out.write({part.bytes.data(), part.bytes.size()});
        if (part.done) break;
    }
    // Reached once the part marked done, which may carry bytes too, is written; an exception from
    // next() skips it.
    out.commit();
}

}  // namespace cli
