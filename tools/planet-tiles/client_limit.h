#pragma once

#include <sys/socket.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace tiles {

// Open connections per client address, each address held to at most `limit`. IPv4 and IPv4-mapped IPv6
// addresses of one client count as one.
class ClientLimit {
public:
    using Address = std::array<uint8_t, 16>;

    explicit ClientLimit(int perAddress) : limit(perAddress) {}

    // The address of an accepted socket's peer, as the count knows it.
    static Address AddressOf(const sockaddr* address);

    // Counts one more connection of `address`; false (and nothing counted) when it already holds its limit.
    bool TryAdd(const Address& address);
    void Remove(const Address& address);

private:
    struct Hash {
        size_t operator()(const Address& a) const;
    };

    int limit;
    std::mutex mutex;
    std::unordered_map<Address, int, Hash> open;
};

}  // namespace tiles
