// SDL2 and SDL2_image, with the dozens of libraries they bring (sound servers, X11, Wayland, a
// dozen picture formats), are loaded the first time a picture is decoded, not when a program
// linking the graphics stand-in starts: linked directly they cost a start-up more than twice
// what everything else does. The functions the decoders call are defined here, inside this
// library (the empty DECLSPEC keeps them out of its exports), and forward to the libraries
// through platform::LazyLibrary.
#define DECLSPEC
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "platform/base/lazy_library.h"

namespace {

// SDL2_image brings SDL2 as its dependency: both name the same loaded copy.
constinit platform::LazyLibrary kSdl{"libSDL2-2.0.so.0"};
constinit platform::LazyLibrary kImage{"libSDL2_image-2.0.so.0"};

}  // namespace

extern "C" {

TORVANE_FORWARD(kSdl, const char*, SDL_GetError, (void), ())
TORVANE_FORWARD(kSdl, SDL_Surface*, SDL_ConvertSurfaceFormat, (SDL_Surface * s, Uint32 format, Uint32 flags),
                (s, format, flags))
TORVANE_FORWARD(kSdl, void, SDL_FreeSurface, (SDL_Surface * s), (s))
TORVANE_FORWARD(kSdl, int, SDL_LockSurface, (SDL_Surface * s), (s))
TORVANE_FORWARD(kSdl, void, SDL_UnlockSurface, (SDL_Surface * s), (s))
TORVANE_FORWARD(kSdl, SDL_RWops*, SDL_RWFromConstMem, (const void* mem, int size), (mem, size))
TORVANE_FORWARD(kSdl, SDL_RWops*, SDL_RWFromFile, (const char* file, const char* mode), (file, mode))
TORVANE_FORWARD(kSdl, int, SDL_RWclose, (SDL_RWops * rw), (rw))
TORVANE_FORWARD(kSdl, size_t, SDL_RWread, (SDL_RWops * rw, void* ptr, size_t size, size_t n), (rw, ptr, size, n))
TORVANE_FORWARD(kSdl, Sint64, SDL_RWsize, (SDL_RWops * rw), (rw))
TORVANE_FORWARD(kSdl, Sint64, SDL_RWseek, (SDL_RWops * rw, Sint64 offset, int whence), (rw, offset, whence))
TORVANE_FORWARD(kSdl, Sint64, SDL_RWtell, (SDL_RWops * rw), (rw))

TORVANE_FORWARD(kImage, SDL_Surface*, IMG_Load_RW, (SDL_RWops * rw, int freesrc), (rw, freesrc))
TORVANE_FORWARD(kImage, SDL_Surface*, IMG_LoadTyped_RW, (SDL_RWops * rw, int freesrc, const char* type),
                (rw, freesrc, type))
TORVANE_FORWARD(kImage, SDL_Surface*, IMG_LoadPNG_RW, (SDL_RWops * rw), (rw))
TORVANE_FORWARD(kImage, SDL_Surface*, IMG_LoadBMP_RW, (SDL_RWops * rw), (rw))
TORVANE_FORWARD(kImage, SDL_Surface*, IMG_LoadJPG_RW, (SDL_RWops * rw), (rw))
TORVANE_FORWARD(kImage, SDL_Surface*, IMG_LoadGIF_RW, (SDL_RWops * rw), (rw))
TORVANE_FORWARD(kImage, int, IMG_isPNG, (SDL_RWops * rw), (rw))
TORVANE_FORWARD(kImage, int, IMG_isBMP, (SDL_RWops * rw), (rw))
TORVANE_FORWARD(kImage, int, IMG_isJPG, (SDL_RWops * rw), (rw))
TORVANE_FORWARD(kImage, int, IMG_isGIF, (SDL_RWops * rw), (rw))

}  // extern "C"
