/* The largest picture a label takes, shared by the decoders and QvDrw's
 * picture loaders: a side of at most 32,767 pixels (16-bit sides in dots)
 * and at most 64 Mi pixels in all (8192 x 8192; a label of 100 x 150 mm
 * at 12 dots/mm has 2.6 M dots). A file that declares more is refused
 * before anything of its size is allocated. */
#pragma once

#define PICTURE_MAX_SIDE 0x7FFFu
#define PICTURE_MAX_PIXELS (64ull << 20)

static inline bool PictureWithinBudget(unsigned long long width, unsigned long long height)
{
    return width > 0 && height > 0 && width <= PICTURE_MAX_SIDE && height <= PICTURE_MAX_SIDE &&
           width * height <= PICTURE_MAX_PIXELS;
}
