// The merge for the page. Values cross as transfer.hpp describes: the small
// arguments as one object read by name (call_args.hpp), each chosen file by
// the handle of the buffer the page read its bytes into (taken over where it
// is: bytes when all ASCII, nothing widened; a byte-order mark dropped, as the
// merge rewrites every record and the merged file is analysed anew), or, for a
// handle of 0, as the next text sent through the text builder. The files are merged where they
// are held (merge.hpp, a record at a time) and the merged file is held back,
// for the page to analyse where it is, while the small parts go out as JSON.
#include <string>
#include <utility>
#include <vector>

#include "quillmere/ach_text.hpp"
#include "quillmere/file_kind.hpp"
#include "quillmere/merge.hpp"
#include "quillmere/result_json.hpp"
#include "bindings.hpp"
#include "transfer.hpp"

namespace quillmere::wasm {

namespace {

// The files of the call, in order: member "files" lists { bytes } (a file
// buffer's handle; 0 for the next text sent). A text sent reaches the merge as
// UTF-16, narrowed again when it is all ASCII.
std::vector<AchText> chosenFiles(const CallArgs& args) {
    TextArgs sent = takeTexts();
    size_t nextSent = 0;
    std::vector<AchText> texts;
    for (const CallArgs& f : args.objects("files")) {
        const uint32_t handle = f.count("bytes");
        if (handle != 0) texts.push_back(fileText(takeFileBytes(handle)));
        else texts.push_back(AchText::fromUnits(std::move(sent[nextSent++])));
    }
    return texts;
}

}  // namespace

// { files } -> the tools' answer with "length" and "batchCount": the merged
// file is held (an empty text when the merge failed).
Answer binding::mergeAchFiles(const CallArgs& args) {
    HeldMergeResult r = quillmere::mergeAchFiles(chosenFiles(args));
    const uint32_t length = holdText(r.text ? std::move(*r.text) : AchText());
    return Answer::json(
        json::toolResult(r.errors, r.warnings).number(u"length", length).number(u"batchCount", r.batchCount).close());
}

}  // namespace quillmere::wasm
