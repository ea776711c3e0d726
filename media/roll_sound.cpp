/*
 * Opens the audio output, sets SoundAvailable to 1 or 0, and decodes the roll sound only when the
 * output opened. Playing checks that flag, and releasing frees the sounds before closing the
 * output.
 */
#include "media/embedded_assets.h"
#include "media/media.h"
#include "platform/audio.h"
#include "state/object_numbers.h"
#include "state/program_state.h"

void PrepareRollSound() {
    if (!platform::OpenAudioOutput()) {
        SoundAvailable = 0;
        return;
    }
    SoundAvailable = 1;
    platform::EnableOggVorbis();
    platform::DecodeSound(RollSound, RollSoundData, RollSoundDataSize);
}

void PlayRollSound() {
    if (SoundAvailable == 1) platform::PlaySound(RollSound);
}

void ReleaseAudio() {
    platform::ReleaseSounds();
    platform::CloseAudioOutput();
}
