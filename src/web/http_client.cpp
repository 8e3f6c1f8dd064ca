/*
 * Words a request's timeout as a failure text, in seconds with a decimal part where one is needed.
 */
#include "web/http_client.h"

namespace tavrel {

std::string timed_out_text(std::chrono::milliseconds timeout)
{
    // "20 s", "0.5 s".
    std::string seconds = std::to_string(timeout.count() / 1000);
    if (const long long rest = timeout.count() % 1000; rest != 0) {
        // Adding 1000 keeps leading zeros: 1050 ms has rest 50, "1050" becomes "050", then "05",
        // giving "1.05 s".
        std::string fraction = std::to_string(rest + 1000).substr(1);
        fraction.erase(fraction.find_last_not_of('0') + 1);
        seconds += '.' + fraction;
    }
    return "timed out after " + seconds + " s";
}

} // namespace tavrel
