#include "platform/core/log.h"

int main() {
    platform::Log::Info("planetview");
    return 0;
}
