/*
 * Opens EMF and placeable WMF files held in memory and checks the kind, shown size and error
 * message that read_metafile gives. small_emf and small_wmf build valid files; a test patches
 * bytes at fixed offsets and passes the result to outcome, which turns a DecodeError into the
 * user's message. The offsets rest on the exact layout of those two files, so changing their
 * records means changing the tests too.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/errors.h"
#include "platform/graphics/metafiles/metafile_file.h"
#include "metafile_test_files.h"

using namespace gfx;
using namespace metafile_test;

namespace {

TMetafile read(const std::vector<std::uint8_t>& bytes) {
    MemorySource source(bytes);
    return read_metafile(source);
}

// The text the user would see, or "" when the file loads.
std::string outcome(const std::vector<std::uint8_t>& bytes) {
    try {
        read(bytes);
        return "";
    } catch (const DecodeError& e) {
        // The message passed here stands for damaged data; a file that ends too early comes out as
        // kStreamReadError instead.
        return to_editor_error(e, kMetafileNotValid).what();
    }
}

// The frame is in 0.01 mm, so at 96 pixels per 2540 units it shows as 96 x 48. The 3 given to
// finish_emf counts the header, SETWINDOWEXTEX and EOF records.
std::vector<std::uint8_t> small_emf() {
    Bytes b = emf_header(0, 0, 2540, 1270);
    b.append(emr(9, {200, 100}));  // EMR_SETWINDOWEXTEX
    b.append(emr_eof());
    return finish_emf(b, 3);
}

std::vector<std::uint8_t> small_wmf() {
    // 1440 units to the inch at 96 pixels per inch: 1440 x 720 units show as 96 x 48, the same
    // size as small_emf.
    Bytes w = placeable_wmf(0, 0, 1440, 720, 1440);
    w.append(meta(0x020C, {720, 1440}));  // META_SETWINDOWEXT
    w.append(meta_eof());
    return w.v;
}

}  // namespace

TEST(MetafileRead, SmallFilesOfBothKindsLoad) {
    const TMetafile e = read(small_emf());
    EXPECT_EQ(e.kind, MetafileKind::emf);
    EXPECT_EQ(e.width, 96);
    EXPECT_EQ(e.height, 48);
    const TMetafile w = read(small_wmf());
    EXPECT_EQ(w.kind, MetafileKind::placeable_wmf);
    EXPECT_EQ(w.width, 96);
    EXPECT_EQ(w.height, 48);
}

TEST(MetafileRead, PlaceableChecksumWrongIsInvalid) {
    auto w = small_wmf();
    // Bytes 20 and 21 hold the checksum, the last field of the 22-byte placeable header.
    w[20] ^= 1;
    EXPECT_EQ(outcome(w), kMetafileNotValid);
}

TEST(MetafileRead, PlaceableKeyWrongIsInvalid) {
    Bytes w{small_wmf()};
    // The checksum is the XOR of the ten 16-bit words before it. This key differs from the right
    // one only in bit 0 of its first word, so flipping bit 0 of the checksum matches it again.
    w.set32(0, 0x9AC6CDD6);
    // Keep the checksum right so that only the key is wrong.
    w.set16(20, std::uint16_t(w.v[20] | (w.v[21] << 8)) ^ 0x0001);
    EXPECT_EQ(outcome(w.v), kMetafileNotValid);
}

TEST(MetafileRead, WindowsMetafileWithoutPlaceableHeaderIsInvalid) {
    const auto placeable = small_wmf();
    // Dropping the 22-byte placeable header leaves a META_HEADER and records that are themselves
    // intact.
    const std::vector<std::uint8_t> plain(placeable.begin() + 22, placeable.end());
    EXPECT_EQ(outcome(plain), kMetafileNotValid);
}

TEST(MetafileRead, DamagedEmfSignatureFallsToPlaceableRuleAndIsInvalid) {
    auto e = small_emf();
    // Bytes 40 to 43 hold the signature " EMF"; this changes its last letter.
    e[43] = 'G';
    EXPECT_EQ(outcome(e), kMetafileNotValid);
}

TEST(MetafileRead, EmfOfExactly100BytesIsNotTakenForEmf) {
    Bytes b = emf_header(0, 0, 2540, 2540);
    b.append(emr(70, {0}));  // EMR_COMMENT, no data: 88 + 12 = 100 bytes
    const auto hundred = finish_emf(b, 2);
    ASSERT_EQ(hundred.size(), 100u);
    // The missing EOF record is not the reason: the same records load below once the file is
    // longer than 100 bytes.
    EXPECT_EQ(outcome(hundred), kMetafileNotValid);

    // One byte more (after nBytes, so outside the records) and it is an enhanced metafile.
    auto longer = hundred;
    longer.push_back(0);
    EXPECT_EQ(outcome(longer), "");
    EXPECT_EQ(read(longer).kind, MetafileKind::emf);
}

TEST(MetafileRead, RecordThatCannotBeWalkedIsInvalid) {
    struct Case {
        const char* fault;
        std::size_t at;  // offset of the size field to break
        std::uint32_t size;
    };
    // small_emf: header 0..88, SETWINDOWEXTEX 88..104, EOF 104..124.
    for (const Case& c :
         {Case{"EMF record runs past nBytes", 92, 20}, Case{"EMF record of size 0", 92, 0},
          Case{"EMF record size not a multiple of 4", 92, 18}, Case{"EMF EOF record runs past nBytes", 108, 24}}) {
        // An EMF record has its type first and its size 4 bytes in, hence offsets 92 and 108. In
        // the last case the EOF record at 104 claims 24 bytes and would end at 128, past nBytes of
        // 124.
        Bytes e{small_emf()};
        e.set32(c.at, c.size);
        EXPECT_EQ(outcome(e.v), kMetafileNotValid) << c.fault;
    }
    // small_wmf: headers 0..40, SETWINDOWEXT 40..50, EOF 50..56; sizes in words.
    for (const Case& c : {Case{"WMF record runs past the file", 40, 9}, Case{"WMF record of size 0", 40, 0},
                          Case{"WMF record shorter than its own fields", 40, 2}}) {
        // A WMF record starts with its size. From offset 40, 9 words are 18 bytes and end at 58,
        // past the 56-byte file; 2 words cannot hold even the size and function fields, which take
        // 3.
        Bytes w{small_wmf()};
        w.set32(c.at, c.size);
        EXPECT_EQ(outcome(w.v), kMetafileNotValid) << c.fault;
    }
}

TEST(MetafileRead, FileEndingEarlyIsStreamReadError) {
    EXPECT_EQ(outcome({}), kStreamReadError);
    auto w = small_wmf();
    // One byte short of the 22-byte placeable header.
    w.resize(21);
    EXPECT_EQ(outcome(w), kStreamReadError);

    auto e = small_emf();
    // The 120 bytes left are still more than 100, so the file is taken for an EMF and fails on its
    // length.
    e.resize(e.size() - 4);  // nBytes now claims 4 bytes the file does not have
    EXPECT_EQ(outcome(e), kStreamReadError);
}

TEST(MetafileRead, DamageAfterThePlaceableHeaderIsInvalidNotShort) {
    auto w = small_wmf();
    w.resize(30);  // placeable header whole, META_HEADER cut
    EXPECT_EQ(outcome(w), kMetafileNotValid);
    auto bad_header = small_wmf();
    // The META_HEADER starts at 22 and HeaderSize is its second word, so this is the low byte of
    // that field.
    bad_header[24] = 10;  // HeaderSize must be 9 words
    EXPECT_EQ(outcome(bad_header), kMetafileNotValid);
}

TEST(MetafileRead, ToleratesWhatRealWritersDo) {
    // Trailing bytes after the EOF record and after nBytes.
    auto w = small_wmf();
    w.insert(w.end(), {1, 2, 3, 4, 5});
    EXPECT_EQ(outcome(w), "");
    auto e = small_emf();
    e.insert(e.end(), 7, 0xEE);
    EXPECT_EQ(outcome(e), "");
    // The 7 added bytes are not counted: 88 + 16 + 20 = 124.
    EXPECT_EQ(read(e).emf.records_bytes, 124u);

    // A META_HEADER size that counts the placeable header, a record count one short, no EOF.
    Bytes counted{small_wmf()};
    // Offset 28 is the size in words. This sets 56 / 2 = 28, where the part after the placeable
    // header is only 34 / 2 = 17.
    counted.set32(28, std::uint32_t(counted.v.size() / 2));
    EXPECT_EQ(outcome(counted.v), "");
    Bytes one_short{small_emf()};
    // Offset 52 is nRecords; the file really has 3.
    one_short.set32(52, 2);
    EXPECT_EQ(outcome(one_short.v), "");
    // With one 16-byte record the file is 88 + 16 = 104 bytes, just enough to be taken for an EMF.
    Bytes no_eof = emf_header(0, 0, 100, 100);
    no_eof.append(emr(9, {1, 1}));
    EXPECT_EQ(outcome(finish_emf(no_eof, 2)), "");
}

TEST(MetafileRead, HugeCountClaimsDoNotCostAnything) {
    Bytes e{small_emf()};
    // These counts are far beyond what the files hold, and loading must still succeed.
    e.set32(52, 0xFFFFFFFF);  // nRecords
    e.set16(56, 0xFFFF);      // nHandles
    EXPECT_EQ(outcome(e.v), "");
    Bytes w{small_wmf()};
    w.set16(32, 0xFFFF);      // NumberOfObjects
    w.set32(34, 0xFFFFFFFF);  // MaxRecord
    EXPECT_EQ(outcome(w.v), "");
}

TEST(MetafileRead, HeaderRecordLargerThanTheStreamIsInvalid) {
    Bytes e{small_emf()};
    // Offset 4 is the size of the header record. 59296 is a multiple of 4, so it is the 124-byte
    // length that rules it out.
    e.set32(4, 59296);
    EXPECT_EQ(outcome(e.v), kMetafileNotValid);
}

TEST(MetafileRead, ZeroUnitsPerInchIsInvalid) {
    // The shown size is divided by the units per inch, so zero must be refused before that.
    Bytes w = placeable_wmf(0, 0, 100, 100, 0);
    w.append(meta_eof());
    EXPECT_EQ(outcome(w.v), kMetafileNotValid);
}

TEST(MetafileRead, ShownSizeRoundsHalfAwayFromZero) {
    struct Case {
        std::int32_t left, right;  // frame in 0.01 mm
        int pixels;
    };
    // 96 / 2540 pixels per 0.01 mm: 1464 -> 55.33, 1005 -> 37.98, 29699 -> 1122.48
    for (const Case& c : {Case{0, 1464, 55}, Case{0, 1005, 38}, Case{0, 29699, 1122}, Case{-25, 25250, 955},
                          Case{423320, 426284, 112}, Case{100, 100, 0}, Case{500, 100, 0}}) {
        // A frame whose right edge equals or lies before its left one gives width 0 and still
        // loads.
        Bytes b = emf_header(c.left, 0, c.right, 0);
        b.append(emr_eof());
        EXPECT_EQ(read(finish_emf(b, 2)).width, c.pixels) << c.left << ".." << c.right;
    }
    struct WmfCase {
        std::int16_t left, right;
        std::uint16_t inch;
        int pixels;
    };
    // 692 * 96 / 575 = 115.53; 1 * 96 / 192 = 0.5 exactly; 857 * 96 / 72 = 1142.67
    for (const WmfCase& c : {WmfCase{-8, 684, 575, 116}, WmfCase{0, 1, 192, 1}, WmfCase{0, 857, 72, 1143},
                             WmfCase{0, 32767, 1, 3145632}, WmfCase{10, 0, 96, 0}}) {
        // The exact half, 0.5, must give 1; rounding halves to the even number would give 0.
        // Coordinates are 16-bit, so 32767 units at 1 per inch is the widest case from zero: 32767
        // * 96 = 3145632.
        Bytes w = placeable_wmf(c.left, 0, c.right, 0, c.inch);
        w.append(meta_eof());
        EXPECT_EQ(read(w.v).width, c.pixels) << c.left << ".." << c.right << " @" << c.inch;
    }
}

TEST(MetafileRead, KeepsTheFileBytesAsRead) {
    auto e = small_emf();
    // This byte lies after nBytes, outside the records, yet it must be kept with the rest.
    e.push_back(0x42);
    EXPECT_EQ(*read(e).file_bytes, e);
}
