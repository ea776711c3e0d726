/*
 * Loads the OpenAL shared library once per soname, resolving its functions by name into an
 * OpenAlLibrary kept in a static map, so later calls return the same pointer. If any required
 * function is missing, the handle is closed and nullptr returned without caching, so a later call
 * tries again. Extensions are looked up too but may stay null.
 */
#include "platform/openal_library.h"

#include <dlfcn.h>

#include <map>
#include <string>

namespace platform {

const OpenAlLibrary* LoadOpenAl(const char* soname) {
    static std::map<std::string, OpenAlLibrary> loaded;
    if (auto it = loaded.find(soname); it != loaded.end()) return &it->second;
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    OpenAlLibrary library;
    bool complete = true;
#define TUMBLORA_RESOLVE(name)                                                        \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name));     \
    complete = complete && library.name != nullptr;
    TUMBLORA_OPENAL_FUNCTIONS(TUMBLORA_RESOLVE)
#undef TUMBLORA_RESOLVE
    if (!complete) {
        dlclose(handle);
        return nullptr;
    }
#define TUMBLORA_RESOLVE_OPTIONAL(name) \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name));
    TUMBLORA_OPENAL_EXTENSIONS(TUMBLORA_RESOLVE_OPTIONAL)
#undef TUMBLORA_RESOLVE_OPTIONAL
    // The library stays loaded for the rest of the run: the output may play until the process ends.
    return &loaded.emplace(soname, library).first->second;
}

}  // namespace platform
