#pragma once

// The signals that end a program while it writes files, for a program that must remove its
// unfinished files first: on Linux SIGINT, SIGTERM, SIGHUP and SIGXFSZ (a file-size limit); on
// Windows the console's Ctrl+C, Ctrl+Break and close and the log-off and shut-down events.

// Catches the ending signals that are not ignored (nohup's SIGHUP stays ignored): `onEnd`
// runs when one comes, and the program then ends as the signal ends it unless `onEnd` returns
// false, when it goes on. On Linux `onEnd` runs in the signal handler, on the one thread that
// takes the signals (see HeldEndingSignals), so it may make only async-signal-safe calls; on
// Windows it runs on a thread of the system's once no thread holds the signals off, while the
// program's own threads go on: a file one of them holds open cannot be removed then, and stays
// for the program's next run to find.
void PlatformCatchEndingSignals(bool (*onEnd)());

// From now on the ending signals do nothing (the work they would have spoiled is done).
void PlatformLetEndingSignalsGo();

// The ending signals do again what they did before PlatformCatchEndingSignals.
void PlatformRestoreEndingSignals();

// Holds the ending signals off for its lifetime (holds nest): `onEnd` never runs meanwhile, and
// runs once the last hold in the program ends. On Linux they are blocked in the calling thread,
// and a thread started meanwhile keeps them blocked for good: a program starts its helper
// threads under one so that the signals reach only the thread that writes its files.
struct HeldEndingSignals {
    HeldEndingSignals();
    ~HeldEndingSignals();
    HeldEndingSignals(const HeldEndingSignals&) = delete;
    HeldEndingSignals& operator=(const HeldEndingSignals&) = delete;
};
