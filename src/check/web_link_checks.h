#pragma once

#include "check/checks.h"

#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// What asking for a web link's URL over the network gave.
struct WebLinkOutcome
{
    enum class State { fine, broken, redirected, unchecked };
    State state = State::fine;
    // broken, unchecked: why ("HTTP 404 Not Found", "connection refused");
    // redirected: where the link has moved to.
    std::string detail;
    // The URL's #fragment names no element of the HTML page it leads to.
    bool fragment_missing = false;
};

// Asks the network about web links. The check layer knows only this; the
// web layer above it does the asking.
class WebLinkChecker
{
public:
    virtual ~WebLinkChecker() = default;
    // One outcome per URL, in their order; the URLs are distinct. With
    // fragments, each URL's #fragment is looked for on its page too. A stop
    // request ends the asking early; the outcomes are then of no use.
    virtual std::vector<WebLinkOutcome> check(std::span<const std::string> urls, bool fragments,
                                              std::stop_token stop) const = 0;
};

// The message of a check's finding for a web link's outcome; nothing when
// the outcome is no finding of that check.
std::optional<std::string> web_link_message(Check check, std::string_view url, const WebLinkOutcome &outcome);

} // namespace tavrel
