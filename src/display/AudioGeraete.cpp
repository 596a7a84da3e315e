#include "AudioGeraete.h"

#include <SDL2/SDL.h>

int AnzahlAusgabegeraete()
{
    // Asked afresh each time: the audio subsystem is reference-counted, so a device that
    // the program opened elsewhere stays open.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 0;
    int anzahl = SDL_GetNumAudioDevices(0);
    if (anzahl < 0) {
        // The driver cannot list its devices: the default device counts when it opens.
        SDL_AudioSpec want{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        anzahl = dev ? 1 : 0;
        if (dev)
            SDL_CloseAudioDevice(dev);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return anzahl;
}
