// The repair offer check on an analysis gives what the check on the text gives,
// for the samples, the fixtures, the corpus and their repaired forms.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "quillmere/analyze.hpp"
#include "quillmere/repair.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR LF as it stands in the file; a text-mode read may turn it into LF on some
// platforms, and the line-end cases would then test something else.
std::u16string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return decodeUtf8Lenient(s.str(), false);
}

// The full repair is the reference: its changed flag is what the preview, the check on the text
// and the check on the analysis must each give.
void expectSameOffer(const std::u16string& text, const std::string& name) {
    const bool changed = autoFixAch(text).changed;
    EXPECT_EQ(autoFixPreview(text).changed, changed) << name;
    EXPECT_EQ(autoFixWouldChange(text), changed) << name;
    EXPECT_EQ(autoFixWouldChange(analyzeAch(text)), changed) << name;
}

}  // namespace

TEST(RepairOffer, OnTheAnalysisAgreesWithTheCheckOnTheText) {
    const fs::path root(QUILLMERE_SOURCE_DIR);
    std::vector<fs::path> files;
    for (const fs::path& dir :
         {root / "src" / "samples", root / "tests" / "fixtures", fs::path(QUILLMERE_CORPUS_DIR) / "moov-ach"}) {
        // A missing directory is passed over, so the test still runs without the corpus. The check
        // that files is not empty keeps it from passing with nothing compared.
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            if (e.is_regular_file() && e.path().extension() == ".ach") files.push_back(e.path());
        }
    }
    ASSERT_FALSE(files.empty());
    for (const fs::path& p : files) {
        const std::u16string text = readText(p);
        expectSameOffer(text, p.string());
        expectSameOffer(autoFixAch(text).text, p.string() + " (repaired)");
        expectSameOffer(std::u16string(1, u'\uFEFF').append(autoFixAch(text).text), p.string() + " (repaired, BOM)");
        std::u16string lf = autoFixAch(text).text;
        // Erasing one unit at the match removes the CR and leaves at on the LF, so the search goes
        // on from there without starting over: "A\r\nB" becomes "A\nB".
        for (size_t at = lf.find(u"\r\n"); at != std::u16string::npos; at = lf.find(u"\r\n", at)) lf.erase(at, 1);
        expectSameOffer(lf, p.string() + " (repaired, LF)");
    }
    // Both strings are exactly 94 units, so the cases below differ in line ends, a byte-order mark
    // or the number of records and not in record length. The exception is header + header, one
    // line of 188 units.
    const std::u16string nines(94, u'9');
    const std::u16string header = u"101" + std::u16string(91, u' ');
    for (const std::u16string& text :
         {std::u16string(), std::u16string(u"\r\n"), std::u16string(u"\uFEFF"), std::u16string(u"\uFEFF\r\n"),
          std::u16string(u"A\nB"), std::u16string(u"A\n"), nines + u"\n" + nines, nines + u"\r\n" + nines + u"\r\n",
          std::u16string(u"\r\n\r\n"), header, header + u"\r\n", u"\uFEFF" + header, header + header,
          header + u"\r\n" + header + u"\n", header + u"\r\n\r\n", u"1\u00E9" + std::u16string(92, u' ') + u"\r\n"}) {
        expectSameOffer(text, "short text");
    }
}
