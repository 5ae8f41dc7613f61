// The libFuzzer entry of one target; PEMIKA_FUZZ_TARGET names its body in fuzz_bodies.cpp.
#include "fuzz_bodies.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const pemika::fuzz::Body body = [] {
        const pemika::fuzz::Body named = pemika::fuzz::BodyNamed(PEMIKA_FUZZ_TARGET);
        if (!named) {
            std::fprintf(stderr, "no fuzz body named %s\n", PEMIKA_FUZZ_TARGET);
            std::abort();
        }
        return named;
    }();
    body(QByteArrayView(data, static_cast<qsizetype>(size)));
    return 0;
}
