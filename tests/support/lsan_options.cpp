// Leak checking in sanitizer builds: the default options name the suppressions file of the leaks
// inside system libraries (LSAN_OPTIONS given at run time still adds to and overrides these).
#include <dlfcn.h>

#include <initializer_list>

extern "C" __attribute__((used, visibility("default"))) const char *__lsan_default_options()
{
    return "suppressions=" TERLAMO_LSAN_SUPPRESSIONS;
}

namespace {

// unixODBC loads its settings reader and the drivers with dlopen and unloads them when the last
// handle is freed; what they keep in their globals then has no module left, shows as a leak
// and no suppression can name it. Kept loaded, their memory stays reachable and named.
const bool kOdbcKept = [] {
    for (const char *lib : { "libodbcinst.so.2", "libsqlite3odbc.so",
             "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so" })
        dlopen(lib, RTLD_NOW | RTLD_NODELETE);
    return true;
}();

} // namespace
