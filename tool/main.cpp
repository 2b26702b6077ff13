// kestrel: forces the fans to maximum or back to automatic, pauses or resumes
// charging. Installed setuid root, so it trusts nothing from its caller: one word
// from a fixed list, no environment (the device layers read theirs through
// secure_getenv), no locale, no child processes, and its real user id untouched so
// the app can still stop a hung run.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "smc/smc.h"
#include "tool/commands.h"
#include "tool/smc_write.h"

namespace {

// Anything opened later must not land on a closed standard stream.
void ensureStandardFds() {
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (open("/dev/null", O_RDWR) != fd) _exit(127);
    }
}

int run(const char* word) {
    const bool needsRoot = std::strcmp(word, "max") == 0 || std::strcmp(word, "auto") == 0 ||
                           std::strcmp(word, "charge-pause") == 0 || std::strcmp(word, "charge-resume") == 0;
    if (std::strcmp(word, "status") == 0) return runStatus();
    if (needsRoot && geteuid() != 0) {
        std::fputs("需要 root\n", stderr);
        return 5;
    }
    if (std::strcmp(word, "max") == 0) return runMax();
    if (std::strcmp(word, "auto") == 0) return runAuto();
    if (std::strcmp(word, "charge-pause") == 0) return runCharge(true);
    if (std::strcmp(word, "charge-resume") == 0) return runCharge(false);
    if (std::strcmp(word, "charge-status") == 0) return runChargeStatus();
    std::fputs("未知指令\n", stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    ensureStandardFds();
    if (argc != 2) {
        std::fputs("用法：kestrel version|status|auto|max|charge-pause|charge-resume|charge-status\n", stderr);
        return 1;
    }
    if (std::strcmp(argv[1], "version") == 0) {
        std::puts("2");
        return 0;
    }
    if (smcOpen() != 0) {
        std::fputs("sysfs 裡找不到風扇、溫度或充電介面\n", stderr);
        return 4;
    }
    int status = run(argv[1]);
    smcClose();
    if (smcWritesBusy()) {
        // Another run (perhaps stopped by its user) kept the device locked.
        std::fputs("另一個 kestrel 正在使用裝置，請稍後再試\n", stderr);
        status = 7;
    }
    return status;
}
