#pragma once
// Number of sound output devices the system offers (0 when there is no sound output).
int AnzahlAusgabegeraete();
