#pragma once
// The boundary between the program and its media library, in plain C: the
// program asks for the version it was built with, and a library of another
// version (an older one left beside the program) says no rather than being
// called through a layout it does not share. Texts are UTF-8.
extern "C" {

struct CorvaneMediaApi {
    unsigned version;  // kMediaApiVersion
    unsigned size;     // sizeof(CorvaneMediaApi)
    // A player, or null when none can be made.
    void* (*open)();
    void (*play)(void* player, int slot, const char* file, int volume);
    void (*speak)(void* player, const char* text);
    // Ends speech and sounds for good and frees the player.
    void (*shutDown)(void* player);
};

// The library's one entry point: its functions for `version`, or null when
// it does not have that version.
using CorvaneMediaEntry = const CorvaneMediaApi* (*)(unsigned version);
}

inline constexpr unsigned kMediaApiVersion = 2;
inline constexpr const char* kMediaEntry = "corvane_media_api";
inline constexpr const char* kMediaLibrary = "corvane_media";
