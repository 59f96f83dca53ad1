// Network lookups that take their time, preloaded into a program under test: a host name
// (getaddrinfo, as with a name server that does not answer) or a URL's proxy (libproxy's
// px_proxy_factory_get_proxies, as with a PAC file that does not come). Each notes its kind in
// the file named by VESK_TEST_LOOKUP_MARK, so the test knows it has begun; the kind named by
// VESK_TEST_SLOW_LOOKUP ("host" or "proxy") then waits 30 s before the real one answers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <netdb.h>
#include <unistd.h>

namespace {

void begin(const char* kind) {
    if (const char* mark = std::getenv("VESK_TEST_LOOKUP_MARK")) {
        if (std::FILE* file = std::fopen(mark, "a")) {
            std::fprintf(file, "%s\n", kind);
            std::fclose(file);
        }
    }
    const char* slow = std::getenv("VESK_TEST_SLOW_LOOKUP");
    if (slow != nullptr && std::strcmp(slow, kind) == 0) {
        ::sleep(30);
    }
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) {
    begin("host");
    using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    const auto next = real<Real>("getaddrinfo");
    return next != nullptr ? next(node, service, hints, result) : EAI_FAIL;
}

extern "C" char** px_proxy_factory_get_proxies(void* factory, const char* url) {
    begin("proxy");
    using Real = char** (*)(void*, const char*);
    const auto next = real<Real>("px_proxy_factory_get_proxies");
    return next != nullptr ? next(factory, url) : nullptr;
}
