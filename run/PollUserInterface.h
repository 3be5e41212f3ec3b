// The periodic user-interface hook of long archive and data walks: once the first 100 ms of
// the run have passed, every call ends the run when the user asked to stop, and otherwise
// dispatches one waiting user-interface event. The first call in the process starts the clock.
// The block search of the archive reader calls it every 128th block; the unpacking stream
// calls it on every read and write.
#pragma once

void PollUserInterface();
