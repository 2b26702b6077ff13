// Keeps one busy thread per CPU until killed: a stand-in for a video export.
#include <thread>
#include <vector>

int main() {
    unsigned n = std::thread::hardware_concurrency();
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < (n ? n : 1); ++i)
        threads.emplace_back([] {
            volatile unsigned long x = 0;
            for (;;) x = x + 1;
        });
    for (auto& t : threads) t.join();
}
