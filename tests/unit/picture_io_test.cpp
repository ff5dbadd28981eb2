/*
 * Checks loading, saving and replacing picture files in a real folder, down to the exact error
 * texts. The tests use relative names inside a fresh temporary folder, and paths expected in
 * messages are built from dir_. message_of turns a gfx::EditorError into its text, so that success
 * and failure are both compared as strings. Tests of broken saves write a small old file first,
 * make the save fail, then check through contents and files_here that the old bytes are intact and
 * nothing was left beside them.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "picture_files/picture_io.h"
#include "picture_files/replace_file.h"
#include "platform/graphics/bitmap_files/bmp.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> contents(const fs::path& p) {
    // A file that cannot be opened reads as an empty vector, just like an empty file, so a
    // comparison with non-empty bytes also catches a missing file.
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The message a call fails with ("" when it succeeds).
template <class F>
std::string message_of(F&& f) {
    try {
        f();
        return "";
    } catch (const gfx::EditorError& e) {
        return e.what();
    }
}

// Runs `save` in a child that may write no more than `limit` bytes to any file; succeeds when the
// save failed there with "Stream write error".
template <class F>
testing::AssertionResult fails_with_stream_write_error(rlim_t limit, F&& save) {
    // The file size limit applies to a whole process, so it is set in a child and the test itself
    // can go on writing. The child inherits the working folder, so relative names in `save` reach
    // the test's own files and the parent can look at them afterwards.
    const pid_t child = ::fork();
    if (child < 0) return testing::AssertionFailure() << "no child process could be made";
    // Writing past the limit raises SIGXFSZ, which by default kills the process. With the signal
    // ignored the write returns an error instead, and the save gets the chance to report it.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The _exit below ends the child without going back into the test framework, so TearDown
        // does not run there and the folder stays for the parent.
        const rlimit bound{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &bound);
        ::_exit(message_of(save) == "Stream write error" ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return testing::AssertionFailure() << "the child did not end by itself";
    if (WEXITSTATUS(status) != 0) return testing::AssertionFailure() << "the save did not fail with Stream write error";
    return testing::AssertionSuccess();
}

// A 1 x 1 white 24-bit bitmap file, different from anything the tests save.
std::vector<std::uint8_t> small_bmp() {
    gfx::TBitmap b(1, 1, 24);
    std::fill(b.pixels().begin(), b.pixels().end(), 0xFF);
    return gfx::write_bmp(b);
}

// Each test runs in a fresh folder of its own, which is also the working directory.
class PictureIo : public testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/picture_io_test.XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        // The process leaves the folder before it is deleted: the next SetUp asks for the current
        // path, which fails in a deleted folder.
        fs::current_path(old_cwd_);
        fs::remove_all(dir_);
    }
    std::vector<std::string> files_here() const {
        std::vector<std::string> names;
        // Hidden names and folders are listed too, so a leftover temporary file shows up whatever
        // it is called. The iterator promises no order, hence the sort.
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir_;
    fs::path old_cwd_;
};

struct ExtensionCase {
    const char* name;
    const char* message;
};

class UnknownExtension : public PictureIo, public testing::WithParamInterface<ExtensionCase> {};

// None of these files exists, so the expected message also shows that the extension is checked
// before the file is opened.
TEST_P(UnknownExtension, NamesTheExtensionInItsOwnCase) {
    EXPECT_EQ(message_of([] { picture_files::load_picture(GetParam().name); }), GetParam().message);
}

// The extension is what follows the last dot of the file name alone: the dot in folder.bmp/nodot
// belongs to the folder and does not count. With no dot, or nothing after it, the message shows a
// bare dot.
INSTANTIATE_TEST_SUITE_P(Names, UnknownExtension,
                         testing::Values(ExtensionCase{"notes.txt", "Unknown picture file extension (.txt)"},
                                         ExtensionCase{"Notes.TxT", "Unknown picture file extension (.TxT)"},
                                         ExtensionCase{"nodot", "Unknown picture file extension (.)"},
                                         ExtensionCase{"folder.bmp/nodot", "Unknown picture file extension (.)"},
                                         ExtensionCase{"trailing.", "Unknown picture file extension (.)"},
                                         ExtensionCase{"", "Unknown picture file extension (.)"},
                                         ExtensionCase{"pointer.cur", "Unknown picture file extension (.cur)"}));

TEST_F(PictureIo, ExtensionInCapitalsLoads) {
    write_file("PICTURE.BMP", small_bmp());
    const gfx::TPicture p = picture_files::load_picture("PICTURE.BMP");
    ASSERT_TRUE(p.is_bitmap());
    EXPECT_EQ(p.bitmap()->bits_per_pixel(), 24);
}

TEST_F(PictureIo, CannotOpenNamesTheFullPathAndTheReason) {
    EXPECT_EQ(message_of([] { picture_files::load_picture("fon.bmp"); }),
              "Cannot open file \"" + (dir_ / "fon.bmp").string() + "\". No such file or directory");
    fs::create_directory("sub");
    EXPECT_EQ(message_of([] { picture_files::load_picture("sub/../sub/./missing.bmp"); }),
              "Cannot open file \"" + (dir_ / "sub/missing.bmp").string() + "\". No such file or directory");
}

TEST_F(PictureIo, FolderNamedLikeAPictureCannotBeOpened) {
    fs::create_directory("folder.bmp");
    EXPECT_EQ(message_of([] { picture_files::load_picture("folder.bmp"); }),
              "Cannot open file \"" + (dir_ / "folder.bmp").string() + "\". Is a directory");
}

TEST_F(PictureIo, ReaderFailuresBecomeTheKindsMessages) {
    // These 15 bytes cover the whole 14-byte BMP file header but do not start with BM, so the load
    // reports a bad picture and not a read that ran short.
    write_file("text.bmp", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!'});
    EXPECT_EQ(message_of([] { picture_files::load_picture("text.bmp"); }), "Bitmap image is not valid");
    std::vector<std::uint8_t> cut = small_bmp();
    cut.pop_back();
    write_file("cut.bmp", cut);
    EXPECT_EQ(message_of([] { picture_files::load_picture("cut.bmp"); }), "Stream read error");
}

TEST_F(PictureIo, EmptyBmpLoadsEmptyAndSavesEmpty) {
    write_file("empty.bmp", {});
    const gfx::TPicture p = picture_files::load_picture("empty.bmp");
    ASSERT_TRUE(p.is_bitmap());
    EXPECT_TRUE(p.bitmap()->empty());
    picture_files::save_picture(p, "again.bmp");
    EXPECT_TRUE(fs::exists("again.bmp"));
    EXPECT_EQ(fs::file_size("again.bmp"), 0u);
}

TEST_F(PictureIo, SaveWritesBmpWhateverTheName) {
    const gfx::TPicture initial;
    picture_files::save_picture(initial, "picture.ico");
    picture_files::save_picture(initial, "noextension");
    EXPECT_EQ(fs::file_size("picture.ico"), 132482u);
    EXPECT_EQ(contents("noextension"), contents("picture.ico"));
    // Saving ignored the name, but loading picks the reader by extension: the icon reader refuses
    // these bitmap bytes, and without an extension no reader is chosen.
    EXPECT_EQ(message_of([] { picture_files::load_picture("picture.ico"); }), "Icon image is not valid");
    EXPECT_EQ(message_of([] { picture_files::load_picture("noextension"); }), "Unknown picture file extension (.)");
}

TEST_F(PictureIo, SaveReplacesAnExistingFileAndLeavesNoTemporary) {
    write_file("picture.bmp", small_bmp());
    picture_files::save_picture(gfx::TPicture(), "picture.bmp");
    EXPECT_EQ(fs::file_size("picture.bmp"), 132482u);
    EXPECT_EQ(files_here(), std::vector<std::string>{"picture.bmp"});
}

TEST_F(PictureIo, FailedSaveKeepsTheOldFileWhole) {
    const std::vector<std::uint8_t> old = small_bmp();
    write_file("picture.bmp", old);
    // A child that may write no more than 1000 bytes to any file fails part way through the save.
    ASSERT_TRUE(
        fails_with_stream_write_error(1000, [] { picture_files::save_picture(gfx::TPicture(), "picture.bmp"); }));
    EXPECT_EQ(contents("picture.bmp"), old);
    EXPECT_EQ(files_here(), std::vector<std::string>{"picture.bmp"});
}

// A file made in large pieces, two buffers taking turns as a band writer uses them: each piece
// is being written while the next is made in the other buffer.
TEST_F(PictureIo, StreamedPiecesInTwoBuffersArriveWholeAndInOrder) {
    constexpr std::size_t kPiece = (std::size_t(3) << 20) / 2 + 7;
    std::vector<std::uint8_t> buffers[2], expected;
    picture_files::replace_file_streamed("streamed.bin", [&](const picture_files::PutBytes& put) {
        for (int n = 0; n < 5; ++n) {
            // Piece 2 overwrites the buffer of piece 0, so put must not return from piece 1 until
            // piece 0 has been written out in full.
            std::vector<std::uint8_t>& piece = buffers[n % 2];
            // Pieces differ in length, filler and first byte, so one that is swapped, cut or
            // overwritten too early cannot match `expected`. The five make 7864345 bytes.
            piece.assign(kPiece - std::size_t(n), std::uint8_t(n + 1));
            piece.front() = std::uint8_t(0xA0 + n);
            expected.insert(expected.end(), piece.begin(), piece.end());
            if (!put(piece)) return false;
        }
        return true;
    });
    EXPECT_EQ(contents("streamed.bin"), expected);
    EXPECT_EQ(files_here(), std::vector<std::string>{"streamed.bin"});
}

TEST_F(PictureIo, StreamedFileThatFailsPartWayKeepsTheOldFileWhole) {
    const std::vector<std::uint8_t> old = small_bmp();
    write_file("picture.bmp", old);
    // Declared outside the callbacks, so the bytes stay valid for a write still in progress while
    // the exception unwinds.
    const std::vector<std::uint8_t> piece(std::size_t(2) << 20, 0x55);
    // Making the file fails while a large piece is still being written.
    EXPECT_THROW(picture_files::replace_file_streamed("picture.bmp",
                                                      [&](const picture_files::PutBytes& put) -> bool {
                                                          put(piece);
                                                          throw std::runtime_error("band failed");
                                                      }),
                 std::runtime_error);
    EXPECT_EQ(contents("picture.bmp"), old);
    EXPECT_EQ(files_here(), std::vector<std::string>{"picture.bmp"});

    // Writing a large piece fails: no more than 3 MB may be written to any file.
    ASSERT_TRUE(fails_with_stream_write_error(3u << 20, [&] {
        // The limit falls halfway through the second 2 MB piece. As put can return before its
        // piece is written, the error may show only at a later call or when the file is finished.
        picture_files::replace_file_streamed(
            "picture.bmp", [&](const picture_files::PutBytes& put) { return put(piece) && put(piece) && put(piece); });
    }));
    EXPECT_EQ(contents("picture.bmp"), old);
    EXPECT_EQ(files_here(), std::vector<std::string>{"picture.bmp"});
}

TEST_F(PictureIo, SymbolicLinkIsWrittenThroughToItsTarget) {
    write_file("real.bmp", small_bmp());
    fs::create_directory("links");
    fs::create_symlink("../real.bmp", "links/link.bmp");
    picture_files::save_picture(gfx::TPicture(), "links/link.bmp");
    // Renaming a new file over the link's own name would turn the link into a plain file and leave
    // real.bmp as it was.
    EXPECT_TRUE(fs::is_symlink("links/link.bmp"));
    EXPECT_EQ(fs::file_size("real.bmp"), 132482u);
}

TEST_F(PictureIo, ReplacedFileKeepsItsPermissions) {
    write_file("picture.bmp", small_bmp());
    ASSERT_EQ(::chmod("picture.bmp", 0640), 0);
    picture_files::save_picture(gfx::TPicture(), "picture.bmp");
    struct stat st {};
    ASSERT_EQ(::stat("picture.bmp", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, ::geteuid());
}

TEST_F(PictureIo, ReadOnlyFileCannotBeCreated) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    const std::vector<std::uint8_t> old = small_bmp();
    write_file("picture.bmp", old);
    // Renaming over a file needs write permission on the folder only, so for this message the save
    // has to respect the mode of the file itself.
    ASSERT_EQ(::chmod("picture.bmp", 0444), 0);
    EXPECT_EQ(message_of([] { picture_files::save_picture(gfx::TPicture(), "picture.bmp"); }),
              "Cannot create file \"" + (dir_ / "picture.bmp").string() + "\". Permission denied");
    EXPECT_EQ(contents("picture.bmp"), old);
}

TEST_F(PictureIo, MissingFolderAndEmptyNameCannotBeCreated) {
    EXPECT_EQ(message_of([] { picture_files::save_picture(gfx::TPicture(), "nofolder/picture.bmp"); }),
              "Cannot create file \"" + (dir_ / "nofolder/picture.bmp").string() + "\". No such file or directory");
    EXPECT_EQ(message_of([] { picture_files::save_picture(gfx::TPicture(), ""); }),
              "Cannot create file \"\". No such file or directory");
    fs::create_directory("folder.bmp");
    EXPECT_EQ(message_of([] { picture_files::save_picture(gfx::TPicture(), "folder.bmp"); }),
              "Cannot create file \"" + (dir_ / "folder.bmp").string() + "\". Is a directory");
    EXPECT_EQ(files_here(), std::vector<std::string>{"folder.bmp"});
}

}  // namespace

// A stop request from the interface ends a load with WorkCancelled, and a save the same way with
// the old file exactly as it was and no temporary file left beside it.
TEST_F(PictureIo, AStoppedLoadOrSaveChangesNothing) {
    const fs::path corpus = CORPUS_DIR;
    struct Case {
        const char* kind;
        fs::path file;
        const char* saved_as;
    };
    const Case cases[] = {
        {"bitmap", fs::path(TEST_DATA_DIR) / "commands" / "rect-normal.bmp", "picture.bmp"},
        {"icon", corpus / "ico" / "icojs" / "basic.ico", "picture.ico"},
        {"Windows metafile", corpus / "wmf" / "libwmf" / "examples" / "formula1.wmf", "picture.wmf"},
        {"enhanced metafile", corpus / "emf" / "libuemf" / "test_libuemf_ref.emf", "picture.emf"},
    };
    const std::vector<std::uint8_t> old = small_bmp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The flag is up before the call, so the outcome does not depend on timing. It stays up
        // for the save below.
        gfx::CancelFlag stop{true};
        EXPECT_THROW(picture_files::load_picture(c.file.string(), {}, &stop), gfx::WorkCancelled);

        // The same file loads without the flag, so the exception above came from the stop request
        // and not from a bad file.
        const gfx::TPicture picture = picture_files::load_picture(c.file.string());
        write_file(c.saved_as, old);
        EXPECT_THROW(picture_files::save_picture(picture, c.saved_as, &stop), gfx::WorkCancelled);
        EXPECT_EQ(contents(c.saved_as), old);
        EXPECT_EQ(files_here(), std::vector<std::string>{c.saved_as});
        // Empties the folder again, as files_here must list a single name in the next round.
        fs::remove(c.saved_as);
    }
}
