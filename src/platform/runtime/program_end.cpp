/*
 * Holds one replaceable hook that endProgram calls before flushing stdio and ending the process.
 */
#include "platform/runtime/program_end.h"

#include <cstdio>
#include <cstdlib>

namespace rt {

namespace {
std::function<void(int)> &hook()
{
    static std::function<void(int)> h;
    return h;
}
} // namespace

void endProgram(int code)
{
    if (hook())
        hook()(code);
    std::fflush(nullptr);
    // _Exit runs no atexit handlers or static destructors, so the streams are flushed first.
    std::_Exit(code);
}

void setEndProgramHook(std::function<void(int)> h)
{
    hook() = std::move(h);
}

} // namespace rt
