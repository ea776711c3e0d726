#pragma once
// Internal to the toolkit layer: sounds played by the desktop's sound server (PulseAudio, or PipeWire
// through its PulseAudio service) out of the server's own sample cache. The server keeps a copy of
// each clip and plays it on request, so nothing in this process runs while a clip plays or at rest.
// The client runs on the toolkit's event loop and never blocks it: a server that stalls only delays
// the sound, and one that goes away is met again as soon as it comes back.
#include <vector>

#include "platform/audio.h"

namespace platform {

// Starts talking to the server (needs a toolkit application). True when a server answered on its
// socket now; otherwise false, and the server is connected to whenever it appears later.
bool ConnectSoundServer();
// Whether the server's runtime folder is watched for a server to appear (or one is connected).
bool SoundServerExpected();
// Keeps 16-bit interleaved PCM under the number and has the server hold a copy (again after every
// reconnection).
void KeepSoundOnServer(int number, const SoundLook& look, std::vector<char> pcm);
void ForgetSoundOnServer(int number);
// Stops the number's clip if it still sounds and plays it from its beginning. False when the server
// cannot play it now (none connected, or the clip is unknown); a clip the server is still receiving
// plays as soon as it has it, unless that is over half a second after the request.
bool PlayOnSoundServer(int number);
// Whether a server is connected and holds the number's clip.
bool SoundServerHolds(int number);
// Silences what is still sounding, forgets every clip and disconnects.
void DisconnectSoundServer();

}  // namespace platform
