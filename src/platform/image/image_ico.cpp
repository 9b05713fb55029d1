#include "platform/image/image_walker.h"

namespace image {

namespace {

class Stub final : public Walker
{
public:
    using Walker::Walker;

protected:
    std::optional<Segment> step() override { return fail(); }
};

} // namespace

std::unique_ptr<Walker> icoWalker(Bytes &bytes)
{
    return std::make_unique<Stub>(bytes);
}

std::unique_ptr<Bytes> pngOfIcon(Bytes &)
{
    return nullptr;
}

} // namespace image
