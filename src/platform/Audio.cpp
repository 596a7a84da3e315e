#include "Audio.h"

#include "Bibliothek.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <atomic>

namespace platform {

namespace {

// The sound libraries are opened at first need, not linked: the mixer and its decoders pull in
// some hundred libraries that every start would load, though a sound plays seldom. A library
// that cannot be loaded counts as no sound, like a missing device. Loaded once, never unloaded.
struct Sdl {
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_GetNumAudioDevices) GetNumAudioDevices = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&SDL_RWFromConstMem) RWFromConstMem = nullptr;
    bool geladen = false;
};

const Sdl& sdl()
{
    static const Sdl s = [] {
        Sdl r;
        void* b = oeffne("libSDL2-2.0.so.0");
        r.geladen = hole(b, "SDL_InitSubSystem", r.InitSubSystem) && hole(b, "SDL_QuitSubSystem", r.QuitSubSystem) &&
                    hole(b, "SDL_GetNumAudioDevices", r.GetNumAudioDevices) &&
                    hole(b, "SDL_OpenAudioDevice", r.OpenAudioDevice) &&
                    hole(b, "SDL_CloseAudioDevice", r.CloseAudioDevice) &&
                    hole(b, "SDL_RWFromConstMem", r.RWFromConstMem);
        return r;
    }();
    return s;
}

