// Finds when a sound starts and stops in a recording of the sound server's monitor, on the wall
// clock, and writes test tones at a known moment.
//
// usage: sound_onset listen RATE THRESHOLD     raw s16le mono on standard input (parec's output)
//        sound_onset tone RATE SILENCE-MS TONE-MS AT-FILE   raw s16le mono on standard output
//
// listen prints, as they happen, "loud MS" for the first sample whose magnitude is above
// THRESHOLD after at least kQuietMs of samples at or under it, and "quiet MS" for the last such
// sample once kQuietMs of quiet have followed it. MS is CLOCK_REALTIME in milliseconds. A chunk's
// samples are dated back from the moment the chunk was read, one sample period apart: the last
// sample of a chunk is the one that arrived just now.
//
// tone writes SILENCE-MS of silence and then TONE-MS of a 1 kHz tone, paced by the clock in 5 ms
// pieces, so that the player reading it (pacat) holds no more than its own buffer; the moment
// the tone's first piece was written goes to AT-FILE.
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

constexpr double kQuietMs = 250;

double RealtimeMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

int Listen(int rate, int threshold) {
    std::size_t carry = 0; // a byte of an odd-sized read, kept for the next
    unsigned char partial[2] = {};
    bool loud = false;
    double lastLoudMs = 0;
    const double samplePeriodMs = 1e3 / rate;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(rate) * 2); // a second at most a read
    for (;;) {
        std::memcpy(bytes.data(), partial, carry);
        const ssize_t got = read(STDIN_FILENO, bytes.data() + carry, bytes.size() - carry);
        const double readAtMs = RealtimeMs();
        if (got <= 0)
            return got == 0 ? 0 : 1;
        const std::size_t total = carry + static_cast<std::size_t>(got);
        const std::size_t count = total / 2;
        carry = total % 2;
        if (carry)
            partial[0] = bytes[total - 1];
        for (std::size_t i = 0; i < count; ++i) {
            const auto value = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            const double atMs = readAtMs - static_cast<double>(count - 1 - i) * samplePeriodMs;
            if (std::abs(static_cast<int>(value)) > threshold) {
                if (!loud)
                    std::printf("loud %.1f\n", atMs);
                loud = true;
                lastLoudMs = atMs;
            } else if (loud && atMs - lastLoudMs >= kQuietMs) {
                std::printf("quiet %.1f\n", lastLoudMs);
                loud = false;
            }
        }
        std::fflush(stdout);
    }
}

int Tone(int rate, double silenceMs, double toneMs, const char* atFile) {
    constexpr double kPieceMs = 5;
    const int pieceSamples = static_cast<int>(rate * kPieceMs / 1e3);
    std::vector<std::int16_t> piece(static_cast<std::size_t>(pieceSamples));
    const int silencePieces = static_cast<int>(silenceMs / kPieceMs);
    const int tonePieces = static_cast<int>(toneMs / kPieceMs);
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    long long sample = 0;
    for (int p = 0; p < silencePieces + tonePieces; ++p) {
        const bool tone = p >= silencePieces;
        for (std::int16_t& value : piece) {
            const double t = static_cast<double>(sample++) / rate;
            value = tone ? static_cast<std::int16_t>(12000 * std::sin(2 * std::numbers::pi * 1000 * t)) : 0;
        }
        if (p == silencePieces) {
            if (std::FILE* file = std::fopen(atFile, "w")) {
                std::fprintf(file, "%.1f\n", RealtimeMs());
                std::fclose(file);
            }
        }
        const auto size = piece.size() * sizeof piece[0];
        if (write(STDOUT_FILENO, piece.data(), size) != static_cast<ssize_t>(size))
            return 1;
        next.tv_nsec += static_cast<long>(kPieceMs * 1e6);
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "listen") == 0)
        return Listen(std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc == 6 && std::strcmp(argv[1], "tone") == 0)
        return Tone(std::atoi(argv[2]), std::atof(argv[3]), std::atof(argv[4]), argv[5]);
    std::fprintf(stderr, "usage: sound_onset listen RATE THRESHOLD\n"
                         "       sound_onset tone RATE SILENCE-MS TONE-MS AT-FILE\n");
    return 2;
}
