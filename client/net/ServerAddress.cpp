/*
 * Turns a host[:port] text into an address, replacing a missing or unusable half with its default
 * independently of the other half.
 */
#include "client/net/ServerAddress.h"

#include <cstdlib>

namespace {
constexpr const char* kDefaultHost = "127.0.0.1";
// Longer host names are not names any lookup would find.
constexpr size_t kMaxHostLength = 255;
}  // namespace

ServerAddress ParseServerAddress(const char* text)
{
    ServerAddress address;
    address.host = kDefaultHost;
    if (!text || !*text)
        return address;
    std::string s(text);
    size_t colon = s.rfind(':');
    std::string host = colon == std::string::npos ? s : s.substr(0, colon);
    if (colon != std::string::npos) {
        std::string port = s.substr(colon + 1);
        // Five digits at most keep atoi within int; 99999 still converts and then fails the range
        // test. ":9000" keeps the default host but takes port 9000.
        bool digits = !port.empty() && port.size() <= 5;
        for (char c : port)
            digits = digits && c >= '0' && c <= '9';
        int value = digits ? std::atoi(port.c_str()) : 0;
        if (value >= 1 && value <= 65535)
            address.port = value;
    }
    if (!host.empty() && host.size() <= kMaxHostLength)
        address.host = host;
    return address;
}

ServerAddress GetMainServerAddress()
{
    return ParseServerAddress(std::getenv("ZARN_SERVER"));
}
