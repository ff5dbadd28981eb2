#pragma once

#include <string>

namespace tools {

// Qt's application object, made when a metafile's text is laid out, wants a runtime folder: without
// a usable XDG_RUNTIME_DIR it makes $TMPDIR/runtime-$USER and leaves it there, which a thumbnailer
// sandbox counts as litter. While this object lives, XDG_RUNTIME_DIR names a usable folder: the
// one the session gave, or else a new empty one of this process's own, removed again at the end
// (and by remove_now(), which is safe to call from a signal handler).
class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder();
    ~PrivateRuntimeFolder();
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

    static void remove_now() noexcept;
};

}  // namespace tools
