// Test helper: writes its process id and arguments to the file named by its first argument,
// as "pid\0arg1\0arg2..." (UTF-8). TERLAMO_RECORD_SLEEP_MS makes it wait that long first.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    if (const char *ms = std::getenv("TERLAMO_RECORD_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(ms)));
    const std::string out = argv[1];
    const std::string partial = out + ".part";
    FILE *f = std::fopen(partial.c_str(), "wb");
    if (!f)
        return 3;
    std::fprintf(f, "%ld", long(getpid()));
    for (int i = 2; i < argc; ++i) {
        std::fputc('\0', f);
        std::fputs(argv[i], f);
    }
    std::fclose(f);
    // The file appears whole or not at all.
    return std::rename(partial.c_str(), out.c_str()) == 0 ? 0 : 4;
}
