#include "platform/render/render_list.h"
#include "platform/text/glyph_atlas.h"

#include <epoxy/gl.h>
