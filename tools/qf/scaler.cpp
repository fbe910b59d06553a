/*
 * Loads the scaling module on the first scalepixels call and sends every scaling through one
 * cached function pointer. A path set before that call replaces the lookup beside the executable.
 */
#include "scaler.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <mutex>
#include <string>

namespace sorrelin::qf {

namespace {

using ScaleFunction = int (*)(const unsigned char *, int, int, int, unsigned char *, int, int, int);

std::string &modulepath()
{
    static std::string path;
    return path;
}

// The module lives in the program's own folder.
ScaleFunction loadscaler()
{
    if (!modulepath().empty()) {
        void *module = ::dlopen(modulepath().c_str(), RTLD_NOW | RTLD_LOCAL);
        return module ? reinterpret_cast<ScaleFunction>(::dlsym(module, "sorrelin_qf_scale")) : nullptr;
    }
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return nullptr;
    // readlink writes no terminating null, so the returned length bounds the string.
    std::string path(self, size_t(length));
    // Keeps the slash: /opt/bin/qf gives /opt/bin/qfscale.so.
    path = path.substr(0, path.rfind('/') + 1) + "qfscale.so";
    void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return nullptr;
    // The handle stays open because closing it could leave the cached pointer dangling.
    return reinterpret_cast<ScaleFunction>(::dlsym(module, "sorrelin_qf_scale"));
}

} // namespace

void setscalemodulepath(const std::string &path)
{
    modulepath() = path;
}

bool scalepixels(const unsigned char *pixels, int width, int height, int components, unsigned char *out, int outWidth,
                 int outHeight, bool smooth)
{
    static std::once_flag once;
    static ScaleFunction scale = nullptr;
    // Concurrent first callers wait for one load; a failure stays null, so later calls return
    // false without retrying.
    std::call_once(once, [] { scale = loadscaler(); });
    return scale && scale(pixels, width, height, components, out, outWidth, outHeight, smooth ? 1 : 0) != 0;
}

} // namespace sorrelin::qf
