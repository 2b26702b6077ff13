/*
 * Routes SMC requests to a single process-wide backend, built on the first open from PELORIN_SMC
 * and dropped by the close that carries the current handle. open, close and call take the same
 * mutex, so the backend cannot be dropped while a request is running on it. call turns the command
 * byte into a backend method, then folds the reply into the output record and the returned status.
 */
#include "platform/device/smcdev.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/device/smc_backend.h"
#include "platform/device/smc_file_backend.h"
#include "platform/device/smc_hw_backend.h"

namespace smcdev {
namespace {

std::mutex gMutex;
std::unique_ptr<Backend> gBackend;
uint32_t gConnection = 0;
// Survives close, so a reopened device gets a new handle: after handle 1 is closed the next open
// gives 2, and a call still using 1 gets kNotOpen.
uint32_t gLastConnection = 0;
std::atomic<uint64_t> gCalls{0};

// The backend the environment asks for; -1 no device, -2 open failed.
int makeBackend(std::unique_ptr<Backend>& out) {
    const char* env = secure_getenv("PELORIN_SMC");
    std::string_view choice = env ? env : "hw";
    if (choice == "none") return -1;
    if (choice == "hw") {
        out = HwBackend::open();
        return out ? 0 : -1;
    }
    if (choice.starts_with("file:")) {
        out = FileBackend::open(std::string(choice.substr(5)));
        return out ? 0 : -2;
    }
    return -2;
}

}  // namespace

int open(uint32_t* connection) {
    std::lock_guard lock(gMutex);
    if (!gBackend) {
        int status = makeBackend(gBackend);
        // gBackend is still null here, so a later open reads the environment and tries again.
        if (status != 0) return status;
    }
    // One client at a time, as the smc layer keeps one connection per process.
    if (gConnection == 0) {
        if (++gLastConnection == 0) ++gLastConnection;  // 0 means "not open"
        gConnection = gLastConnection;
    }
    *connection = gConnection;
    return 0;
}

void close(uint32_t connection) {
    std::lock_guard lock(gMutex);
    if (connection == 0 || connection != gConnection) return;
    gConnection = 0;
    gBackend.reset();
}

uint64_t callCount() { return gCalls.load(); }

int32_t call(uint32_t connection, const SMCParamBlock& in, SMCParamBlock& out) {
    std::lock_guard lock(gMutex);
    gCalls.fetch_add(1);
    // Cleared before the request is read, so `in` and `out` must be different records.
    std::memset(&out, 0, sizeof out);
    if (connection == 0 || connection != gConnection || !gBackend) return kNotOpen;
    Reply r;
    switch (SMCCommand(in.command)) {
    case SMCCommand::readKeyInfo:
        r = gBackend->keyInfo(in.key, out.keyInfo.dataSize, out.keyInfo.dataType);
        out.key = in.key;
        break;
    case SMCCommand::readBytes:
        r = gBackend->read(in.key, in.keyInfo.dataSize, out.bytes);
        out.key = in.key;
        break;
    case SMCCommand::writeBytes:
        r = gBackend->write(in.key, in.keyInfo.dataSize, in.bytes);
        out.key = in.key;
        break;
    case SMCCommand::keyAtIndex:
        r = gBackend->keyAtIndex(in.index, out.key);
        break;
    default:
        r.result = kResultBadCommand;
        break;
    }
    // A kernel failure leaves the whole record zero, and a zero `result` equals kResultOk, so
    // callers must check the returned status before that byte.
    if (r.kernel != kSuccess) {
        std::memset(&out, 0, sizeof out);
        return r.kernel;
    }
    if (r.result != kResultOk) {
        // A refusal carries no data.
        std::memset(&out, 0, sizeof out);
        out.result = r.result;
    }
    return kSuccess;
}

}  // namespace smcdev
