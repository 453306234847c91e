#include "platform/device/screen.h"
#include "platform/render/text_layouter.h"
