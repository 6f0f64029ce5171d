// Copies the game bus's notifications into the debug overlay's recent notes, as
// "OnXiaDan Shop3" lines: the engine's overlay cannot know the bus itself.
#pragma once

class RecentNotes;

// Registers one noting handler for every level-lifecycle and order identifier. Handlers are
// never removed from the bus, so call it once a run, and only where an overlay shows the notes.
void NoteBusEvents(RecentNotes& notes);
