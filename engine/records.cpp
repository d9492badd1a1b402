// Pins the layout of every public record on LP64.
#include <cstddef>

#include "engine/engine.h"

// The check runs at compile time, and #T puts the record's name in the message, so a changed
// layout stops the build and says where.
#define PIN_SIZE(T, n) static_assert(sizeof(T) == (n), #T " size")
// A size alone would not show two members of equal size changing places; a pinned offset does.
#define PIN_AT(T, f, n) static_assert(offsetof(T, f) == (n), #T "." #f " offset")

PIN_SIZE(LmvPoint, 8);
PIN_SIZE(LmvRect, 16);
PIN_SIZE(LmvPointGroup, 16);
PIN_AT(LmvPointGroup, count, 8);
PIN_SIZE(LmvImage, 64);
PIN_AT(LmvImage, plane, 16);
PIN_AT(LmvImage, pitch, 48);
// The 128 bytes before count have room for eight 16-byte rectangles, and the 32 bytes from roll to
// the end for eight 4-byte values.
PIN_SIZE(LmvFaces, 164);
PIN_AT(LmvFaces, count, 128);
PIN_AT(LmvFaces, roll, 132);
PIN_SIZE(LmvFaceKeyPoints, 128);
PIN_SIZE(LmvIris, 24);
PIN_SIZE(LmvMask, 32);
PIN_AT(LmvMask, pitch, 8);
PIN_AT(LmvMask, bottom, 24);
PIN_SIZE(LmvFaceUpdate, 24);
PIN_AT(LmvFaceUpdate, firstFace, 16);
PIN_SIZE(LmvOutInfo, 24);
PIN_AT(LmvOutInfo, faceCount, 20);
PIN_SIZE(LmvCreateParam, 40);
PIN_AT(LmvCreateParam, modelData, 8);
PIN_AT(LmvCreateParam, modelSize, 16);
PIN_AT(LmvCreateParam, decode, 24);
PIN_AT(LmvCreateParam, reserved5, 32);
PIN_SIZE(LmvVersion, 40);
PIN_AT(LmvVersion, version, 16);
PIN_AT(LmvVersion, notice, 32);
PIN_SIZE(PmrModel, 80);
PIN_SIZE(LmvModel, 128);
// The record opens with its 80-byte PmrModel, so blob follows at 80 without a gap, and name has
// the last 36 bytes, 92 to 128.
PIN_AT(LmvModel, model, 0);
PIN_AT(LmvModel, blob, 80);
PIN_AT(LmvModel, blobLength, 88);
PIN_AT(LmvModel, name, 92);
PIN_SIZE(MrvImage, 72);
PIN_AT(MrvImage, pitch, 12);
PIN_AT(MrvImage, plane, 32);
PIN_AT(MrvImage, data, 64);

// The parameter record: named groups in feature order.
PIN_SIZE(LmvModelParam, 16);
PIN_SIZE(LmvEyeBrowParam, 24);
PIN_SIZE(LmvEyeColorParam, 24);
PIN_SIZE(LmvLineParam, 40);
PIN_AT(LmvLineParam, lowerState, 24);
PIN_SIZE(LmvEyeShadowParam, 96);
PIN_AT(LmvEyeShadowParam, colours, 24);
PIN_AT(LmvEyeShadowParam, model, 48);
PIN_AT(LmvEyeShadowParam, sparkleLevels, 56);
PIN_AT(LmvEyeShadowParam, sparkleModel, 80);
PIN_AT(LmvEyeShadowParam, glitterLevel, 88);
PIN_SIZE(LmvBlushParam, 56);
PIN_SIZE(LmvLipstickParam, 16);
PIN_AT(LmvParam, eyeBright, 4);
PIN_AT(LmvParam, foundation, 48);
PIN_AT(LmvParam, skinColor, 64);
PIN_AT(LmvParam, eyeBrow, 80);
PIN_AT(LmvParam, eyeColor, 104);
PIN_AT(LmvParam, contactLen, 128);
PIN_AT(LmvParam, catchLight, 144);
PIN_AT(LmvParam, eyeLiner, 160);
// The groups lie end to end: eyeShadow at 200 with 96 bytes puts eyeLash at 296, whose 40 bytes
// put blush at 336.
PIN_AT(LmvParam, eyeShadow, 200);
PIN_AT(LmvParam, eyeLash, 296);
PIN_AT(LmvParam, blush, 336);
PIN_AT(LmvParam, lipstick, 392);
PIN_AT(LmvParam, lipTattoos, 408);
PIN_AT(LmvParam, noseHighlight, 424);
PIN_AT(LmvParam, slenderFace, 456);
// The last group starts at 456 and leaves 8 bytes, so a group appended to the record shows up
// here.
PIN_SIZE(LmvParam, 464);
