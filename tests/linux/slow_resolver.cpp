// A host-name resolver that takes its time, preloaded into a program under test: every
// getaddrinfo first touches the file named by VESK_TEST_RESOLVER_MARK (so the test knows a
// lookup has begun), then waits 30 s before the real one answers, as an unreachable name
// server keeps a lookup waiting.
#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>
#include <netdb.h>
#include <unistd.h>

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) {
    if (const char* mark = std::getenv("VESK_TEST_RESOLVER_MARK")) {
        if (std::FILE* file = std::fopen(mark, "a")) {
            std::fputs(node != nullptr ? node : "", file);
            std::fputc('\n', file);
            std::fclose(file);
        }
    }
    ::sleep(30);
    using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    return real != nullptr ? real(node, service, hints, result) : EAI_FAIL;
}
