// Reading an analysis by line: the findings on each line and the SEC code of
// the batch that holds a line.
#include "quillmere/line_index.hpp"

#include <gtest/gtest.h>

#include "engine_fixture.hpp"

using namespace fixture;
using namespace quillmere;

namespace {

// Two batches, the second (CCD) left open: its entry is its last line.
std::vector<std::string> twoBatches() {
    std::vector<std::string> f = cleanFile();
    f.insert(f.begin() + 5,
             {batchHeader("220", "CCD", "0000002"), entry("22", "021000021", "555", "0000000100", "021000020000003")});
    return f;
}

}  // namespace

TEST(LineIndex, SecOfEachLine) {
    const AnalysisResult r = analyze(twoBatches());
    const std::vector<int32_t> last = batchLastLines(r);
    ASSERT_EQ(last, (std::vector<int32_t>{5, 7}));
    // Line 0 and lines past the file hold nothing; 1 is the File Header, 8 the File Control.
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {0, ""}, {1, ""}, {2, "PPD"}, {4, "PPD"}, {5, "PPD"}, {6, "CCD"}, {7, "CCD"}, {8, ""}, {99, ""}, {-3, ""}};
    for (const auto& [line, sec] : cases) EXPECT_EQ(utf8(secOfLine(r, last, line)), sec) << "line " << line;
}

TEST(LineIndex, IssuesOnEachLineAreThoseOfTheSortedListInOrder) {
    std::vector<std::string> f = twoBatches();
    f[2] = put(f[2], 4, "02100002X");  // RDFI: not digits, and the hash no longer adds up
    f[3] = put(f[3], 30, "00001983a0");
    f.push_back("BOGUS");
    const AnalysisResult r = analyze(f);
    const LineIssueIndex index = indexIssuesByLine(r);
    size_t seen = 0;
    for (int32_t line = -1; line <= r.lineCount + 3; ++line) {
        std::vector<uint32_t> expected;
        for (uint32_t k = 0; k < r.issues.size(); ++k)
            if (r.issues[k].line == line) expected.push_back(k);
        const auto got = issuesOnLine(index, line);
        EXPECT_EQ(std::vector<uint32_t>(got.begin(), got.end()), expected) << "line " << line;
        seen += got.size();
    }
    // Every finding with a line is indexed once; the ones without a line are not.
    size_t withLine = 0;
    for (const Issue& i : r.issues) withLine += i.line.has_value();
    EXPECT_EQ(seen, withLine);
    EXPECT_GT(withLine, 3u);
}
