/*
 * Checks how the text block of an EMF record is parsed from raw bytes. One helper builds the
 * block, and each test reads it back in two steps: read_emr_text decodes the fixed fields, then
 * its result tells the character and advance readers where their arrays lie. The cases cover the
 * optional rectangle, arrays cut short by the record's end, and advances stored in pairs.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/metafiles/emf_structures.h"
#include "platform/graphics/metafiles/gdi_flags.h"
#include "test_bytes.h"

using namespace gfx;
using test_bytes::Bytes;

namespace {

// An EMRTEXT at the start of the bytes, its characters at 40 and its advances after them.
Bytes emr_text(std::uint32_t options, const std::string& chars, const std::vector<std::int32_t>& advances) {
    Bytes b;
    b.s32(5).s32(6);                                                 // reference point
    b.u32(std::uint32_t(chars.size()));                              // nChars
    b.u32(40);                                                       // offString
    b.u32(options);                                                  // fOptions
    b.s32(1).s32(2).s32(3).s32(4);                                   // rectangle
    // Advances follow the characters with no padding, so "ab" puts them at 42 and "abc" at 43; an
    // empty list writes offset 0.
    b.u32(advances.empty() ? 0 : 40 + std::uint32_t(chars.size()));  // offDx
    for (char c : chars) b.u8(std::uint8_t(c));
    for (std::int32_t a : advances) b.s32(a);
    return b;
}

}  // namespace

TEST(EmfStructures, EmrTextReadsTheRectangleByEachUsersRule) {
    const Bytes b = emr_text(kEtoNoRect, "ab", {7, 8});
    const RecordReader r(b.v);
    // With the rectangle skipped, the field after the options is taken from byte 20 instead of
    // byte 36.
    const EmrText left_out = read_emr_text(r, 0, EmrTextRect::unless_no_rect);
    EXPECT_EQ(left_out.x, 5);
    EXPECT_EQ(left_out.count, 2u);
    EXPECT_FALSE(left_out.rect);
    EXPECT_EQ(left_out.dx_offset, 1u);  // the rectangle's left, read as the advances' offset
    const EmrText fixed = read_emr_text(r, 0, EmrTextRect::always);
    // Stops the test here if the rectangle is missing, before the optional is dereferenced below.
    ASSERT_TRUE(fixed.rect);
    EXPECT_EQ(fixed.rect->bottom, 4);
    EXPECT_EQ(fixed.dx_offset, 42u);
}

TEST(EmfStructures, EmrTextArraysCutByTheRecordEnd) {
    struct Case {
        const char* name;
        CutArray cut;
        std::size_t chars, advances;  // taken when the record ends one byte into the third advance
        bool throws;
    };
    for (const Case& c :
         {Case{"keep_what_fits", CutArray::keep_what_fits, 3, 2, false},
          Case{"leave_out", CutArray::leave_out, 3, 0, false}, Case{"fail", CutArray::fail, 3, 0, true}}) {
        SCOPED_TRACE(c.name);
        Bytes b = emr_text(0, "abc", {10, 20, 30});
        // 40 + 3 + 12 = 55 bytes become 52: the characters end at 43, two advances at 51, leaving
        // one byte of the third.
        b.v.resize(b.v.size() - 3);
        const RecordReader r(b.v);
        const EmrText t = read_emr_text(r, 0, EmrTextRect::always);
        // The characters lie wholly before the cut, so even the fail mode returns all three.
        EXPECT_EQ(emr_text_chars(r, t, t.count, 1, c.cut).size(), c.chars);
        if (c.throws) {
            EXPECT_THROW(emr_text_advances(r, t, t.count, c.cut), FieldOutsideRecord);
        } else {
            EXPECT_EQ(emr_text_advances(r, t, t.count, c.cut).dx.size(), c.advances);
        }
    }
}

TEST(EmfStructures, EmrTextAdvancesAlongAndUpWithPdy) {
    const Bytes b = emr_text(kEtoPdy, "ab", {10, 1, 20, 2});
    const RecordReader r(b.v);
    // The count is in characters: with kEtoPdy, 2 of them take four values, read as dx, dy pairs.
    const EmrTextAdvances a = emr_text_advances(r, read_emr_text(r, 0, EmrTextRect::always), 2, CutArray::fail);
    EXPECT_EQ(a.dx, (std::vector<std::int32_t>{10, 20}));
    EXPECT_EQ(a.dy, (std::vector<std::int32_t>{1, 2}));
}
