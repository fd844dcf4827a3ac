/*
 * Implements the real clock on the system's steady and local clocks, and keeps the process-wide
 * clock pointer that tests swap.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace dornick {

int64_t RealClock::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void RealClock::sleep(int64_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

LocalTime RealClock::localTime() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

namespace {
RealClock g_realClock;
Clock* g_clock = &g_realClock;
}  // namespace

Clock& clock() { return *g_clock; }
Clock* setClock(Clock* c) {
    // The built-in clock is reported as nullptr, so passing the result back to setClock restores
    // whatever was installed before.
    Clock* previous = g_clock == &g_realClock ? nullptr : g_clock;
    g_clock = c ? c : &g_realClock;
    return previous;
}

}  // namespace dornick
