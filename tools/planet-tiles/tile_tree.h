#pragma once

#include "planet-tiles/bake/jpeg_encoder.h"
#include "planet-tiles/bake/planet_sources.h"
#include "planet-tiles/bake/sector_tile_baker.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tiles {

// The folder the baker writes and the server serves, laid out exactly as the viewer requests it:
//   <root>/<planet>/<layer>/side{S}_lod{L+8}_x{X}_y{Y}.raw.jpg   the tiles
//   <root>/<planet>/<Planet>.cache                               the headers file
//   <root>/<planet>/<Planet>.seed.cache                          the seed cache file (with the top levels)
//   <root>/<planet>/bake.state                                   the baker's progress (not served)
class TileTree {
public:
    // JPEG quality of the tiles; normals keep full chroma resolution, their channels are directions.
    static constexpr int QUALITY = 90;
    static constexpr int NORMAL_QUALITY = 95;

    explicit TileTree(std::string root);

    const std::string& Root() const { return root; }
    std::string PlanetDir(const planet::PlanetTileSpec& spec) const;
    std::string TilePath(const planet::PlanetTileSpec& spec, int32_t layer,
                         const planet::SectorKey& key) const;
    std::string HeadersPath(const planet::PlanetTileSpec& spec) const;
    std::string SeedPath(const planet::PlanetTileSpec& spec) const;
    std::string StatePath(const planet::PlanetTileSpec& spec) const;

    // Encodes one baked layer as its JPEG file.
    static void EncodeLayer(int32_t layer, const planet::SectorTiles& tiles, planet::JpegEncoder& encoder,
                            std::vector<uint8_t>& out);

    // Writes the files of a baked sector's present layers and removes those of its uniform ones, so the
    // tree always agrees with the flags. Returns the number of files written.
    int WriteSector(const planet::PlanetTileSpec& spec, const planet::SectorKey& key,
                    const planet::SectorTiles& tiles, planet::SectorDataFlags flags,
                    planet::JpegEncoder& encoder, std::vector<uint8_t>& scratch) const;

    // Removes the files of every layer a sector's flags mark as uniform (all of them for a header-only one).
    void RemoveUniform(const planet::PlanetTileSpec& spec, const planet::SectorKey& key,
                       planet::SectorDataFlags flags) const;

    // Writes `bytes` through a temporary file in the same folder and a rename, so a reader never sees a
    // partial tile. Throws platform::StorageError on failure.
    static void WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes);

    // Creates the planet's layer folders.
    void CreateFolders(const planet::PlanetTileSpec& spec) const;

private:
    std::string root;
};

}  // namespace tiles
