// The key-colour alpha: how far each pixel's hue purity lies from the key
// colour's, as an alpha the judge can average whatever the matting mode.
#pragma once
#include <cstddef>
#include <cstdint>

enum KeyChannel : int32_t { kKeyRed = 0, kKeyGreen = 1, kKeyBlue = 2 };

struct KeyClass {
    int32_t channel;   // KeyChannel
    int32_t strength;  // 16.16 fixed point: dominant channel over the larger other one, relative to the dominant
    friend bool operator==(const KeyClass&, const KeyClass&) = default;
};

// Green or blue win only when strictly largest; ties fall to red, whose
// strength is 0 or negative when red is not strictly the largest.
KeyClass ClassifyKeyColor(int32_t r, int32_t g, int32_t b);

// Byte positions of the colour channels and alpha inside a 4-byte pixel.
struct PixelLayout {
    int32_t r, g, b, a;
};
constexpr PixelLayout kLayoutARGB{1, 2, 3, 0};  // the hosts' worlds
constexpr PixelLayout kLayoutBGRA{2, 1, 0, 3};  // the host-neutral images

// Writes the key-colour alpha (1..255, never 0) of width × height pixels.
void WriteKeyColorAlpha(uint8_t* origin, int32_t rowBytes, int32_t width, int32_t height, PixelLayout layout,
                        uint8_t keyR, uint8_t keyG, uint8_t keyB);