struct Mixer {
    decltype(&Mix_Init) Init = nullptr;
    decltype(&Mix_Quit) Quit = nullptr;
    decltype(&Mix_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&Mix_RegisterEffect) RegisterEffect = nullptr;
    decltype(&Mix_UnregisterAllEffects) UnregisterAllEffects = nullptr;
    // Older mixers have Mix_PlayChannel as a macro of this one only.
    decltype(&Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
    decltype(&Mix_Playing) Playing = nullptr;
    bool geladen = false;
};

const Mixer& mix()
{
    static const Mixer m = [] {
        Mixer r;
        void* b = oeffne("libSDL2_mixer-2.0.so.0");
        r.geladen = hole(b, "Mix_Init", r.Init) && hole(b, "Mix_Quit", r.Quit) &&
                    hole(b, "Mix_OpenAudioDevice", r.OpenAudioDevice) && hole(b, "Mix_CloseAudio", r.CloseAudio) &&
                    hole(b, "Mix_AllocateChannels", r.AllocateChannels) && hole(b, "Mix_LoadWAV_RW", r.LoadWAV_RW) &&
                    hole(b, "Mix_FreeChunk", r.FreeChunk) && hole(b, "Mix_HaltChannel", r.HaltChannel) &&
                    hole(b, "Mix_RegisterEffect", r.RegisterEffect) &&
                    hole(b, "Mix_UnregisterAllEffects", r.UnregisterAllEffects) &&
                    hole(b, "Mix_PlayChannelTimed", r.PlayChannelTimed) && hole(b, "Mix_Playing", r.Playing);
        return r;
    }();
    return m;
}

constexpr int kKanal = 0;
constexpr int kPuffer = 4096;

// The audio subsystem is up and the default device could be opened (audioInit).
bool g_bereit = false;
SDL_AudioDeviceID g_probe = 0;
int g_frequenz = 44100;
// The mixer holds the device, from the first sound on; a failed opening is not tried again.
bool g_offen = false;
bool g_mixerFehlt = false;

// The last sound decoded, with the file it came from.
QByteArray g_quelle;
Mix_Chunk* g_klang = nullptr;

// Bytes of the sounding chunk handed to the device so far; counted on the audio thread.
std::atomic<Uint32> g_gespielt{0};

void zaehle(int, void*, int len, void*) { g_gespielt += Uint32(len); }

// 16-bit stereo at the given rate, as the mixer plays it.
SDL_AudioSpec stereo(int frequenz, Uint16 samples)
{
    SDL_AudioSpec ausgabeFormat{};
    ausgabeFormat.freq = frequenz;
    ausgabeFormat.format = AUDIO_S16SYS;
    ausgabeFormat.channels = 2;
    ausgabeFormat.samples = samples;
    return ausgabeFormat;
}

void probeSchliessen()
{
    if (g_probe)
        sdl().CloseAudioDevice(g_probe);
    g_probe = 0;
}

bool mixerOeffnen()
{
    if (g_offen)
        return true;
    if (!g_bereit || g_mixerFehlt)
        return false;
    const Mixer& m = mix();
    g_mixerFehlt = true;
    probeSchliessen();
    if (!m.geladen)
        return false;
    // A decoder the library lacks only makes its files undecodable.
    m.Init(MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_FLAC);
    if (m.OpenAudioDevice(g_frequenz, AUDIO_S16SYS, 2, kPuffer, nullptr, 0) != 0) {
        m.Quit();
        return false;
    }
    m.AllocateChannels(1);
    g_mixerFehlt = false;
    g_offen = true;
    return true;
}

void vergiss()
{
    mix().HaltChannel(-1);
    if (g_klang)
        mix().FreeChunk(g_klang);
    g_klang = nullptr;
    g_quelle.clear();
}

Mix_Chunk* dekodiert(const QByteArray& sound)
{
    if (sound.isEmpty() || !mixerOeffnen())
        return nullptr;
    if (g_klang && sound == g_quelle)
        return g_klang;
    vergiss();
    // Mix_LoadWAV_RW reads every format the mixer knows (WAV, MP3, OGG, FLAC ...), not only WAV.
    Mix_Chunk* c = mix().LoadWAV_RW(sdl().RWFromConstMem(sound.constData(), int(sound.size())), 1);
    if (c && c->alen == 0) {
        mix().FreeChunk(c);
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
    if (g_bereit)
        return true;
    const Sdl& s = sdl();
    if (!s.geladen || s.InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    // Without a sound card SDL initialises but cannot open a device: that is the failure. The
    // device stays open (paused) until the mixer opens its own with the first sound. A short
    // buffer, since closing waits for the device's thread to finish one.
    const SDL_AudioSpec want = stereo(frequency, 256);
    g_probe = s.OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!g_probe) {
        s.QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    g_frequenz = frequency;
    g_bereit = true;
    return true;
}

bool audioAvailable() { return g_bereit; }

void audioShutdown()
{
    if (!g_bereit)
        return;
    if (g_offen) {
        vergiss();
        mix().CloseAudio();
        mix().Quit();
        g_offen = false;
    }
    g_mixerFehlt = false;
    probeSchliessen();
    sdl().QuitSubSystem(SDL_INIT_AUDIO);
    g_bereit = false;
}

int audioOutputDevices()
{
    // Asked afresh each time: the audio subsystem is reference-counted, so a device that the
    // program opened elsewhere stays open.
    const Sdl& s = sdl();
    if (!s.geladen || s.InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 0;
    int anzahl = s.GetNumAudioDevices(0);
    if (anzahl < 0) {
        // The driver cannot list its devices: the default device counts when it opens.
        const SDL_AudioSpec want = stereo(44100, 1024);
        const SDL_AudioDeviceID geraet = s.OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        anzahl = geraet ? 1 : 0;
        if (geraet)
            s.CloseAudioDevice(geraet);
    }
    s.QuitSubSystem(SDL_INIT_AUDIO);
    return anzahl;
}

bool soundPlayable(const QByteArray& sound) { return dekodiert(sound) != nullptr; }

bool playSound(const QByteArray& sound)
{
    Mix_Chunk* c = dekodiert(sound);
    if (!c)
        return false;
    const Mixer& m = mix();
    // Halting drops the channel's effects; the counter is registered anew for this play.
    m.HaltChannel(kKanal);
    g_gespielt = 0;
    m.RegisterEffect(kKanal, zaehle, nullptr, nullptr);
    if (m.PlayChannelTimed(kKanal, c, 0, -1) < 0) {
        m.UnregisterAllEffects(kKanal);
        return false;
    }
    return true;
}

void stopSound()
{
    if (g_offen)
        mix().HaltChannel(-1);
}

unsigned queuedSoundBytes()
{
    if (!g_offen || !g_klang || !mix().Playing(kKanal))
        return 0u;
    const Uint32 gespielt = g_gespielt;
    return gespielt >= g_klang->alen ? 0u : unsigned(g_klang->alen - gespielt);
}

} // namespace platform
