#pragma once

// Little-endian bytes built field by field: the files the reader, writer and player tests make.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace test_bytes {

struct Bytes {
    std::vector<std::uint8_t> v;
    Bytes& u8(std::uint32_t x) {
        v.push_back(std::uint8_t(x));
        return *this;
    }
    Bytes& u16(std::uint32_t x) { return u8(x).u8(x >> 8); }
    Bytes& u32(std::uint32_t x) { return u16(x).u16(x >> 16); }
    Bytes& s32(std::int32_t x) { return u32(std::uint32_t(x)); }
    Bytes& raw(std::initializer_list<int> bytes) {
        for (int b : bytes) u8(std::uint32_t(b));
        return *this;
    }
    Bytes& append(const std::vector<std::uint8_t>& bytes) {
        v.insert(v.end(), bytes.begin(), bytes.end());
        return *this;
    }
    void set16(std::size_t at, std::uint16_t x) {
        v[at] = std::uint8_t(x);
        v[at + 1] = std::uint8_t(x >> 8);
    }
    void set32(std::size_t at, std::uint32_t x) {
        for (int i = 0; i < 4; ++i) v[at + std::size_t(i)] = std::uint8_t(x >> (8 * i));
    }
};

}  // namespace test_bytes
