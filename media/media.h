#pragma once
// Decoding the embedded face strip and roll sound, and playing the sound.

// Decodes the embedded face strip into the face sheet image; nothing is reported on failure.
void DecodeFaceSheet();
// Decodes the strip drawn at twice the size (1536 x 256 pixels, ratio 2) into the face sheet image
// instead; nothing is reported on failure.
void DecodeDoubleFaceSheet();
// Opens the audio output and records whether it opened in SoundAvailable; when it did, decodes the
// embedded roll sound (its own failure is not recorded).
void PrepareRollSound();
// Plays the roll sound from its beginning when audio is available.
void PlayRollSound();
// Releases the sounds and the audio output.
void ReleaseAudio();
