#include "Audio.h"

#include <SDL2/SDL.h>

#include <vector>

namespace platform {

namespace {
SDL_AudioDeviceID g_device = 0;
SDL_AudioSpec g_spec{};
} // namespace

bool audioInit(int frequency)
{
    if (g_device)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec want{};
    want.freq = frequency;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 4096;
    // Without a sound card SDL initialises but cannot open a device: that is the failure.
    g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &g_spec, 0);
    if (!g_device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(g_device, 0);
    return true;
}

bool audioAvailable() { return g_device != 0; }

void audioShutdown()
{
    if (g_device) {
        SDL_CloseAudioDevice(g_device);
        g_device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool playWav(const QByteArray& wav)
{
    if (!g_device || wav.isEmpty())
        return false;
    SDL_AudioSpec spec{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    SDL_RWops* rw = SDL_RWFromConstMem(wav.constData(), int(wav.size()));
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len))
        return false;
    SDL_AudioCVT cvt;
    const int r = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, g_spec.format, g_spec.channels,
                                    g_spec.freq);
    bool ok = r >= 0;
    if (ok && r > 0) {
        cvt.len = int(len);
        std::vector<Uint8> data(size_t(len) * size_t(cvt.len_mult));
        std::copy(buf, buf + len, data.begin());
        cvt.buf = data.data();
        ok = SDL_ConvertAudio(&cvt) == 0 && SDL_QueueAudio(g_device, cvt.buf, Uint32(cvt.len_cvt)) == 0;
    } else if (ok) {
        ok = SDL_QueueAudio(g_device, buf, len) == 0;
    }
    SDL_FreeWAV(buf);
    return ok;
}

void stopSound()
{
    if (g_device)
        SDL_ClearQueuedAudio(g_device);
}

unsigned queuedSoundBytes() { return g_device ? SDL_GetQueuedAudioSize(g_device) : 0u; }

} // namespace platform
