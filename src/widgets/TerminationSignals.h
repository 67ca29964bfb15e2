#pragma once

namespace mirelto::widgets {

// Ends the event loop in an orderly way on SIGTERM, SIGINT and SIGHUP (the
// desktop logging out, a shutdown, Ctrl+C in a terminal), so pending writes
// are finished and the card-file lock is released as on a normal exit.
void quitOnTerminationSignals();

} // namespace mirelto::widgets
