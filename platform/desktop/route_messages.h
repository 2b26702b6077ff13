#pragma once
// The kernel's answers to the routing dumps (links, addresses, routes), read from
// the bytes of one datagram at a time.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

struct RouteFacts {
    struct Link {
        std::string name;
        unsigned flags = 0;
    };
    std::map<int, Link> links;
    std::set<int> addressed;  // interfaces with a usable address
    bool defaultRoute = false;
};

enum class DumpProgress { more, done, failed };

// Takes what the messages of dump `seq` in `size` received bytes say; messages of
// other dumps are passed over. done at the dump's end, failed at an error answer.
DumpProgress readRouteDatagram(const void* data, size_t size, uint32_t seq, RouteFacts& facts);
