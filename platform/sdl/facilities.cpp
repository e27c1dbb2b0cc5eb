/*
 * Takes and gives back SDL's audio and video subsystems for the game's sound and movie facilities;
 * the flags in one shared state keep a repeated init from starting a subsystem twice.
 */
#include "platform/facilities.h"

#include "platform/sdl/face.h"

#include <SDL.h>

namespace kelmo {

namespace {

struct facilities_face {
    bool audio_started = false;
    SDL_AudioDeviceID speaker = 0;
    bool movie_started = false;
};

facilities_face facilities;

} // namespace

bool init_sound() {
    if (facilities.speaker != 0) {
        return true;
    }
    // Already set when an earlier call started audio but could not open a device: the retry goes
    // straight to opening.
    if (!facilities.audio_started) {
        facilities.audio_started = sdl_face::start_subsystem(SDL_INIT_AUDIO);
        if (!facilities.audio_started) {
            return false;
        }
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    // No callback and nothing queued: the device is held, paused, and stays silent.
    SDL_AudioSpec obtained{};
    // The last 0 allows no changes to the format, and a failed open returns 0, so speaker still
    // reads as closed.
    facilities.speaker = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    return facilities.speaker != 0;
}

void release_sound() {
    if (facilities.speaker != 0) {
        SDL_CloseAudioDevice(facilities.speaker);
        facilities.speaker = 0;
    }
    // Tested apart from the speaker, since audio may have started with no device open.
    if (facilities.audio_started) {
        sdl_face::stop_subsystem(SDL_INIT_AUDIO);
        facilities.audio_started = false;
    }
}

// Nothing is ever played; the facility only needs the display underneath it.
bool init_movie() {
    if (!facilities.movie_started) {
        facilities.movie_started = sdl_face::start_subsystem(SDL_INIT_VIDEO);
    }
    return facilities.movie_started;
}

void release_movie() {
    // Without a start of our own, a release must not stop video that others use.
    if (facilities.movie_started) {
        sdl_face::stop_subsystem(SDL_INIT_VIDEO);
        facilities.movie_started = false;
    }
}

} // namespace kelmo
