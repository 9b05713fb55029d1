// Ends the program at once (no further statement runs, no form unload handling). Tests
// install a hook that throws instead, so the path can be tested.
#pragma once

#include <functional>

namespace rt {

[[noreturn]] void endProgram(int code = 0);

// The hook must not return (throw from it in tests); nullptr restores the default.
void setEndProgramHook(std::function<void(int)> hook);

// Thrown by the hook that tests install.
struct ProgramEnded
{
    int code = 0;
};

} // namespace rt
