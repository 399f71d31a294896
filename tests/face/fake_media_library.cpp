// Media libraries the program must refuse: one with the entry point of an
// older program, and one that answers every version with a table of its own.
#include "face/qt/MediaApi.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

#if defined(FAKE_MEDIA_old)
EXPORT void* corvane_media_player() { return nullptr; }
#else
namespace {
void* Open() { return nullptr; }
struct Older {
    unsigned version, size;
    void* (*open)();
} const kOlder{1, sizeof(Older), Open};
} // namespace
EXPORT const CorvaneMediaApi* corvane_media_api(unsigned) { return reinterpret_cast<const CorvaneMediaApi*>(&kOlder); }
#endif
