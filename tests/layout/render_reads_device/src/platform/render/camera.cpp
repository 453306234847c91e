#include "platform/device/screen.h"
