// Sound output on SDL's dummy driver (which consumes sound at the real rate): the formats a stored
// sound may have, sounds that cannot be decoded, and playing again from the start.
#include <QFile>
#include <QStringList>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "Audio.h"
#include "Bibliothek.h"
#include "Klaenge.h"
#include "Geladen.h"
#include "WarningCapture.h"

namespace {

// One second at the device's 44100 Hz, 16 bits, two channels.
constexpr unsigned kSekunde = 44100u * 4u;

// The device is opened for each test and closed afterwards, at the rate on which kSekunde is
// based. If SetUp fails fatally, gtest skips the test body but still runs TearDown.
class Audio : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::audioInit(44100)) << "tests run with the dummy audio driver"; }
    void TearDown() override { platform::audioShutdown(); }
};

TEST_F(Audio, WavMp3OggAndFlacPlayForTheirLength)
{
    // Source for every format: the WAV is played as it is, the other three are encoded from it by
    // kodiert, so one length applies to all four.
    const QByteArray wav = testWav(1000);
    for (const QString& format : {QStringLiteral("wav"), QStringLiteral("mp3"), QStringLiteral("ogg"), QStringLiteral("flac")}) {
        SCOPED_TRACE(format.toStdString());
        const QByteArray datei = format == QLatin1String("wav") ? wav : kodiert(wav, format);
        EXPECT_TRUE(platform::soundPlayable(datei));
        ASSERT_TRUE(platform::playSound(datei));
        // Read straight after the start, because the driver consumes the queue in real time and
        // any delay would lower the value.
        const unsigned rest = platform::queuedSoundBytes();
        // Decoded to the device's format: about one second (encoders pad a little).
        EXPECT_GT(rest, kSekunde * 8 / 10);
        // With kSekunde at 176400 bytes, the two limits are 141120 and 211680 bytes.
        EXPECT_LT(rest, kSekunde * 12 / 10);
        // It sounds, and ends by itself.
        EXPECT_TRUE(QTest::qWaitFor([] { return platform::queuedSoundBytes() < kSekunde / 2; }, 5000));
        // The first wait sees the queue fall below 88200 bytes, this one sees it run empty without
        // stopSound.
        EXPECT_TRUE(QTest::qWaitFor([] { return platform::queuedSoundBytes() == 0; }, 5000));
    }
}

TEST_F(Audio, ASoundThatCannotBeDecodedIsNoSound)
{
    // The explicit length 16 keeps the zero bytes inside the header; without it QByteArray would
    // end the text at the first one.
    const QByteArray kopfOhneDaten = QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16) + QByteArray(40, '\x01');
    const QByteArray text = QByteArray("Dies ist keine Tondatei, nur ein wenig Text.\n").repeated(40);
    const QByteArray halbesMp3 = kodiert(testWav(500), QStringLiteral("mp3")).left(20);
    // The empty array stands for a sound with no content at all; its trace text is empty too.
    for (const QByteArray& datei : {QByteArray(), kopfOhneDaten, text, halbesMp3}) {
        SCOPED_TRACE(datei.left(16).toHex().toStdString());
        EXPECT_FALSE(platform::soundPlayable(datei));
        EXPECT_FALSE(platform::playSound(datei));
        EXPECT_EQ(platform::queuedSoundBytes(), 0u);
    }
}

TEST_F(Audio, PlayingAgainStartsFromTheBeginningAndStopEnds)
{
    const QByteArray datei = kodiert(testWav(2000), QStringLiteral("ogg"));
    ASSERT_TRUE(platform::playSound(datei));
    const unsigned voll = platform::queuedSoundBytes();
    // Lets more than half a second, 88200 bytes, play before the second start, so that continuing
    // and restarting give clearly different amounts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return platform::queuedSoundBytes() < voll - kSekunde / 2; }, 5000));
    ASSERT_TRUE(platform::playSound(datei));
    // A restart may fall short of the full amount by less than 35280 bytes, a fifth of a second.
    // Merely continuing would leave it more than 88200 bytes short.
    EXPECT_GT(platform::queuedSoundBytes(), voll - kSekunde / 5) << "not played from its start";
    platform::stopSound();
    EXPECT_EQ(platform::queuedSoundBytes(), 0u);
}

