/*
 * Asks the platform's audio layer for its output device count.
 */
#include "AudioGeraete.h"

#include "Audio.h"

int AnzahlAusgabegeraete() { return platform::audioOutputDevices(); }
