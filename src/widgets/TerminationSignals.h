#pragma once

namespace mirelto::widgets {

// Ends the event loop in an orderly way on SIGTERM, SIGINT and SIGHUP (the
// desktop logging out, a shutdown, Ctrl+C in a terminal), so pending writes
// are finished and the card-file lock is released as on a normal exit.
// It works before the main event loop runs and while a box has a loop of its
// own: every event loop that runs after the signal is ended.
void quitOnTerminationSignals();
// Whether a termination signal has come: a start-up step that returns from a
// box checks it before going on.
bool terminationRequested();

} // namespace mirelto::widgets
