#include "platform/graphics/metafiles/wmf_writer.h"

#include <algorithm>

#include "platform/graphics/metafiles/wmf_read.h"

namespace gfx {
namespace {

void put16_to(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void put32_to(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16_to(out, std::uint16_t(v));
    put16_to(out, std::uint16_t(v >> 16));
}

}  // namespace

void WmfWriter::put16(std::uint16_t v) { put16_to(records_, v); }

void WmfWriter::begin(WmfFunction function, std::uint64_t parameter_bytes) {
    const std::uint64_t words = 3 + (parameter_bytes + 1) / 2;
    max_record_words_ = std::max<std::uint32_t>(max_record_words_, std::uint32_t(words));
    put32_to(records_, std::uint32_t(words));
    put16(function);
}

void WmfWriter::record(WmfFunction function, std::initializer_list<std::int32_t> words,
                       std::span<const std::uint8_t> tail) {
    begin(function, words.size() * 2 + tail.size());
    for (std::int32_t w : words) put16(std::uint16_t(w));
    records_.insert(records_.end(), tail.begin(), tail.end());
    if (tail.size() % 2) records_.push_back(0);
}

void WmfWriter::record(WmfFunction function, std::span<const std::int16_t> words, std::span<const std::uint8_t> tail) {
    begin(function, words.size() * 2 + tail.size());
    for (std::int16_t w : words) put16(std::uint16_t(w));
    records_.insert(records_.end(), tail.begin(), tail.end());
    if (tail.size() % 2) records_.push_back(0);
}

std::uint16_t WmfWriter::create_object(WmfFunction function, std::span<const std::uint8_t> parameters) {
    record(function, {}, parameters);
    const auto free_slot = std::find(slot_used_.begin(), slot_used_.end(), false);
    const std::size_t slot = std::size_t(free_slot - slot_used_.begin());
    if (free_slot == slot_used_.end()) slot_used_.push_back(true);
    else *free_slot = true;
    return std::uint16_t(slot);
}

void WmfWriter::delete_object(std::uint16_t slot) {
    record(kMetaDeleteObject, {slot});
    if (slot < slot_used_.size()) slot_used_[slot] = false;
}

std::vector<std::uint8_t> WmfWriter::finish(const MetafileRect& box, std::uint16_t units_per_inch) {
    std::vector<std::uint8_t> out;
    out.reserve(kPlaceableHeaderBytes + kWmfHeaderBytes + records_.size() + 6);
    put32_to(out, kPlaceableKey);
    put16_to(out, 0);  // HWmf
    put16_to(out, std::uint16_t(box.left));
    put16_to(out, std::uint16_t(box.top));
    put16_to(out, std::uint16_t(box.right));
    put16_to(out, std::uint16_t(box.bottom));
    put16_to(out, units_per_inch);
    put32_to(out, 0);  // Reserved
    put16_to(out, placeable_checksum(out.data()));

    const std::uint64_t total_words = (kWmfHeaderBytes + records_.size() + 6) / 2;
    put16_to(out, 1);  // Type: memory metafile
    put16_to(out, kWmfHeaderWords);
    put16_to(out, 0x0300);
    put32_to(out, std::uint32_t(total_words));
    put16_to(out, std::uint16_t(slot_used_.size()));
    put32_to(out, max_record_words_);
    put16_to(out, 0);  // NumberOfMembers

    out.insert(out.end(), records_.begin(), records_.end());
    put32_to(out, 3);
    put16_to(out, 0);  // META_EOF
    return out;
}

}  // namespace gfx
