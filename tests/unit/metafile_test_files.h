#pragma once

// Small metafiles built field by field for the metafile tests.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "test_bytes.h"

namespace metafile_test {

using test_bytes::Bytes;

// An 88-byte EMR_HEADER (the first header version) with the given frame in 0.01 mm. nBytes and
// nRecords are left 0 for finish_emf.
inline Bytes emf_header(std::int32_t fl, std::int32_t ft, std::int32_t fr, std::int32_t fb) {
    Bytes b;
    b.u32(1).u32(88);                         // iType EMR_HEADER, nSize
    b.s32(0).s32(0).s32(100).s32(100);        // rclBounds
    b.s32(fl).s32(ft).s32(fr).s32(fb);        // rclFrame
    b.u32(0x464D4520).u32(0x10000);           // dSignature " EMF", nVersion
    b.u32(0).u32(0);                          // nBytes, nRecords (set by finish_emf)
    b.u16(1).u16(0);                          // nHandles, sReserved
    b.u32(0).u32(0).u32(0);                   // nDescription, offDescription, nPalEntries
    b.s32(1920).s32(1080).s32(508).s32(286);  // szlDevice, szlMillimeters
    return b;
}

inline std::vector<std::uint8_t> emr(std::uint32_t type, std::initializer_list<std::int32_t> params) {
    Bytes b;
    b.u32(type).u32(std::uint32_t(8 + 4 * params.size()));
    for (auto p : params) b.s32(p);
    return b.v;
}

inline std::vector<std::uint8_t> emr_eof() { return emr(14, {0, 16, 20}); }  // nPalEntries, offPalEntries, nSizeLast

// Sets nBytes and nRecords to what the records hold.
inline std::vector<std::uint8_t> finish_emf(Bytes b, std::uint32_t records) {
    b.set32(48, std::uint32_t(b.v.size()));
    b.set32(52, records);
    return b.v;
}

// A placeable header with a correct checksum, then the 18-byte META_HEADER.
inline Bytes placeable_wmf(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b, std::uint16_t inch) {
    Bytes w;
    w.u32(0x9AC6CDD7).u16(0);                                                                   // Key, HWmf
    w.u16(std::uint16_t(l)).u16(std::uint16_t(t)).u16(std::uint16_t(r)).u16(std::uint16_t(b));  // BoundingBox
    w.u16(inch).u32(0);                                                                         // Inch, Reserved
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 20; i += 2) sum ^= std::uint16_t(w.v[i] | (w.v[i + 1] << 8));
    w.u16(sum);                     // Checksum
    w.u16(1).u16(9).u16(0x0300);    // Type, HeaderSize, Version
    w.u32(0).u16(0).u32(3).u16(0);  // Size, NumberOfObjects, MaxRecord, NumberOfMembers
    return w;
}

inline std::vector<std::uint8_t> meta(std::uint16_t function, std::initializer_list<std::int16_t> params) {
    Bytes b;
    b.u32(std::uint32_t(3 + params.size())).u16(function);
    for (auto p : params) b.u16(std::uint16_t(p));
    return b.v;
}

inline std::vector<std::uint8_t> meta_eof() { return meta(0x0000, {}); }

}  // namespace metafile_test
