// The libcurl release the program runs with (asked at run time: the headers it was built with
// may be older or newer) and the faults of releases that the FTP session works around.
#pragma once

#include <QString>

namespace inet {

// version_num of the loaded libcurl (0xMMmmpp), or the one a test stands in.
unsigned curlVersion();
// A test stands in another release; 0 goes back to the loaded one.
void setCurlVersionForTest(unsigned version);
// "7.88.1"
QString curlVersionText(unsigned version);

// libcurl 7.87.0 up to 7.88.1 never start TLS on a data connection that the server opens
// (active mode): after PROT P the data moves in clear. 8.0.0 mended it.
bool activeDataSkipsTls(unsigned version);

} // namespace inet
