#include "platform/core/scene_object.h"
#include "platform/render/text_layouter.h"
