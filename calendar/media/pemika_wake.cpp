// pemika_wake: keeps one alarm timer of the kernel's that wakes a suspended computer, set a lead
// before the calendar's next alarm. The only program of Pemika with a privilege (cap_wake_alarm),
// so it stays small and speaks one line protocol on its standard input and output:
//   ARM <epoch-seconds>   the next alarm's moment; the timer goes off the lead before it
//   DISARM                no alarm to wake for
// Each request is answered "OK" or "ERROR <reason>". The first line it writes is "READY", or
// "ERROR <reason>" before it ends when the timer cannot be had. It ends when its input closes.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#ifdef __linux__
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace {

void Answer(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

long long ParseLead(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--lead") == 0) {
            char* end = nullptr;
            const long long lead = std::strtoll(argv[i + 1], &end, 10);
            if (end && *end == '\0' && lead >= 0 && lead <= 24 * 3600)
                return lead;
        }
    }
    return 60;
}

} // namespace

#ifdef __linux__

int main(int argc, char** argv) {
    const long long lead = ParseLead(argc, argv);
    const int timer = timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC | TFD_NONBLOCK);
    if (timer < 0) {
        const int error = errno;
        if (error == EPERM)
            Answer("ERROR no permission to wake the computer: the helper lacks cap_wake_alarm");
        else
            Answer(std::string("ERROR no wake-up timer: ") + std::strerror(error));
        return 3;
    }
    Answer("READY");
    std::string pending;
    for (;;) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {timer, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (fds[1].revents & POLLIN) {
            // Gone off: the computer is awake for the alarm, which the calendar rings.
            unsigned long long expirations = 0;
            [[maybe_unused]] const ssize_t n = read(timer, &expirations, sizeof expirations);
        }
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[256];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0)
            return 0; // the calendar ended
        pending.append(buffer, static_cast<std::size_t>(got));
        if (pending.size() > 4096)
            return 1;
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            itimerspec expiry{};
            if (line == "DISARM") {
                timerfd_settime(timer, TFD_TIMER_ABSTIME, &expiry, nullptr);
                Answer("OK");
            } else if (line.rfind("ARM ", 0) == 0) {
                char* tail = nullptr;
                const long long at = std::strtoll(line.c_str() + 4, &tail, 10);
                if (!tail || *tail != '\0' || tail == line.c_str() + 4 || at <= lead) {
                    Answer("ERROR bad time");
                    continue;
                }
                expiry.it_value.tv_sec = static_cast<time_t>(at - lead);
                if (timerfd_settime(timer, TFD_TIMER_ABSTIME, &expiry, nullptr) != 0)
                    Answer(std::string("ERROR ") + std::strerror(errno));
                else
                    Answer("OK");
            } else {
                Answer("ERROR unknown request");
            }
        }
    }
}

#else

int main(int, char**) {
    // Nothing here can wake a sleeping computer: every request gets this reason.
    Answer("ERROR waking from sleep is not supported on this system");
    return 3;
}

#endif
