// validate_path, read_text_file, save_text_file and the command dispatch, against
// a temporary folder.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands.hpp"
#include "files.hpp"

namespace fs = std::filesystem;
using namespace quillmere::shell;

namespace {

// Gives a test a folder of its own. Several tests count the entries in it to show that no
// temporary file stayed behind, so a helper must not leave extra files there.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so the template has to be a writable array rather
        // than a pointer to a literal.
        char tmpl[] = "/tmp/quillmere-shell-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        // Some tests take permissions away. Giving them back on the top folder lets remove_all
        // list and empty it, and the error_code overloads keep a failed clean-up from throwing out
        // of TearDown.
        fs::permissions(dir, fs::perms::all, ec);
        fs::remove_all(dir, ec);
    }
    std::string at(const std::string& rel) const { return (dir / rel).string(); }
    // Makes the parent folders first, so a test can name a nested file directly. Inside a fixture
    // this name hides the POSIX call, which is why the tests spell that one ::write.
    void write(const std::string& rel, const std::string& bytes) const {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel, std::ios::binary) << bytes;
    }
    // Reads the bytes without going through read_text_file, so the save tests do not depend on the
    // reading code. A file that cannot be opened gives an empty string.
    static std::string slurp(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
};

// Runs `fn` in the current working folder `where`, then goes back.
template <class F>
auto in_folder(const fs::path& where, F fn) {
    // The working folder belongs to the whole process. `fn` has to finish before the switch back,
    // because a relative path is resolved at the moment it is used.
    const auto before = fs::current_path();
    fs::current_path(where);
    auto out = fn();
    fs::current_path(before);
    return out;
}

// Folds a result into one string, so that a single EXPECT_EQ covers both outcomes: an unexpected
// success shows up as "<ok>" next to the message that was wanted.
std::string error_of(const auto& result) { return result.has_value() ? "<ok>" : result.error; }

}  // namespace

// ------------------------------------------------------------------ validate_path

TEST(ValidatePath, AcceptsAndTrims) {
    // Pairs of input and expected path. Trimming covers Unicode blanks such as U+00A0, U+3000 and
    // U+2028. The extension is matched without regard to ASCII case, but the path comes back in
    // its own case. Two dots inside a name are fine, since traversal means a whole component equal
    // to "..". A trailing "/" or "/." is skipped when the extension is looked up, yet stays in the
    // result.
    const std::pair<const char*, const char*> cases[] = {
        {"  /tmp/Pay.ACH  ", "/tmp/Pay.ACH"},
        {"\t\n\u00A0\u3000/tmp/a.ach\u2028 ", "/tmp/a.ach"},
        {"x.QUILLSET", "x.QUILLSET"},
        {"x.QuillSafe", "x.QuillSafe"},
        {"pay..roll.ach", "pay..roll.ach"},
        {"a.txt", "a.txt"},
        {"a.dat", "a.dat"},
        {"a.csv", "a.csv"},
        {"a.xml", "a.xml"},
        {"a.html", "a.html"},
        {"a.nacha", "a.nacha"},
        {"..ach", "..ach"},
        {"dir.ach/", "dir.ach/"},
        {"/tmp/./x.ach/.", "/tmp/./x.ach/."},
        {"relative/folder/x.ach", "relative/folder/x.ach"},
    };
    for (const auto& [in, out] : cases) {
        const auto r = validate_path(in);
        // Has to be fatal: the next line dereferences the value, which a refusal does not carry.
        ASSERT_TRUE(r.has_value()) << in << ": " << r.error;
        EXPECT_EQ(*r.value, out);
    }
}

TEST(ValidatePath, RefusesWithItsMessages) {
    // "a/.." has no extension and still gets the traversal message, so that check comes first. A
    // name whose sole dot is its first character, like ".ach", counts as having no extension,
    // while "name." has an empty one and is reported as '.'. The literals around \x84 are split
    // because a hex escape would otherwise swallow the following C as another digit.
    const std::pair<std::string, const char*> cases[] = {
        {"", "File path cannot be empty."},
        {" \t\u00A0 ", "File path cannot be empty."},
        {"/tmp/a/../b.ach", "Parent directory traversal ('..') is not allowed."},
        {"../b.ach", "Parent directory traversal ('..') is not allowed."},
        {"a/..", "Parent directory traversal ('..') is not allowed."},
        {"/tmp/x.json", "Unsupported file extension '.json'."},
        {"/tmp/X.JSON", "Unsupported file extension '.json'."},
        {"/tmp/name.", "Unsupported file extension '.'."},
        {"/tmp/x.\xC3\x84"
         "CH",
         "Unsupported file extension '.\xC3\x84"
         "ch'."},  // only A-Z fold
        {"/tmp/README", "File must have an allowed extension."},
        {"/tmp/.ach", "File must have an allowed extension."},
        {".ach", "File must have an allowed extension."},
        {"/", "File must have an allowed extension."},
        {".", "File must have an allowed extension."},
    };
    for (const auto& [in, message] : cases) EXPECT_EQ(error_of(validate_path(in)), message) << in;
}

