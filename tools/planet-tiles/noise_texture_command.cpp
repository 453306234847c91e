#include "planet-tiles/commands.h"

#include <cstdio>

namespace tiles {

int RunNoiseTexture(int, char**) {
    std::fputs("planet-tiles: not built yet\n", stderr);
    return 2;
}

}  // namespace tiles
