#include "platform/text/text_layout.h"