// ------------------------------------------------------------------ read_text_file

using ReadTextFile = TempDir;

TEST_F(ReadTextFile, ReturnsTheTextUnchanged) {
    // Holds a byte order mark, CRLF, a bare LF, a bare CR, and characters of three and four bytes.
    // Any stripping of the mark or tidying of line ends would break the equality below.
    const std::string text =
        "\xEF\xBB\xBF"
        "101 header\r\n5200 batch\n\xE2\x80\x93 \xF0\x9F\x98\x80\r";
    write("pay.ach", text);
    EXPECT_EQ(*read_text_file(at("pay.ach")).value, text);
    // The blanks around the path are trimmed before the file is opened.
    EXPECT_EQ(*read_text_file("  " + at("pay.ach") + "\n").value, text);
    // A bare name is resolved against the working folder, which in_folder sets for the length of
    // the call.
    EXPECT_EQ(*in_folder(dir, [] { return read_text_file("pay.ach"); }).value, text);
}

TEST_F(ReadTextFile, ReadsThroughASymbolicLink) {
    write("real/target.txt", "through the link");
    // Link and target have different extensions, .ach and .txt, but both are allowed, so following
    // the link is permitted.
    fs::create_symlink(dir / "real/target.txt", dir / "link.ach");
    EXPECT_EQ(*read_text_file(at("link.ach")).value, "through the link");
}

// The name check applies to the resolved target as well as to the link. Otherwise a link with an
// allowed name would open files that could not be asked for directly.
TEST_F(ReadTextFile, ALinkMustLeadToAFileTheNameWouldAllow) {
    write("secret", "not for the page");
    fs::create_directories(dir / "folder.ach");
    // A FIFO without a writer blocks an ordinary open for reading, so code that opened it that way
    // before looking at its type would hang here instead of failing.
    ASSERT_EQ(::mkfifo(at("pipe.ach").c_str(), 0600), 0);
    const std::pair<fs::path, std::string> cases[] = {
        {dir / "secret", "File must have an allowed extension."},
        {"/proc/self/environ", "File must have an allowed extension."},
        {dir / "folder.ach", "Target path is not a regular file."},
        {dir / "pipe.ach", "Target path is not a regular file."},
    };
    for (const auto& [target, message] : cases) {
        // The link itself ends in .txt, for example "link-secret.txt", and so passes
        // validate_path. The refusal can then come from the target alone.
        const fs::path link = dir / ("link-" + target.filename().string() + ".txt");
        fs::create_symlink(target, link);
        EXPECT_EQ(error_of(read_text_file(link.string())), message) << target;
    }
}

TEST_F(ReadTextFile, DecodesUtf16AfterItsByteOrderMark) {
    // "\uFEFF" "A\r\n" U+00E9 U+20AC U+1F600, in both byte orders.
    const std::string le(
        "\xFF\xFE"
        "A\0\r\0\n\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE",
        16);
    const std::string be(
        "\xFE\xFF"
        "\0A\0\r\0\n\0\xE9\x20\xAC\xD8\x3D\xDE\x00",
        16);
    // The byte order mark is converted like any other character, to EF BB BF, and stays at the
    // front of the decoded text.
    const std::string utf8 =
        "\xEF\xBB\xBF"
        "A\r\n\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    write("le.txt", le);
    write("be.txt", be);
    EXPECT_EQ(error_of(read_text_file(at("le.txt"))), "<ok>");
    EXPECT_EQ(*read_text_file(at("le.txt")).value, utf8);
    EXPECT_EQ(*read_text_file(at("be.txt")).value, utf8);

    // A fault in the UTF-16 refuses the whole file; no replacement character is put in its place.
    // The lengths count the two bytes of the mark, so the first case is 2 + 3 = 5 bytes and leaves
    // half a unit over.
    const std::string malformed[] = {
        std::string("\xFF\xFE"
                    "A\0B",
                    5),  // odd byte count
        std::string("\xFF\xFE"
                    "A\0\x3D\xD8",
                    6),  // a high surrogate at the end
        std::string("\xFF\xFE"
                    "\x00\xDE"
                    "A\0",
                    6),  // a low surrogate alone
        std::string("\xFE\xFF"
                    "\xD8\x3D\0A",
                    6),  // a high surrogate before a plain unit
    };
    // The message names UTF-16, so the mark decides which encoding the file is held to, even when
    // the rest does not decode.
    for (const auto& bytes : malformed) {
        write("bad.txt", bytes);
        EXPECT_EQ(error_of(read_text_file(at("bad.txt"))), "stream did not contain valid UTF-16");
    }
}

