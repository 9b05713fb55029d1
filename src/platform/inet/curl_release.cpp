/*
 * Answers which libcurl release runs, with a version a test sets winning over the loaded one,
 * renders version numbers as text, and flags the releases whose active-mode data skips TLS.
 */
#include "platform/inet/curl_release.h"

#include <atomic>
#include <curl/curl.h>

namespace inet {

namespace {

std::atomic<unsigned> standIn = 0;

} // namespace

unsigned curlVersion()
{
    if (const unsigned v = standIn)
        return v;
    static const unsigned loaded = curl_version_info(CURLVERSION_NOW)->version_num;
    return loaded;
}

void setCurlVersionForTest(unsigned version)
{
    standIn = version;
}

QString curlVersionText(unsigned version)
{
    // For example, 0x075801 gives "7.88.1".
    return QStringLiteral("%1.%2.%3")
        .arg(version >> 16)
        .arg((version >> 8) & 0xff)
        .arg(version & 0xff);
}

bool activeDataSkipsTls(unsigned version)
{
    return version >= 0x075700 && version < 0x080000;
}

} // namespace inet
