#include "app/demo_writer.h"

#include <dlfcn.h>
#include <unistd.h>

#include "platform/runtime/paths.h"

namespace {

struct Loaded {
    DemoWriterFactory factory = nullptr;
    std::string error;
};

// Only absolute places next to the program: the build tree keeps the module beside
// it, an installed program in its libexec folder. Loaded once and never unloaded, as
// writers made by it may live until the end.
const Loaded& loaded() {
    static const Loaded result = [] {
        Loaded l;
        const std::string folder = Paths::programFolder();
        if (folder.empty()) {
            l.error = "the program's folder is unknown";
            return l;
        }
        std::string tried;
        for (const std::string& place : {folder + "/" + demoModuleName,
                                         folder + "/" PELORIN_DEMO_MODULE_FROM_BIN "/" + demoModuleName}) {
            if (::access(place.c_str(), F_OK) != 0) {
                tried += (tried.empty() ? "" : ", ") + place;
                continue;
            }
            void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                const char* why = ::dlerror();
                l.error = why ? why : place + ": cannot be loaded";
                return l;
            }
            l.factory = reinterpret_cast<DemoWriterFactory>(::dlsym(handle, demoModuleEntry));
            if (!l.factory) l.error = place + ": no " + demoModuleEntry;
            return l;
        }
        l.error = "no video encoder module (" + tried + ")";
        return l;
    }();
    return result;
}

}  // namespace

std::unique_ptr<DemoWriter> DemoWriter::create(const std::string& path, QSize size, std::string* error) {
    const Loaded& module = loaded();
    if (!module.factory) {
        if (error) *error = module.error;
        return nullptr;
    }
    return std::unique_ptr<DemoWriter>(module.factory(path.c_str(), size.width(), size.height(), error));
}
