#include "Audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <atomic>

namespace platform {

namespace {

constexpr int kKanal = 0;
bool g_offen = false;

// The last sound decoded, with the file it came from.
QByteArray g_quelle;
Mix_Chunk* g_klang = nullptr;

// Bytes of the sounding chunk handed to the device so far; counted on the audio thread.
std::atomic<Uint32> g_gespielt{0};

void zaehle(int, void*, int len, void*) { g_gespielt += Uint32(len); }

void vergiss()
{
    Mix_HaltChannel(-1);
    if (g_klang)
        Mix_FreeChunk(g_klang);
    g_klang = nullptr;
    g_quelle.clear();
}

Mix_Chunk* dekodiert(const QByteArray& sound)
{
    if (!g_offen || sound.isEmpty())
        return nullptr;
    if (g_klang && sound == g_quelle)
        return g_klang;
    vergiss();
    // Mix_LoadWAV_RW reads every format the mixer knows (WAV, MP3, OGG, FLAC ...), not only WAV.
    Mix_Chunk* c = Mix_LoadWAV_RW(SDL_RWFromConstMem(sound.constData(), int(sound.size())), 1);
    if (c && c->alen == 0) {
        Mix_FreeChunk(c);
        c = nullptr;
    }
    if (c) {
        g_klang = c;
        g_quelle = sound;
    }
    return c;
}

} // namespace

bool audioInit(int frequency)
{
    if (g_offen)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    // A decoder the library lacks only makes its files undecodable.
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_FLAC);
    // Without a sound card SDL initialises but cannot open a device: that is the failure.
    if (Mix_OpenAudioDevice(frequency, AUDIO_S16SYS, 2, 4096, nullptr, 0) != 0) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(1);
    g_offen = true;
    return true;
}

bool audioAvailable() { return g_offen; }

void audioShutdown()
{
    if (!g_offen)
        return;
    vergiss();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_offen = false;
}

bool soundPlayable(const QByteArray& sound) { return dekodiert(sound) != nullptr; }

bool playSound(const QByteArray& sound)
{
    Mix_Chunk* c = dekodiert(sound);
    if (!c)
        return false;
    // Halting drops the channel's effects; the counter is registered anew for this play.
    Mix_HaltChannel(kKanal);
    g_gespielt = 0;
    Mix_RegisterEffect(kKanal, zaehle, nullptr, nullptr);
    if (Mix_PlayChannel(kKanal, c, 0) < 0) {
        Mix_UnregisterAllEffects(kKanal);
        return false;
    }
    return true;
}

void stopSound()
{
    if (g_offen)
        Mix_HaltChannel(-1);
}

unsigned queuedSoundBytes()
{
    if (!g_offen || !g_klang || !Mix_Playing(kKanal))
        return 0u;
    const Uint32 gespielt = g_gespielt;
    return gespielt >= g_klang->alen ? 0u : unsigned(g_klang->alen - gespielt);
}

} // namespace platform
