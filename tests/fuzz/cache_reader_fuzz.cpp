// The binary stream and the cache file's record and block readers over arbitrary bytes: the header, then a
// walk of the record tree the way the viewer follows it, reading each record's data block.

#include "data/binary_stream.h"
#include "data/sector_file_cache.h"
#include "platform/core/errors.h"
#include "platform/io/memory_stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using planet::SectorFileCache;
    platform::MemoryStream memory(std::vector<uint8_t>(data, data + size));
    planet::BinaryStream bs;
    bs.Attach(&memory);
    const planet::SectorLayerSet layers{true, true, true, true, true};
    try {
        bs.BeginReading(0, SectorFileCache::HEADER_SIZE, planet::ReadLimit::Preloaded);
        bs.ReadInt();
        bs.ReadInt();
        std::vector<int64_t> pending;
        for (int i = 0; i < SectorFileCache::ROOT_COUNT; ++i) {
            pending.push_back(bs.ReadLong());
        }
        bs.EndReading();
        planet::SectorFileItem item(4);
        planet::SectorData block;
        // Bounded: a cycle in the tree must not keep the target running.
        for (int visited = 0; !pending.empty() && visited < 4096; ++visited) {
            const int64_t at = pending.back();
            pending.pop_back();
            if (at < 0) {
                continue;
            }
            try {
                SectorFileCache::ReadRecord(bs, at, item);
                if (item.datafptr != -1) {
                    SectorFileCache::ReadBlock(bs, item.datafptr, item.datafsize, item.dataflags, layers,
                                               block);
                }
            } catch (const platform::InternalError&) {
                continue;
            }
            for (const int64_t child : item.childsfptr) {
                pending.push_back(child);
            }
        }
        // The variable-length readers, over the whole input.
        bs.BeginReading(0, static_cast<int32_t>(size), planet::ReadLimit::Preloaded);
        while (bs.GetAvailable() > 0) {
            switch (bs.ReadByte() % 4) {
                case 0:
                    bs.ReadPackedULong();
                    break;
                case 1:
                    bs.ReadString();
                    break;
                case 2:
                    bs.ReadByteArray();
                    break;
                default:
                    bs.ReadPackedUInt();
                    break;
            }
        }
        bs.EndReading();
    } catch (const platform::InternalError&) {
        if (bs.Mode() != planet::BinaryStreamMode::Idle) {
            bs.Abandon();
        }
    }
    bs.Attach(nullptr);
    return 0;
}
