/*
 * Decodes one of the two embedded face strips into the face sheet image; the double-size strip is
 * decoded at ratio 2.
 */
#include "media/embedded_assets.h"
#include "media/media.h"
#include "platform/images.h"
#include "state/object_numbers.h"

void DecodeFaceSheet() { platform::DecodePngImage(FaceSheet, FaceSheetPng, FaceSheetPngSize); }

void DecodeDoubleFaceSheet() { platform::DecodePngImage(FaceSheet, FaceSheetPng2x, FaceSheetPng2xSize, 2.0); }
