// The file-transfer command text read into its fields.
#include "ftp/swftpc.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    (void)SWFTPc::LeerComando(fuzz::text(data, size));
    return 0;
}
