#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "platform/graphics/metafiles/metafile.h"
#include "platform/graphics/metafiles/wmf_record_types.h"

namespace gfx {

// Builds the records of a Windows metafile and its two headers. Objects take the lowest free
// slot of the object table, as a player fills it.
class WmfWriter {
public:
    // A record: function, then the 16-bit words of its parameters, then optional raw bytes
    // (padded to a whole word).
    void record(WmfFunction function, std::initializer_list<std::int32_t> words,
                std::span<const std::uint8_t> tail = {});
    void record(WmfFunction function, std::span<const std::int16_t> words, std::span<const std::uint8_t> tail = {});

    // Writes an object-creating record and returns its table slot.
    std::uint16_t create_object(WmfFunction function, std::span<const std::uint8_t> parameters);
    void delete_object(std::uint16_t slot);
    std::size_t size() const { return records_.size(); }

    // The placeable metafile: placeable header, META_HEADER, the records, META_EOF.
    std::vector<std::uint8_t> finish(const MetafileRect& bounding_box, std::uint16_t units_per_inch);

private:
    void begin(WmfFunction function, std::uint64_t parameter_bytes);
    void put16(std::uint16_t v);

    std::vector<std::uint8_t> records_;
    std::vector<bool> slot_used_;
    std::uint32_t max_record_words_ = 3;
};

}  // namespace gfx