TEST(AudioBibliothek, LoadedOnlyWhenFirstNeeded)
{
    // In a process of its own, started afresh rather than forked, so that no earlier test has
    // loaded the libraries yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child, and the parent sees its exit code and stderr. Because && stops
    // at the first false value, each library is looked for only after the call expected to load
    // it. The printed flags show which stage failed.
    EXPECT_EXIT(
        {
            const QByteArray wav = testWav(200);
            const bool vorher = !geladen("libSDL2-2.0") && !geladen("libSDL2_mixer");
            const bool gestartet = platform::audioInit(44100) && geladen("libSDL2-2.0") && !geladen("libSDL2_mixer");
            const bool dekodiert = platform::soundPlayable(wav) && geladen("libSDL2_mixer");
            std::fprintf(stderr, "vorher %d gestartet %d dekodiert %d\n", vorher, gestartet, dekodiert);
            std::_Exit(vorher && gestartet && dekodiert ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "vorher 1 gestartet 1 dekodiert 1");
}

TEST(Bibliothek, AMissingLibraryOrFunctionIsLoggedWithTheLoadersReason)
{
    // The reasons the loader itself gives for the same names, asked directly.
    dlopen("libquendal-gibt-es-nicht.so.0", RTLD_NOW | RTLD_LOCAL);
    // dlerror returns the latest error and clears it, so the text is copied before the next loader
    // call.
    const QString ohneDatei = QString::fromLocal8Bit(dlerror());
    void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(libc, nullptr);
    // Clears any older error, so that the text read after dlsym belongs to the missing function.
    dlerror();
    dlsym(libc, "quendal_gibt_es_nicht");
    const QString ohneFunktion = QString::fromLocal8Bit(dlerror());
    ASSERT_FALSE(ohneDatei.isEmpty());
    ASSERT_FALSE(ohneFunktion.isEmpty());

    struct Fall {
        const char* name;
        std::function<bool()> laden;
        QString warnung;
    };
    const Fall faelle[] = {
        {"library file missing", [] { return platform::oeffne("libquendal-gibt-es-nicht.so.0") != nullptr; },
         QStringLiteral("Die Bibliothek libquendal-gibt-es-nicht.so.0 kann nicht geladen werden: ") + ohneDatei},
        {"function missing",
         [] {
             void (*f)() = nullptr;
             return platform::hole(platform::oeffne("libc.so.6"), "quendal_gibt_es_nicht", f);
         },
         QStringLiteral("Die Funktion quendal_gibt_es_nicht der Bibliothek fehlt: ") + ohneFunktion},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        WarningCapture warnungen;
        EXPECT_FALSE(fall.laden());
        const auto& m = WarningCapture::Messages();
        // Joining all messages into one text makes an additional warning fail the comparison as
        // well as a wrong or missing one.
        EXPECT_EQ(QStringList(m.begin(), m.end()).join(QLatin1Char('\n')).toStdString(), fall.warnung.toStdString());
    }
    // A library and function that are there: nothing in the log.
    WarningCapture warnungen;
    int (*schreibe)(const char*) = nullptr;
    EXPECT_TRUE(platform::hole(platform::oeffne("libc.so.6"), "puts", schreibe));
    // The same name looked up directly must give the same address, which proves that hole filled
    // the pointer with the right function.
    EXPECT_EQ(schreibe, reinterpret_cast<int (*)(const char*)>(dlsym(libc, "puts")));
    EXPECT_TRUE(WarningCapture::Messages().empty());
}

TEST(AudioOhneGeraet, WithoutAnOpenDeviceNothingIsDecodedOrPlayed)
{
    // Uses no fixture and closes the device first, so the result does not depend on a test that
    // ran earlier in this process.
    platform::audioShutdown();
    const QByteArray wav = testWav(200);
    EXPECT_FALSE(platform::audioAvailable());
    EXPECT_FALSE(platform::soundPlayable(wav));
    EXPECT_FALSE(platform::playSound(wav));
    EXPECT_EQ(platform::queuedSoundBytes(), 0u);
}

} // namespace
