// The web process's table of opened files: what it takes, and what a read gives
// when the file changed after it was opened.
#include "opened_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quillmere::shell {
namespace {

// A temporary file holding `text`, opened for reading; removed at the end.
class TempFile {
public:
    explicit TempFile(const std::string& text) {
        // mkstemp replaces the six X characters in place, so the name must be a writable array,
        // and path_ can only be copied from it after the call.
        char name[] = "/tmp/quillmere-opened-XXXXXX";
        const int fd = ::mkstemp(name);
        path_ = name;
        EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
    }
    ~TempFile() { ::unlink(path_.c_str()); }
    // Each call gives a separate descriptor. This class keeps none of them and never closes them.
    int open() const { return ::open(path_.c_str(), O_RDONLY | O_CLOEXEC); }
    // Works through the path on the same file, so descriptors opened earlier see the shorter
    // content too.
    void truncate(off_t size) const { EXPECT_EQ(::truncate(path_.c_str(), size), 0); }

private:
    std::string path_;
};

// Folds both outcomes of a read into one string, so a test can compare data and failures alike: a
// failure becomes "error: " plus its message.
std::string read_text(const OpenedFiles& files, std::string_view token, std::uint64_t offset, std::size_t length) {
    std::vector<std::byte> into(length);
    auto read = files.read(token, offset, into);
    if (!read) return "error: " + read.error;
    // Only the reported count is taken. The rest of the buffer still holds the zero bytes it was
    // created with, which would spoil the comparison.
    return std::string(reinterpret_cast<const char*>(into.data()), *read.value);
}

TEST(OpenedFiles, ReadsRangesOnlyUpToTheSizeTheFileHadWhenOpened) {
    TempFile file("0123456789");
    OpenedFiles files;
    // The recorded size is 8 while the file has 10 bytes, so "8" and "9" must stay out of reach:
    // 100 bytes asked at offset 4 give just "4567".
    ASSERT_TRUE(files.add("t", file.open(), 8));  // the file grew after it was opened
    const struct {
        std::uint64_t offset;
        std::size_t length;
        std::string expected;
    } cases[] = {
        {0, 4, "0123"}, {4, 100, "4567"}, {7, 1, "7"}, {8, 4, ""}, {1000, 4, ""}, {0, 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(read_text(files, "t", c.offset, c.length), c.expected) << c.offset;
}

TEST(OpenedFiles, AFileCutShortAfterItWasOpenedGivesWhatItStillHas) {
    TempFile file("0123456789");
    OpenedFiles files;
    ASSERT_TRUE(files.add("t", file.open(), 10));
    file.truncate(6);
    EXPECT_EQ(read_text(files, "t", 4, 6), "45");
    // Offset 7 is inside the recorded size of 10 but past the new end at 6. That counts as a
    // successful read of zero bytes, not as an error.
    EXPECT_EQ(read_text(files, "t", 7, 3), "");
}

TEST(OpenedFiles, RefusesEmptyRepeatedAndTooManyTokensAndForgetsClosedOnes) {
    TempFile file("x");
    OpenedFiles files;
    EXPECT_FALSE(files.add("", file.open(), 1));
    for (std::size_t i = 0; i < OpenedFiles::kMaxOpen; ++i) ASSERT_TRUE(files.add(std::to_string(i), file.open(), 1));
    EXPECT_FALSE(files.add("0", file.open(), 1));
    EXPECT_FALSE(files.add("one too many", file.open(), 1));
    EXPECT_EQ(files.size(), OpenedFiles::kMaxOpen);

    // Closing one token must leave the others readable, which the reads of "0" and "1" below tell
    // apart.
    files.close("0");
    const std::string not_open = "error: The file is not open for reading (it was closed or never opened).";
    EXPECT_EQ(read_text(files, "0", 0, 1), not_open);
    EXPECT_EQ(read_text(files, "1", 0, 1), "x");
    files.close_all();
    EXPECT_EQ(files.size(), 0u);
    EXPECT_EQ(read_text(files, "1", 0, 1), not_open);
}

}  // namespace
}  // namespace quillmere::shell
