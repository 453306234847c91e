#include "app/network_monitor.h"
