// The libcurl releases whose active-mode data connections skip TLS, and the release the
// program asks about at run time.
#include "platform/inet/curl_release.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

// Each bound is tested from both sides: 0x0756ff is the highest 7.86 value and 0x07ffff the
// highest 7.x value. So the range runs from 7.87.0 inclusive up to 8.0.0, which is excluded.
TEST(CurlRelease, ActiveDataSkipsTlsFrom7_87_0UpTo8_0_0)
{
    const struct
    {
        unsigned version;
        bool skips;
    } casos[] = {
        { 0x074a00, false }, // 7.74.0
        { 0x075601, false }, // 7.86.1
        { 0x0756ff, false },
        { 0x075700, true }, // 7.87.0
        { 0x075800, true },
        { 0x075801, true }, // 7.88.1, Debian 12
        { 0x07ffff, true },
        { 0x080000, false }, // 8.0.0
        { 0x080001, false },
        { 0x080b00, false },
        { 0x090000, false },
    };
    // The version text is streamed with each failure, so a failing row is named as a release and
    // not as a bare number.
    for (const auto &c : casos)
        EXPECT_EQ(inet::activeDataSkipsTls(c.version), c.skips)
            << inet::curlVersionText(c.version).toStdString();
}

TEST(CurlRelease, TheLoadedReleaseUnlessATestStandsInAnother)
{
    // version_num packs major, minor and patch into one byte each; for example, 7.88.1 is
    // 0x075801.
    const unsigned cargada = curl_version_info(CURLVERSION_NOW)->version_num;
    EXPECT_EQ(inet::curlVersion(), cargada);
    // The library's version string may carry a suffix after a '-', so only the part before the
    // first '-' is expected as the text.
    EXPECT_EQ(inet::curlVersionText(cargada),
        QString::fromLatin1(curl_version_info(CURLVERSION_NOW)->version)
            .section(QLatin1Char('-'), 0, 0));
    inet::setCurlVersionForTest(0x080000);
    EXPECT_EQ(inet::curlVersion(), 0x080000u);
    EXPECT_EQ(inet::curlVersionText(inet::curlVersion()), QStringLiteral("8.0.0"));
    // Zero clears the override, so curlVersion() reports the loaded library again.
    inet::setCurlVersionForTest(0);
    EXPECT_EQ(inet::curlVersion(), cargada);
}
