#pragma once
// How the programs end from outside: SIGTERM and SIGINT (a plain kill, a desktop logout, Ctrl+C)
// close the program as its own windows would, and a lost display connection ends it at once
// instead of tearing it down under running threads.

// Installs both; call once, after the application object exists.
void ProgrammendeBeiSignal();

// Closes the open dialogs from the top, then the windows, and leaves the event loop with 0.
void NormalesEnde();

// True once NormalesEnde has begun: nobody is left to answer a message, so errors are only logged.
bool ProgrammEndet();
