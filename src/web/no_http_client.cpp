// The build without libcurl (other than Windows, which has WinHTTP): no
// client, so that --web says the build cannot check web links.
#include "web/http_client.h"

namespace tavrel {

std::unique_ptr<HttpClient> make_http_client(const HttpClientSettings &)
{
    return nullptr;
}

std::string why_no_http_client()
{
    return "not built with web support";
}

bool built_with_web_support()
{
    return false;
}

} // namespace tavrel
