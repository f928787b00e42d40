// One part on one line: the talker downloaded through the bootstrap loader,
// then requests and their replies with checks and retries.
#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hc11prog/link.h"
#include "hc11prog/protocol.h"
#include "parts/parts.h"

namespace hc11prog {

// Why an exchange ended; each maps to an exit status (main.cpp).
struct Failure : std::runtime_error {
    enum Kind { Link, Refused } kind;
    Failure(Kind k, const std::string& what) : std::runtime_error(what), kind(k) {}
};

struct ClientOptions {
    int attempts = 4;          // tries of one request before the part is given up
    int replyTimeoutMs = 3000; // from the request's last byte to a whole reply
    int quietMs = 100;         // line quiet after a resync before a retry
    int settleMs = 30;         // after the download, before the first request
};

class Client {
public:
    Client(Link& link, std::string device, ClientOptions opt = {})
        : link_(link), device_(std::move(device)), opt_(opt) {}

    // Sends the start byte and the talker at 1200 baud, padded to the
    // part's RAM when its loader takes a fixed count, checks every echo,
    // then goes to 9600 baud. Throws Failure.
    void download(const std::vector<uint8_t>& talker, const parts::PartMap& part);

    // PING; throws Failure when no talker answers or its id is not the part's.
    TalkerId ping(const parts::PartMap& part);

    // Reads [first, first+count) in blocks; progress(bytes so far) after each.
    std::vector<uint8_t> read(uint16_t first, int count, const std::function<void(int)>& progress = {});

    // One request and its reply, retried; exposed for tests.
    Frame transact(Cmd cmd, uint16_t address, uint8_t length, Reply expect);

    int retries() const { return retries_; }

private:
    [[noreturn]] void linkFailure(const std::string& what, uint16_t address);
    void resync();
    Link& link_;
    std::string device_;
    ClientOptions opt_;
    int retries_ = 0;
};

}  // namespace hc11prog
