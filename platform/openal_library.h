#pragma once
// Internal to the toolkit layer: OpenAL, loaded when the audio output is first opened. Loading it at
// run time lets Tumblora start and roll in silence on a machine without the audio library.
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

namespace platform {

struct OpenAlLibrary {
#define TUMBLORA_OPENAL_FUNCTIONS(X)                                                                        \
    X(alBufferData) X(alDeleteBuffers) X(alDeleteSources) X(alGenBuffers) X(alGenSources) X(alGetError)     \
    X(alIsExtensionPresent) X(alSource3f) X(alSourcePlay) X(alSourceRewind) X(alSourceStop) X(alSourcef)    \
    X(alSourcei) X(alGetSourcei) X(alcCloseDevice) X(alcCreateContext) X(alcDestroyContext)                \
    X(alcGetIntegerv) X(alcGetString) X(alcIsExtensionPresent) X(alcMakeContextCurrent) X(alcOpenDevice)
// Extensions: may be missing even when the library is there.
#define TUMBLORA_OPENAL_EXTENSIONS(X) \
    X(alcGetInteger64vSOFT) X(alcDevicePauseSOFT) X(alcDeviceResumeSOFT) X(alcLoopbackOpenDeviceSOFT)
#define TUMBLORA_DECLARE(name) decltype(&::name) name = nullptr;
    TUMBLORA_OPENAL_FUNCTIONS(TUMBLORA_DECLARE)
    TUMBLORA_OPENAL_EXTENSIONS(TUMBLORA_DECLARE)
#undef TUMBLORA_DECLARE
};

// The library's functions, or nullptr when it cannot be loaded (or lacks one of them).
// `soname` is the library to load; tests name one that does not exist.
const OpenAlLibrary* LoadOpenAl(const char* soname = "libopenal.so.1");

}  // namespace platform
