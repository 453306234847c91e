/*
 * Opens a planet's sector cache file, fetching it first when it is missing, and moves records and
 * data blocks between the file and sector items. OpenCache either opens the file at once or starts
 * a request that repeated Prepare calls finish; reading and writing need an open file and share
 * one bstream, one bracket at a time. ReadData relies on the offset, size and flags that
 * ReadHeader put into the item. The map fitems leads from a record offset to the item that claims
 * it, and an entry may be null.
 */
#include "data/sector_file_cache.h"

#include "data/cache_file_check.h"
#include "data/download_backoff.h"
#include "data/tile_levels.h"
#include "platform/core/errors.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/io/file_stream.h"
#include "platform/io/files.h"
#include "platform/io/http_request.h"

namespace planet {

namespace {

// The headers file is small; a slow server gets this long before the fetch counts as failed.
constexpr int HEADERS_TIMEOUT_SECONDS = 60;

[[noreturn]] void Fail(const char* message) {
    throw platform::InternalError(message);
}

// Ends a bracket left open by a failure, so that the stream is idle again for the next step.
class BracketGuard {
public:
    explicit BracketGuard(BinaryStream& stream) : bs(stream) {}
    ~BracketGuard() {
        // Once EndReading or EndWriting has run, the stream is idle and nothing happens here; an
        // exception thrown before that leaves the bracket open.
        if (bs.Mode() != BinaryStreamMode::Idle) {
            bs.Abandon();
        }
    }
    BracketGuard(const BracketGuard&) = delete;
    BracketGuard& operator=(const BracketGuard&) = delete;

private:
    BinaryStream& bs;
};

}  // namespace

SectorFileCache::SectorFileCache() : SectorFileItem(ROOT_COUNT) {}

SectorFileCache::~SectorFileCache() {
    if (stream) {
        bstream.Abandon();
        bstream.Attach(nullptr);
    }
}

std::string SectorFileCache::BuildName(int32_t side, int32_t lod, int32_t lodx, int32_t lody) {
    // Column 5, row 1 of level 3 on side 2 gives "side2_lod11_x5_y1", because the server counts
    // levels 8 higher.
    return "side" + std::to_string(side) + "_lod" + std::to_string(ServerLevel(lod)) + "_x" +
           std::to_string(lodx) + "_y" + std::to_string(lody);
}

SectorFileItem* SectorFileCache::ItemAt(int64_t at) const {
    const auto it = fitems.find(at);
    // Reset changes an item's fptr without touching the map, so an entry counts only while the
    // item's own fptr agrees with it.
    return it != fitems.end() && it->second != nullptr && it->second->fptr == at ? it->second : nullptr;
}

void SectorFileCache::Release(const SectorFileItem& item) {
    // The entry is found through the item's fptr, so this has to run before the item is reset or
    // destroyed; otherwise ItemAt would follow a pointer to a dead item. An entry that another
    // item has taken over stays.
    const auto it = fitems.find(item.fptr);
    if (it != fitems.end() && it->second == &item) {
        it->second = nullptr;
    }
}

void SectorFileCache::RecoverStream() {
    if (bstream.Mode() != BinaryStreamMode::Idle) {
        bstream.Abandon();
    }
}

SectorLayerSet SectorFileCache::ConfiguredLayers() const {
    SectorLayerSet layers{};
    for (const SectorLayer layer : SECTOR_LAYERS) {
        layers[layer] = !layerPaths[layer].empty();
    }
    return layers;
}

void SectorFileCache::OpenCache(const std::string& headersFilename, const std::string& pathCache_,
                                const LayerBases& layerPaths_, int32_t maxLod_) {
    if (IsOpen()) {
        Fail("SectorFileCache already opened");
    }
    // Prepare calls this a second time after a fetch, so earlier state is dropped before the cache
    // registers itself under offset 0, where the header lies.
    Clear(*this);
    fptr = 0;
    ftotal = 0;
    fitems[0] = this;
    pathCache = pathCache_;
    layerPaths = layerPaths_;
    maxLod = maxLod_;

    if (platform::Files::Exists(pathCache)) {
        stream = std::make_unique<platform::FileStream>(pathCache, platform::FileMode::OpenExisting,
                                                        platform::FileAccess::ReadWrite);
        try {
            ftotal = stream->Length();
            bstream.Attach(stream.get());
            BracketGuard guard(bstream);
            // The header is 4 bytes of version, 4 of maxLod and 6 * 8 of root offsets, 56 in all.
            bstream.BeginReading(0, HEADER_SIZE, ReadLimit::Preloaded);
            fversion = bstream.ReadInt();
            if (fversion != FILE_VERSION) {
                Fail("Wrong File Version");
            }
            // The file's own value replaces the one passed in.
            maxLod = bstream.ReadInt();
            for (int64_t& child : childsfptr) {
                child = bstream.ReadLong();
            }
            // This bracket has to end before CheckRoots, which opens a new one for each root
            // through ReadRecord.
            bstream.EndReading();
            CheckRoots();
        } catch (...) {
            // A file that cannot be used is closed again: nothing could be read from it, and the lock
            // would keep a repaired copy from being opened.
            CloseStream();
            throw;
        }
        return;
    }
    if (!headersFilename.empty()) {
        // The cache stays closed after this; Prepare has to be called until the request is done
        // and the file is open.
        headersUrl = headersFilename;
        req = platform::HttpRequest::Get(headersFilename, HEADERS_TIMEOUT_SECONDS);
        ops = req;
        return;
    }
    Fail("should not be here");
}

void SectorFileCache::CheckRoots() {
    // The roots are read at once by every model; a damaged one would fail on every frame.
    const auto inside = [this](int64_t at) { return at >= HEADER_SIZE && at <= ftotal - RECORD_SIZE; };
    // A record must fit whole: with ftotal = 101 only offset 56 passes, since 56 + 45 = 101. An
    // offset of -1 stands for no record and is skipped.
    for (const int64_t root : childsfptr) {
        if (root == -1) {
            continue;
        }
        if (!inside(root)) {
            Fail("root record outside the file");
        }
        ReadRecord(bstream, root, scratchItem);
        // Only the offsets of the children are checked; the records they lead to are not read
        // here.
        for (const int64_t child : scratchItem.childsfptr) {
            if (child != -1 && !inside(child)) {
                Fail("child record of a root outside the file");
            }
        }
    }
}

bool SectorFileCache::Prepare() {
    if (IsOpen()) {
        return true;
    }
    // OpenCache starts the first request, so this branch serves the retries after a failure has
    // dropped req. If a cache file exists by now, the fetch is skipped and the file is opened
    // below.
    if (!req && !headersUrl.empty() && !platform::Files::Exists(pathCache)) {
        // A failed fetch is tried again, later each time.
        if (platform::Time::RealtimeSinceStartup() < headersRetryAt) {
            return false;
        }
        req = platform::HttpRequest::Get(headersUrl, HEADERS_TIMEOUT_SECONDS);
        ops = req;
        return false;
    }
    if (req) {
        if (!req->IsDone()) {
            return false;
        }
        // Checked before it becomes the cache file: an error page or a cut-off body would otherwise be
        // opened, and fail, on every start.
        const std::string problem =
            req->IsNetworkError() || req->IsHttpError() ? req->Error() : CheckCacheFile(req->Bytes());
        if (!problem.empty()) {
            platform::Log::Error("loading error[" + req->Url() + "] : " + problem);
            // Counted before the delay is computed, so the first failure waits for Delay(1).
            ++headersFailures;
            headersRetryAt = platform::Time::RealtimeSinceStartup() + DownloadBackoff::Delay(headersFailures);
            // Without a request the next call reaches the retry branch above.
            req.reset();
            ops.reset();
            return false;
        }
        platform::Files::WriteAllBytes(pathCache, req->Bytes());
        req.reset();
        ops.reset();
        headersFailures = 0;
    }
    // The empty headers name means that a missing file throws here instead of starting another
    // fetch.
    OpenCache("", pathCache, layerPaths, maxLod);
    return IsOpen();
}

void SectorFileCache::FlushCache() {
    // Called where the application may be ended next (pause, focus loss, quit): the data must reach the
    // storage itself, not only the OS.
    if (stream) {
        stream->Sync();
    }
}

void SectorFileCache::CloseStream() {
    // bstream holds a plain pointer to the file object, so the open bracket and the pointer are
    // dropped before the object is destroyed.
    bstream.Abandon();
    bstream.Attach(nullptr);
    stream.reset();
}

void SectorFileCache::CloseCache() {
    // With no open file nothing changes, so a pending fetch goes on.
    if (!stream) {
        return;
    }
    CloseStream();
    // Clear writes a null entry for offset 0, so the map is emptied after it. Sector items keep
    // their fptr, but ItemAt no longer finds them. The path and layers stay, so a later Prepare
    // can open the file again.
    Clear(*this);
    ftotal = 0;
    fitems.clear();
}

void SectorFileCache::ReadRecord(BinaryStream& bs, int64_t recordPtr, SectorFileItem& item) {
    BracketGuard guard(bs);
    // The read order is the record format: 1 byte of flags, 8 of data offset, 4 of data size and 4
    // * 8 of children, 45 in all. The item needs four child slots; six would ask for 61 bytes.
    bs.BeginReading(recordPtr, RECORD_SIZE, ReadLimit::Preloaded);
    item.dataflags = static_cast<SectorDataFlags>(bs.ReadByte());
    item.CalcOnlyHeader();
    item.datafptr = bs.ReadLong();
    item.datafsize = bs.ReadInt();
    for (int64_t& child : item.childsfptr) {
        child = bs.ReadLong();
    }
    bs.EndReading();
}

void SectorFileCache::ReadHeader(int64_t recordPtr, SectorFileItem& item, const std::string& source) {
    if (!IsOpen()) {
        Fail("SectorFileCache not opened");
    }
    if (item.fptr == recordPtr && item.sourceName == source) {
        return;
    }
    // A missing child has offset -1 and cannot be read; the slot test turns away the cache itself,
    // whose six slots do not fit a record.
    if (recordPtr < 0 || item.childsfptr.size() != 4) {
        Fail("data mismatch");
    }
    // Decoded aside first: an item whose read failed keeps what it held instead of claiming a record it
    // never read.
    SectorFileItem& read = scratchItem;
    ReadRecord(bstream, recordPtr, read);

    item.sourceName = source;
    // The old entry is emptied before the new one is set: when only the source name differs both
    // have the same offset, and the reverse order would leave the item unlisted.
    if (item.fptr != -1) {
        fitems[item.fptr] = nullptr;
    }
    item.fptr = recordPtr;
    fitems[recordPtr] = &item;
    item.dataflags = read.dataflags;
    item.onlyHeader = read.onlyHeader;
    item.datafptr = read.datafptr;
    item.datafsize = read.datafsize;
    std::copy(read.childsfptr.begin(), read.childsfptr.end(), item.childsfptr.begin());
}

void SectorFileCache::WriteHeader(SectorFileItem& item) {
    if (!IsOpen()) {
        Fail("SectorFileCache not opened");
    }
    BracketGuard guard(bstream);
    bstream.BeginWriting(0);
    if (&item == this) {
        for (int64_t child : childsfptr) {
            bstream.WriteLong(child);
        }
        // The version and maxLod in the first 8 bytes stay untouched; the six offsets fill bytes 8
        // to 55.
        bstream.EndWriting(fptr + 8);
        return;
    }
    if (item.childsfptr.size() != 4) {
        Fail("data mismatch");
    }
    // All six flags together make 63, so one byte holds them.
    bstream.WriteByte(static_cast<uint8_t>(item.dataflags));
    bstream.WriteLong(item.datafptr);
    bstream.WriteInt(item.datafsize);
    for (int64_t child : item.childsfptr) {
        bstream.WriteLong(child);
    }
    bstream.EndWriting(item.fptr);
}

void SectorFileCache::AppendHeader(SectorFileItem&) {
    Fail("AppendHeader should not be called");
}

void SectorFileCache::AppendData(SectorFileItem& item, const SectorData& data) {
    if (item.onlyHeader) {
        Fail("data mismatch");
    }
    if (!IsOpen()) {
        Fail("SectorFileCache not opened");
    }
    // The block stores no layer numbers, so ReadBlock has to work with the same layers and flags.
    // With all five configured and flags Nrm | Nig (24), it holds colour, specular and clouds, in
    // that order.
    const SectorLayerSet layers = ConfiguredLayers();
    BracketGuard guard(bstream);
    bstream.BeginWriting(0);
    for (int32_t layer = 0; layer < SECTOR_LAYER_COUNT; ++layer) {
        if (IsLayerPresent(layer, layers[static_cast<size_t>(layer)], item.dataflags)) {
            const auto& bytes = data[static_cast<size_t>(layer)];
            // A present layer without bytes is passed on as null rather than skipped, as ReadBlock
            // takes one array for each present layer.
            bstream.WriteByteArray(bytes ? &*bytes : nullptr);
        }
    }
    // The block starts at the old ftotal. The item's datafptr and datafsize are not updated here.
    ftotal = bstream.EndWriting(ftotal);
}

int32_t SectorFileCache::ReadBlock(BinaryStream& bs, int64_t datafptr_, int32_t datafsize_,
                                   SectorDataFlags flags, const SectorLayerSet& layers, SectorData& data) {
    BracketGuard guard(bs);
    try {
        // The block is read whole and its arrays may not reach beyond it.
        bs.BeginReading(datafptr_, datafsize_, ReadLimit::Preloaded);
        for (int32_t layer = 0; layer < SECTOR_LAYER_COUNT; ++layer) {
            auto& bytes = data[static_cast<size_t>(layer)];
            if (IsLayerPresent(layer, layers[static_cast<size_t>(layer)], flags)) {
                if (!bytes) {
                    bytes.emplace();
                }
                bs.ReadByteArray(*bytes);
            } else {
                bytes.reset();
            }
        }
    } catch (...) {
        // No layer may keep bytes of an earlier block after this one failed.
        for (auto& bytes : data) {
            bytes.reset();
        }
        throw;
    }
    // Taken while the bracket is still open. A rest above 0 means that the block is longer than
    // its present layers account for.
    const auto left = static_cast<int32_t>(bs.GetAvailable());
    bs.EndReading();
    return left;
}

void SectorFileCache::ReadData(SectorFileItem& item, SectorData& data) {
    if (item.onlyHeader) {
        Fail("data mismatch");
    }
    if (!IsOpen()) {
        Fail("SectorFileCache not opened");
    }
    if (item.datafptr < 0 || item.datafsize < 0) {
        Fail("data mismatch");
    }
    // The count of unread bytes is ignored, so a block with a rest is accepted.
    ReadBlock(bstream, item.datafptr, item.datafsize, item.dataflags, ConfiguredLayers(), data);
}

}  // namespace planet