TEST(ReadAtMost, StopsAtTheLimitWhateverTheSizeSaid) {
    // A pipe has no size to check beforehand: only the read can stop it.
    for (const auto& [bytes, limit, message] :
         {std::tuple{std::string(10, 'x'), 10u, std::string("<ok>")},
          std::tuple{std::string(11, 'x'), 10u, std::string("File exceeds maximum allowed size (200 MB).")}}) {
        int p[2];
        ASSERT_EQ(::pipe(p), 0);
        // So few bytes fit into the pipe's buffer, so the write returns although nobody is reading
        // yet.
        ASSERT_EQ(::write(p[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(p[1]);
        // The write end is closed by now, so the reader meets the end of the data after the last
        // byte instead of waiting for more.
        EXPECT_EQ(error_of(read_at_most(p[0], limit)), message);
        ::close(p[0]);
    }
}

TEST_F(ReadTextFile, RefusesWhatIsNotAReadableRegularFile) {
    fs::create_directories(dir / "folder.ach");
    EXPECT_EQ(error_of(read_text_file(at("folder.ach"))), "Target path is not a regular file.");
    // No such entry exists beside /dev/null, so this is an ordinary missing file and gives the
    // system's text for it.
    EXPECT_EQ(error_of(read_text_file("/dev/null.ach")), "No such file or directory (os error 2)");
    EXPECT_EQ(error_of(read_text_file(at("missing.ach"))), "No such file or directory (os error 2)");
    write("plain.txt", "x");
    // Here a regular file stands where a folder is needed, which the system reports differently
    // from a missing file.
    EXPECT_EQ(error_of(read_text_file(at("plain.txt/inner.ach"))), "Not a directory (os error 20)");
    // The NUL is added as a one-character string because a literal would end at it. As a C path
    // the name would shrink to the part before the NUL, so it must be refused before the system
    // sees it.
    EXPECT_EQ(error_of(read_text_file(at("a") + std::string(1, '\0') + "b.ach")),
              "file name contained an unexpected NUL byte");
}

TEST_F(ReadTextFile, RefusesInvalidUtf8) {
    // In order: a byte that UTF-8 does not use, an overlong form of "/", the surrogate U+D800, a
    // three-byte character cut short, U+110000 just past the last code point, and a continuation
    // byte with no lead.
    const char* bad[] = {"\xFF", "ok \xC0\xAF", "\xED\xA0\x80", "\xE2\x82", "\xF4\x90\x80\x80", "\x80"};
    for (const char* bytes : bad) {
        // Valid text on both sides shows that the check covers more than the first bytes and does
        // not stop quietly at the fault.
        write("bad.ach", std::string("text ") + bytes + " more");
        EXPECT_EQ(error_of(read_text_file(at("bad.ach"))), "stream did not contain valid UTF-8") << bytes;
    }
}

TEST_F(ReadTextFile, ReadsExactlyTheSizeLimitAndRefusesOneByteMore) {
    // The file is created first because resize_file works on an existing one. Growing it this way
    // avoids writing hundreds of megabytes for the test.
    const auto make = [&](const char* name, std::uintmax_t size) {
        std::ofstream(dir / name).close();
        fs::resize_file(dir / name, size);  // sparse: zero bytes, valid UTF-8
    };
    make("limit.ach", kMaxReadBytes);
    make("over.ach", kMaxReadBytes + 1);
    const auto limit = read_text_file(at("limit.ach"));
    ASSERT_TRUE(limit.has_value()) << limit.error;
    // The size is compared rather than the content, so a failure does not print the whole text.
    EXPECT_EQ(limit.value->size(), kMaxReadBytes);
    EXPECT_EQ(error_of(read_text_file(at("over.ach"))), "File exceeds maximum allowed size (200 MB).");
}

TEST_F(ReadTextFile, PermissionDeniedIsTheSystemsText) {
    write("locked/secret.ach", "secret");
    fs::permissions(dir / "locked/secret.ach", fs::perms::none);
    // Root reads anything: check as an unprivileged user in a child process.
    int pipefd[2];
    // The pipe carries the child's message back, so the parent can compare the full text and not
    // just an exit code.
    ASSERT_EQ(::pipe(pipefd), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group is dropped before the user: once the process has given up root it may no
        // longer change its group. Exit code 2 tells a failed drop apart from a wrong message.
        // _exit keeps the child from running the rest of the test program and the fixture's
        // TearDown.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        const std::string e = error_of(read_text_file(at("locked/secret.ach")));
        if (::write(pipefd[1], e.data(), e.size()) < 0) ::_exit(3);
        ::_exit(0);
    }
    ::close(pipefd[1]);
    std::string got;
    char buf[256];
    // The loop ends when every write end is closed, which is why the parent closed its own copy
    // above. Otherwise read would wait for ever.
    for (ssize_t n; (n = ::read(pipefd[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    ::close(pipefd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Checked before the text, so that trouble in the child's own set-up is not mistaken for a
    // wrong message.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(got, "Permission denied (os error 13)");
}

// ------------------------------------------------------------------ save_text_file

using SaveTextFile = TempDir;

TEST_F(SaveTextFile, CreatesMissingFoldersAndWritesTheBytes) {
    // A fixed umask makes the modes below predictable: folders get 0777 without 022, which is
    // 0755, and files 0666 without 022, which is 0644.
    const mode_t old = ::umask(022);
    const std::string text =
        "\xEF\xBB\xBF"
        "line\r\n\xE2\x80\x93\n";
    const auto r = save_text_file(" " + at("one/two/out.ACH") + " ", text);
    ::umask(old);
    ASSERT_TRUE(r.has_value()) << r.error;
    EXPECT_EQ(slurp(at("one/two/out.ACH")), text);
    struct stat st;
    ASSERT_EQ(::stat(at("one").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(::stat(at("one/two/out.ACH").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // One entry means that the temporary file became the target and no second file was left beside
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "one/two"), fs::directory_iterator()), 1);
}

// A bare name has no folder part, so the temporary file and the final rename have to fall back to
// the working folder.
TEST_F(SaveTextFile, WritesABareNameIntoTheWorkingFolder) {
    const auto r = in_folder(dir, [] { return save_text_file("bare.csv", "a,b\r\n"); });
    ASSERT_TRUE(r.has_value()) << r.error;
    EXPECT_EQ(slurp(at("bare.csv")), "a,b\r\n");
}

TEST_F(SaveTextFile, ReplacesAnExistingFileWholeAndKeepsItsMode) {
    // Longer than the new text on purpose: writing over the old bytes without cutting the file
    // would leave a visible tail.
    write("keep.ach", "a much longer old content that must vanish entirely");
    fs::permissions(dir / "keep.ach", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(save_text_file(at("keep.ach"), "new").has_value());
    EXPECT_EQ(slurp(at("keep.ach")), "new");
    EXPECT_EQ(fs::status(dir / "keep.ach").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // Empty contents are a valid save. They leave an empty file and are not taken for a missing
    // argument.
    ASSERT_TRUE(save_text_file(at("keep.ach"), "").has_value());
    EXPECT_EQ(slurp(at("keep.ach")), "");
}

TEST_F(SaveTextFile, SavingThroughASymbolicLinkReplacesItsTarget) {
    write("real/file.ach", "old");
    fs::create_symlink(dir / "real/file.ach", dir / "link.ach");
    ASSERT_TRUE(save_text_file(at("link.ach"), "new").has_value());
    // Renaming onto the link's own path would turn the link into a plain file and leave the target
    // old, so the save has to resolve the link first.
    EXPECT_TRUE(fs::is_symlink(dir / "link.ach"));
    EXPECT_EQ(slurp(at("real/file.ach")), "new");
}

TEST_F(SaveTextFile, TheTemporaryFileIsPrivateFromItsFirstByte) {
    const mode_t old = ::umask(0);  // the umask would not hide a wrong mode
    // The three steps are used one by one here, because save_text_file would give no chance to
    // look at the temporary file in between.
    auto save = begin_save(at("fresh.ach"));
    ASSERT_TRUE(save.has_value()) << save.error;
    const std::string temp = save.value->temp_path();
    // Sharing the target's folder keeps both names on one file system, which a rename needs.
    EXPECT_EQ(fs::path(temp).parent_path(), dir);
    EXPECT_EQ(fs::file_size(temp), 0u);
    EXPECT_EQ(fs::status(temp).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(append_save(*save.value, "secret").has_value());
    EXPECT_EQ(fs::status(temp).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    ::umask(022);
    // The save is moved in, since finishing uses it up. The umask is 022 again by now, and the
    // 0644 expected below fits that value; the 0 in force at begin_save would have given 0666.
    ASSERT_TRUE(finish_save(std::move(*save.value)).has_value());
    ::umask(old);
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(slurp(at("fresh.ach")), "secret");
    EXPECT_EQ(fs::status(dir / "fresh.ach").permissions() & fs::perms::all, static_cast<fs::perms>(0644));
}

TEST_F(SaveTextFile, TheNewFileTakesTheOldOnesModeAndGroup) {
    write("shared.ach", "old");
    // 0640 differs both from the temporary file's 0600 and from the 0644 of a new file under the
    // usual umask, so it can come only from the old file.
    fs::permissions(dir / "shared.ach", static_cast<fs::perms>(0640));
    const bool root = ::geteuid() == 0;
    // Giving a file to an arbitrary group takes root, so the group is checked in that case alone.
    // The -1 leaves the owner unchanged.
    if (root) ASSERT_EQ(::chown(at("shared.ach").c_str(), static_cast<uid_t>(-1), 65534), 0);
    ASSERT_TRUE(save_text_file(at("shared.ach"), "new").has_value());
    struct stat st;
    ASSERT_EQ(::stat(at("shared.ach").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) EXPECT_EQ(st.st_gid, 65534u);
}

TEST_F(SaveTextFile, AnAbandonedSaveLeavesNothingBehind) {
    write("kept.ach", "old");
    {
        // The inner block ends without finish_save, so leaving the scope is what has to remove the
        // temporary file.
        auto save = begin_save(at("kept.ach"));
        ASSERT_TRUE(save.has_value()) << save.error;
        ASSERT_TRUE(append_save(*save.value, "half of the new text").has_value());
    }
    EXPECT_EQ(slurp(at("kept.ach")), "old");
    // The one entry is kept.ach itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// Same rule as for reading, with more at stake: following the link blindly would overwrite a file
// whose name the check refuses.
TEST_F(SaveTextFile, ALinkMustLeadToAFileTheNameWouldAllow) {
    write("profile", "export PATH=/usr/bin");
    fs::create_symlink(dir / "profile", dir / "x.ach");
    EXPECT_EQ(error_of(save_text_file(at("x.ach"), "new")), "File must have an allowed extension.");
    EXPECT_EQ(slurp(at("profile")), "export PATH=/usr/bin");
    ASSERT_EQ(::mkfifo(at("pipe.ach").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe.ach", dir / "y.ach");
    EXPECT_EQ(error_of(save_text_file(at("y.ach"), "new")), "Target path is not a regular file.");
    // The four are profile, x.ach, pipe.ach and y.ach.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);  // no temporary left
}

TEST_F(SaveTextFile, RefusalsAndSystemErrors) {
    fs::create_directories(dir / "folder.ach");
    // Saving straight onto a folder gives the system's text, unlike reading one, which answers
    // "Target path is not a regular file."
    EXPECT_EQ(error_of(save_text_file(at("folder.ach"), "x")), "Is a directory (os error 21)");
    write("plain.txt", "x");
    // Saving creates missing folders. Making "plain.txt" as a folder collides with the file of
    // that name, hence "File exists"; one level deeper, the same file is a component in the middle
    // of the path, hence "Not a directory".
    EXPECT_EQ(error_of(save_text_file(at("plain.txt/inner.ach"), "x")), "File exists (os error 17)");
    EXPECT_EQ(error_of(save_text_file(at("plain.txt/deeper/inner.ach"), "x")), "Not a directory (os error 20)");
    EXPECT_EQ(error_of(save_text_file(at("x/../y.ach"), "x")), "Parent directory traversal ('..') is not allowed.");
    EXPECT_EQ(error_of(save_text_file(at("y.json"), "x")), "Unsupported file extension '.json'.");
    EXPECT_EQ(error_of(save_text_file(at("n") + std::string(1, '\0') + "ul.ach", "x")),
              "file name contained an unexpected NUL byte");
    // With the NUL in the folder part, a path cut short would create a folder "d" before anything
    // failed. The last check of this test makes sure that none appeared.
    EXPECT_EQ(error_of(save_text_file(at("d") + std::string(1, '\0') + "ir/a.ach", "x")),
              "file name contained an unexpected NUL byte");
    EXPECT_FALSE(fs::exists(dir / "y.ach"));
    EXPECT_FALSE(fs::exists(dir / "d"));
}

TEST_F(SaveTextFile, AFailedWriteLeavesTheOldFileIntact) {
    write("payroll.ach", "the old file");
    // A file-size limit makes the write fail part-way (EFBIG) after some bytes.
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Passing the limit also raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns EFBIG instead.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Lowering the soft limit alone lets the process raise it again afterwards without privileges.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto r = save_text_file(at("payroll.ach"), std::string(100'000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Limit and handler are put back before the checks, so that the test program's own output is
    // not bound by them.
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(error_of(r), "File too large (os error 27)");
    EXPECT_EQ(slurp(at("payroll.ach")), "the old file");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left
}

TEST_F(SaveTextFile, PermissionDeniedIsTheSystemsText) {
    fs::create_directories(dir / "readonly");
    // Read and search without write, for the owner and for others, so it holds whether the child
    // is still the owner or has dropped from root to another user. The temporary file cannot be
    // created in such a folder.
    fs::permissions(dir / "readonly",
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child reports through its exit code: 0 for the expected message, 1 for another
        // outcome, 2 if it could not give up root.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        ::_exit(error_of(save_text_file(at("readonly/x.ach"), "x")) == "Permission denied (os error 13)" ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(SaveTextFile, AReadOnlyFileInAWritableFolderIsNotReplaced) {
    // The folder is open to everyone, the file writable by nobody: only the rename
    // into the folder would succeed, and it must not be used to replace the file.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::others_exec);
    write("shared/locked.ach", "keep me");
    fs::permissions(dir / "shared", fs::perms::all);
    // Reading is allowed and writing is not, for the owner as well as for others, because the
    // child is one or the other depending on whether the test was started as root.
    fs::permissions(dir / "shared/locked.ach", fs::perms::owner_read | fs::perms::others_read);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        ::_exit(error_of(save_text_file(at("shared/locked.ach"), "new")) == "Permission denied (os error 13)" ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Checked by the parent, as the child's message alone would not prove that the content
    // survived.
    EXPECT_EQ(slurp(at("shared/locked.ach")), "keep me");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "shared"), fs::directory_iterator()), 1);
}

// ------------------------------------------------------------------ dispatch

namespace {
// Stands in for the page's side of the program: it holds the command table and a session, sends
// calls through dispatch and collects what is answered.
struct Bridge {
    CommandTable table = file_commands();
    // File work runs at once on the calling thread.
    Env env{std::make_shared<Session>(), [](std::function<Continuation()> work) { work()(); }};

    struct Call {
        bool taken;
        // A list rather than a single slot, so that a command that answers twice, or not at all,
        // can be noticed.
        std::vector<Result<Reply>> answers;
        // Gives the message if there was exactly one answer and it failed. Anything else yields a
        // marker that matches no expected message.
        std::string error() const {
            return answers.size() == 1 && !answers[0] ? answers[0].error : "<not one failure>";
        }
        const Reply& reply() const { return *answers.at(0).value; }
    };
    Call call(std::string_view name, const nlohmann::json& args, std::string body = {},
              BodyKind kind = BodyKind::text) {
        // The callback keeps a reference to this local, which is sound because the work runs
        // before dispatch returns. An Env that ran work later would need shared storage here.
        Call c{};
        c.taken = dispatch(
            table, env, name, args, std::move(body), [&](Result<Reply> r) { c.answers.push_back(std::move(r)); }, kind);
        return c;
    }
    // Grants a path as an answered dialog would. Without it the file commands refuse the path.
    void choose(const std::string& path) { env.session->chosen.insert(path); }
};
}  // namespace

using Dispatch = TempDir;

TEST_F(Dispatch, RunsBothCommandsAndAnswersOnce) {
    Bridge bridge;
    const std::string p = at("d/round.ach");
    bridge.choose(p);
    // The unknown key "extra" is ignored, and the missing folder "d" is created by the save.
    const auto saved = bridge.call("save_text_file", {{"path", p}, {"contents", "hello\r\n"}, {"extra", 1}});
    ASSERT_TRUE(saved.taken);
    ASSERT_EQ(saved.answers.size(), 1u);
    ASSERT_TRUE(saved.answers[0].has_value()) << saved.answers[0].error;
    EXPECT_TRUE(saved.reply().value.is_null());
    EXPECT_FALSE(saved.reply().body);

    // The text is answered as a body, not inside the JSON value.
    const auto read = bridge.call("read_text_file", {{"path", p}});
    ASSERT_EQ(read.answers.size(), 1u);
    EXPECT_TRUE(read.reply().value.is_null());
    EXPECT_EQ(read.reply().body, "hello\r\n");

    bridge.choose(at("none.ach"));
    EXPECT_EQ(bridge.call("read_text_file", {{"path", at("none.ach")}}).error(),
              "No such file or directory (os error 2)");
}

TEST_F(Dispatch, ServesOnlyPathsTheDialogsReturned) {
    Bridge bridge;
    write("mine.ach", "text");
    const std::string not_chosen = "Only files chosen in this program's open or save dialog can be read or saved.";
    // The file exists and its name is allowed, so the missing grant is the one reason left to
    // refuse it.
    EXPECT_EQ(bridge.call("read_text_file", {{"path", at("mine.ach")}}).error(), not_chosen);
    EXPECT_EQ(bridge.call("save_text_file", {{"path", at("mine.ach")}, {"contents", "x"}}).error(), not_chosen);
    EXPECT_EQ(bridge.call("begin_save", {{"path", at("new.ach")}}).error(), not_chosen);
    // The path's own faults are named first.
    EXPECT_EQ(bridge.call("read_text_file", {{"path", at("mine.json")}}).error(),
              "Unsupported file extension '.json'.");
    EXPECT_EQ(slurp(at("mine.ach")), "text");
    EXPECT_FALSE(fs::exists(dir / "new.ach"));

    bridge.choose(at("mine.ach"));
    // The grant is looked up after trimming, so blanks around a chosen path do no harm.
    EXPECT_EQ(bridge.call("read_text_file", {{"path", " " + at("mine.ach") + "\t"}}).reply().body, "text");
    // The grant compares text, not files: "./mine.ach" leads to the same file, but it is not the
    // string that was chosen.
    EXPECT_EQ(bridge.call("read_text_file", {{"path", at("./mine.ach")}}).error(), not_chosen);
}

TEST(DialogAnswer, GrantsWhatWasChosenAndRefusesAPathThatIsNotUtf8) {
    Session session;
    // An empty choice, as from a cancelled dialog, is a success with null and grants nothing.
    EXPECT_TRUE(dialog_answer(session, {}, false).value->value.is_null());
    EXPECT_EQ(dialog_answer(session, {"/d/a.ach"}, false).value->value, "/d/a.ach");
    // The flag decides the shape of the answer: a list when it is true, a plain string for the
    // single choice above.
    EXPECT_EQ(dialog_answer(session, {"/d/b.ach", "/d/c.ach"}, true).value->value,
              nlohmann::json({"/d/b.ach", "/d/c.ach"}));
    EXPECT_EQ(session.chosen, (std::set<std::string>{"/d/a.ach", "/d/b.ach", "/d/c.ach"}));

    // A lone E9 byte followed by "." is not valid UTF-8, and a JSON string could not carry such a
    // path.
    const auto refused = dialog_answer(session, {"/d/ok.ach", "/d/caf\xE9.ach"}, true);
    EXPECT_EQ(error_of(refused), "The chosen path is not valid UTF-8 text; choose a file whose name and folders are.");
    // Still three: one bad path refuses the whole choice, so "/d/ok.ach", listed before it, was
    // not granted either.
    EXPECT_EQ(session.chosen.size(), 3u);
}

TEST_F(Dispatch, SavesInPiecesThroughOneTemporaryFile) {
    Bridge bridge;
    write("big.csv", "old");
    bridge.choose(at("big.csv"));
    const auto begun = bridge.call("begin_save", {{"path", at("big.csv")}});
    ASSERT_EQ(begun.answers.size(), 1u);
    ASSERT_TRUE(begun.answers[0].has_value()) << begun.answers[0].error;
    const std::string token = begun.reply().value.get<std::string>();
    ASSERT_EQ(token.size(), 32u);
    // The empty piece in the middle is accepted and adds nothing; it does not mark the end.
    for (const char* piece : {"a,b\r\n", "", "1,2\r\n"})
        EXPECT_TRUE(bridge.call("append_save", {{"token", token}}, piece).answers.at(0).has_value());
    EXPECT_EQ(slurp(at("big.csv")), "old");  // nothing replaced before the end
    EXPECT_TRUE(bridge.call("finish_save", {{"token", token}}).answers.at(0).has_value());
    EXPECT_EQ(slurp(at("big.csv")), "a,b\r\n1,2\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    const std::string unknown = "There is no save under way with this token.";
    // Finishing forgets the token, so a late piece cannot touch the saved file.
    EXPECT_EQ(bridge.call("append_save", {{"token", token}}, "late").error(), unknown);
    EXPECT_EQ(bridge.call("finish_save", {{"token", token}}).error(), unknown);

    // The grant outlasts the first save, so the same path can be saved again without another
    // choice.
    const auto other = bridge.call("begin_save", {{"path", at("big.csv")}}).reply().value.get<std::string>();
    bridge.call("append_save", {{"token", other}}, "dropped");
    EXPECT_TRUE(bridge.call("abort_save", {{"token", other}}).answers.at(0).has_value());
    EXPECT_EQ(slurp(at("big.csv")), "a,b\r\n1,2\r\n");
    // Aborting removed the second temporary file; big.csv is the one entry left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A piece sent as bytes names its length, and its body has that length; a
// piece that fails either ends the save and leaves the target as it was.
TEST_F(Dispatch, APieceOfBytesNamesItsLengthOrEndsTheSave) {
    const std::string cut = "A piece of the file did not reach the program whole; nothing was saved.";
    const std::string unnamed = "A piece of the file sent as bytes did not name its length; nothing was saved.";
    struct Case {
        BodyKind kind;
        nlohmann::json length;  // null: the call names none (a length read from JSON is unsigned)
        const char* body;
        std::string error;  // empty: written
    };
    // With bytes, a missing length is refused even for an empty body, while a length that is there
    // but does not fit gets the other message: 5 or 2 for three bytes, the string "3", -3 or 3.0.
    // Text may leave the length out, but if it names one, that has to match too.
    const Case cases[] = {
        {BodyKind::bytes, 3u, "abc", ""},
        {BodyKind::bytes, 0u, "", ""},
        {BodyKind::bytes, nullptr, "abc", unnamed},
        {BodyKind::bytes, nullptr, "", unnamed},
        {BodyKind::bytes, 5u, "abc", cut},
        {BodyKind::bytes, 2u, "abc", cut},
        {BodyKind::bytes, "3", "abc", cut},
        {BodyKind::bytes, -3, "abc", cut},
        {BodyKind::bytes, 3.0, "abc", cut},
        {BodyKind::text, nullptr, "abc", ""},
        {BodyKind::text, 3u, "abc", ""},
        {BodyKind::text, 4u, "abc", cut},
    };
    write("piece.csv", "old");
    Bridge bridge;
    bridge.choose(at("piece.csv"));
    for (const auto& c : cases) {
        // A new save for each case, since a refused piece ends the one it belonged to.
        const auto token = bridge.call("begin_save", {{"path", at("piece.csv")}}).reply().value.get<std::string>();
        nlohmann::json args = {{"token", token}};
        // The key is left out altogether, which is not the same as sending a JSON null.
        if (!c.length.is_null()) args["length"] = c.length;
        const auto appended = bridge.call("append_save", args, c.body, c.kind);
        const auto label = args.dump() + (c.kind == BodyKind::bytes ? " bytes" : " text");
        if (c.error.empty()) {
            ASSERT_TRUE(appended.answers.at(0).has_value()) << label << ": " << appended.answers[0].error;
            // Accepted pieces are aborted rather than finished, so that the target still holds
            // "old" for the check after the loop.
            EXPECT_TRUE(bridge.call("abort_save", {{"token", token}}).answers.at(0).has_value());
            continue;
        }
        EXPECT_EQ(appended.error(), c.error) << label;
        // The unknown token shows that the failed piece really ended the save. Otherwise a file
        // with a gap could still be finished.
        EXPECT_EQ(bridge.call("finish_save", {{"token", token}}).error(), "There is no save under way with this token.")
            << label;
    }
    EXPECT_EQ(slurp(at("piece.csv")), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(Dispatch, DeclinesOtherNamesWithoutAnswering) {
    Bridge bridge;
    // Names are matched exactly, so a different case or a trailing blank is enough to miss.
    // dispatch then returns false without calling back, and the caller stays free to handle the
    // name.
    for (const char* name : {"Save_text_file", "read_text_file ", "", "dialog|open", "delete_file"}) {
        const auto c = bridge.call(name, {{"path", at("x.ach")}});
        EXPECT_FALSE(c.taken) << name;
        EXPECT_TRUE(c.answers.empty()) << name;
    }
}

TEST_F(Dispatch, ArgumentErrorsInTheirOrder) {
    Bridge bridge;
    // Granted beforehand, so the cases that use z.ach cannot fail for want of a grant.
    bridge.choose(at("z.ach"));
    // Arguments are read in order, path and then contents, before the path is judged. The second
    // case has a path with ".." and a bad extension, yet the missing contents are reported; in the
    // third both have the wrong type and path is named.
    const std::pair<nlohmann::json, std::string> cases[] = {
        {nlohmann::json::object(),
         "invalid argument `path` for command `save_text_file`: command save_text_file missing required key path"},
        {{{"path", "/x/../y.json"}},
         "invalid argument `contents` for command `save_text_file`: command save_text_file missing required key "
         "contents"},
        {{{"path", 5}, {"contents", 7}},
         "invalid argument `path` for command `save_text_file`: invalid type: integer `5`, expected a string"},
        {{{"path", at("z.ach")}, {"contents", nullptr}},
         "invalid argument `contents` for command `save_text_file`: invalid type: null, expected a string"},
        {{{"path", at("z.ach")}, {"contents", {1, 2}}},
         "invalid argument `contents` for command `save_text_file`: invalid type: sequence, expected a string"},
    };
    for (const auto& [args, message] : cases)
        EXPECT_EQ(bridge.call("save_text_file", args).error(), message) << args.dump();
    EXPECT_FALSE(fs::exists(dir / "z.ach"));

    const std::string missing_path =
        "invalid argument `path` for command `read_text_file`: command read_text_file missing required key path";
    EXPECT_EQ(bridge.call("read_text_file", {{"contents", "x"}}).error(), missing_path);
    // Arguments that are not an object are treated as having no keys, so the answer is the same
    // missing-key message.
    EXPECT_EQ(bridge.call("read_text_file", nlohmann::json::array()).error(), missing_path);
    EXPECT_EQ(bridge.call("read_text_file", {{"path", true}}).error(),
              "invalid argument `path` for command `read_text_file`: invalid type: boolean `true`, expected a string");
}

TEST(Session, HandsABodyOverInPiecesOfWholeCharacters) {
    Session session;
    // A two-byte character straddles the first piece's end.
    const std::string text = std::string(kPieceBytes - 1, 'a') + "\xC3\xA9" + std::string(10, 'b');
    const std::string token = session.put_body(text);
    std::string joined;
    std::vector<bool> last;
    // Once the last piece is handed over the token is unknown, next_piece returns nothing and the
    // loop ends.
    while (auto piece = session.next_piece(token)) {
        EXPECT_TRUE(valid_utf8(piece->text));
        joined += piece->text;
        last.push_back(piece->last);
    }
    // The text is kPieceBytes + 11 bytes long, which makes two pieces, with the flag set on the
    // second alone.
    EXPECT_EQ(last, (std::vector<bool>{false, true}));
    EXPECT_EQ(joined, text);
    EXPECT_TRUE(session.bodies.empty());  // forgotten after its last piece
}
